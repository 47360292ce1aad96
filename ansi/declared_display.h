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
// (IBM VGA50, IBM EGA, IBM EGA43) is resolved into `font`. Only what the file changed is put back, so a file that declares
// nothing costs no port access at all.
#pragma once

#include <optional>
#include <string>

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

DeclaredDisplay resolveDisplay(const Settings& settings, const std::optional<SauceRecord>& sauce);

// Before the file is drawn: blink off and 8-dot characters where declared.
void showDeclaredDisplay(platform::Pc& pc, const DeclaredDisplay& display);
// After the view, before the browser: blink and 9-dot characters again,
// for what `showDeclaredDisplay` changed.
void restorePlainDisplay(platform::Pc& pc, const DeclaredDisplay& display);

}  // namespace ansi
