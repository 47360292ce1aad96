// Code page 437 as a terminal shows it: the Unicode form of each of the 256
// characters the VGA font draws, control-code positions included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/emulated/vga/cp437.h"

namespace frontend {

// The Unicode forms of CP437 and their UTF-8 (platform/emulated/vga/cp437.h).
using platform::emulated::appendUtf8;
using platform::emulated::kCp437Unicode;

// What a terminal cell shows for a code: its Unicode form, with 00h and FFh
// as plain spaces (a terminal may mark a no-break space).
inline char32_t terminalGlyph(uint8_t code) {
  const char32_t c = kCp437Unicode[code];
  return c == U'\u00A0' ? U' ' : c;
}

// True for the glyphs that some terminals draw two cells wide (the emoji
// forms of the control-code pictures); the painter places the cursor again
// after them.
inline bool glyphWidthUncertain(uint8_t code) { return (code >= 0x01 && code <= 0x1F) || code == 0x7F; }

// The CP437 code of a Unicode character, when it has one (for typed input).
std::optional<uint8_t> cp437ForUnicode(char32_t c);

}  // namespace frontend
