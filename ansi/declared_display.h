// What an art file declares about its display, and the adapter set up for it.
//
// A character file's SAUCE flags (sauce_record.h) ask for iCE colours (16
// background colours, no blink), 8-dot letter spacing (640 dots a row) and
// the picture's aspect. The settings decide whether they count (`sauceFlags`)
// and may override the aspect. `resolveDisplay` is the one place that turns
// both into the display of a file, for the viewer and the export alike.
//
// The adapter is set the way a DOS program sets it: blink off through the
// BIOS (INT 10h AX=1003h BL=0); 8-dot characters by the sequencer's clocking
// mode (01h bit 0) under a synchronous reset, with the miscellaneous output
// register's 25.175 MHz dot clock so that the frame keeps 70.086 Hz, and the
// attribute controller's pixel panning at 0, which is no shift for 8-dot
// cells; with 8-dot characters the ROM's 8x16 is loaded again (AX=1104h),
// without the 9-dot alternates, as the BIOS loads it in an 8-dot mode, and
// with them when 9-dot characters come back. The ROM font a SAUCE names
// (IBM VGA50, IBM EGA, IBM EGA43) is resolved into `font`. A format with colours of its own (XBin, ArtWorx, iCE Draw,
// TundraDraw, 24-bit ANSI) has them written into the DAC entries that the
// attribute controller's palette registers point at in mode 3 (text colours
// 0-5, 20, 7, 56-63 for colours 0-15): the palette registers stay as the
// BIOS set them, so only the DAC has to be put back, and an ArtWorx palette
// of 64 entries, whose files use exactly those entries, loads as it stands
// into DAC 0-63. The entries are read through the DAC's read port before
// they are written and written back after the view. A font goes through
// showArtFont (art_font.h). Only what the file changed is put back, so a
// file that declares nothing costs no port access at all.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ansi/art_format.h"
#include "ansi/art_look.h"
#include "ansi/sauce_record.h"
#include "ansi/settings.h"
#include "platform/host.h"
#include "platform/pc.h"

namespace ansi {

struct DeclaredDisplay {
  bool iceColours = false;          // attribute bit 7: bright backgrounds, steady
  bool eightDotCharacters = false;  // 640 dots a row instead of 720
  platform::HostShowing::Shape shape = platform::HostShowing::Shape::Legacy;
  std::string font;  // the SAUCE font name when the table knows it as a ROM font

  bool operator==(const DeclaredDisplay&) const = default;
};

// The colours and glyphs a file's format brings, and what the DAC held
// where they went.
struct ShownLook {
  std::optional<TextPalette> palette;  // colours 0-15 into the DAC entries they show
  std::optional<DacPalette> dac;       // DAC 0-63 as they stand
  std::optional<ArtFont> font;
  std::vector<std::pair<uint8_t, Rgb6>> savedDac;
};

DeclaredDisplay resolveDisplay(const Settings& settings, const std::optional<SauceRecord>& sauce);
// The display of a file of `format` whose decoder asks for `look`: the
// stream formats that draw as ANSI does (BIN, PCBoard, Avatar, Wildcat)
// follow the SAUCE flags as ANSI does (a BinaryText record has them too);
// XBin, ArtWorx, iCE Draw and TundraDraw take their bright backgrounds from
// the format and draw 8 dots a column unless SAUCE letter spacing says 9.
DeclaredDisplay resolveFormatDisplay(const Settings& settings, const std::optional<SauceRecord>& sauce,
                                     ArtFormat format, const ArtLook& look);

// Before the file is drawn: blink off and 8-dot characters where declared.
void showDeclaredDisplay(platform::Pc& pc, const DeclaredDisplay& display);
// The palette and the font of `look`; keeps the DAC entries it overwrites.
void showLook(platform::Pc& pc, ShownLook& look);
// After the view: the DAC as it was.
void restoreLook(platform::Pc& pc, const ShownLook& look);
// After the view, before the browser: blink and 9-dot characters again,
// for what `showDeclaredDisplay` changed.
void restorePlainDisplay(platform::Pc& pc, const DeclaredDisplay& display);

}  // namespace ansi
