// Code page 437 as a terminal shows it: the Unicode form of each of the 256
// characters the VGA font draws, control-code positions included.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace frontend {

// The Unicode form of every CP437 code. The control-code positions hold the
// pictures the VGA draws there (01h a smiley, 0Eh a double note, 18h an
// arrow, ...); 00h, which draws nothing, is a space; FFh is the no-break
// space.
extern const std::array<char32_t, 256> kCp437Unicode;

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

// Appends the UTF-8 form of `c`.
void appendUtf8(std::string& out, char32_t c);

}  // namespace frontend
