// The characters a terminal shows for the codes of the screen: the Unicode
// form of each of the 256 characters the VGA's font draws, by the font the
// program says is loaded (platform/host.h's HostShowing::Glyphs): code page
// 437 for the ROM fonts, a code page's own characters for its font file
// (through the C library's converter, as the font files were made), ISO
// 8859-1 for the Amiga's fonts. A font the art file brings itself draws
// glyphs no table knows: it shows in code page 437, and the user is told
// once for the file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emulated/vga/cp437.h"
#include "platform/host.h"

namespace frontend {

// The Unicode forms of CP437 and their UTF-8 (platform/emulated/vga/cp437.h).
using platform::emulated::appendUtf8;
using platform::emulated::kCp437Unicode;

// What a terminal cell shows for a code in code page 437: its Unicode form,
// with 00h and FFh as plain spaces (a terminal may mark a no-break space).
inline char32_t terminalGlyph(uint8_t code) {
  const char32_t c = kCp437Unicode[code];
  return c == U'\u00A0' ? U' ' : c;
}

// The character of each of a font's 256 codes.
using TerminalGlyphs = std::array<char32_t, 256>;

// Code page 437 (terminalGlyph for every code).
const TerminalGlyphs& cp437Glyphs();
// The Amiga's Latin-1: 20h-7Eh ASCII, A0h-FFh ISO 8859-1 (A0h a plain
// space), every other code blank.
const TerminalGlyphs& latin1Glyphs();
// A code page's font file ("850", "MIK"), as the font was made: the control
// codes 00h-1Fh and 7Fh code page 437's pictures, the rest the code page's
// characters through iconv, blank where it defines none (or a C1 control
// code), a no-break space plain. Nothing when the C library does not know
// the code page.
std::optional<TerminalGlyphs> codePageGlyphs(std::string_view codePage);
// The characters for what the program says it shows; code page 437 for a
// font of the file's own and for a code page the C library does not know.
TerminalGlyphs glyphsFor(const platform::HostShowing& showing);

// Says once for each file that it shows in its own font, which the terminal
// shows with code page 437's characters.
class OwnFontNotices {
 public:
  // The notice (UTF-8) when `showing` is a file of its own font not told of
  // before.
  std::optional<std::string> noticeFor(const platform::HostShowing& showing);

 private:
  std::vector<std::string> told_;
};

// True for the glyphs that some terminals draw two cells wide (the emoji
// forms of the control-code pictures); the painter places the cursor again
// after them.
inline bool glyphWidthUncertain(uint8_t code) { return (code >= 0x01 && code <= 0x1F) || code == 0x7F; }

// The CP437 code of a Unicode character, when it has one (for typed input).
std::optional<uint8_t> cp437ForUnicode(char32_t c);

}  // namespace frontend
