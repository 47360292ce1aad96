// The fonts of the emulated VGA BIOS, IBM's: the 8x16 of 400-line text, the
// 8x14 of 350-line text and the 8x8 of 43 and 50 rows, in code page 437
// order, one byte a row, the leftmost pixel in bit 7. Generated at build
// time from Debian's fonts-pc (TrueType renditions of the PC ROM fonts) by
// tools/ttf_to_font, which checks every glyph is a clean 1-bit glyph in its
// cell.
//
// In 9-dot modes the VGA BIOS loads the 8x16 and then its 9x16 alternates
// over it: the codes whose 9-dot look differs (M, T, V-Z, m, v-x, 0 and
// others, drawn one column to the left or narrower so the ninth, blank
// column does not leave them lopsided). They are the left eight columns of
// the 9-dot VGA face; the hardware makes the ninth.
//
// The 8x19 is not IBM's: it is the 8x16 one line down with a blank line above
// and two below, the shades, box drawing and blocks (B0h-DFh) stretched by
// their top and bottom lines so they still join, for 25 rows of 480-line text.
//
// The video BIOS copies them into plane 2 (vga/video_rom.h); the scan-out
// reads only plane 2.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace platform::emulated {

extern const std::array<uint8_t, 256 * 16> kRomFont8x16;
extern const std::array<uint8_t, 256 * 14> kRomFont8x14;
extern const std::array<uint8_t, 256 * 8> kRomFont8x8;
extern const std::array<uint8_t, 256 * 19> kRomFont8x19;

// A 9-dot alternate glyph as the VGA BIOS keeps it: the code and 16 rows.
struct NineDotAlternate {
  uint8_t code;
  std::array<uint8_t, 16> rows;
};

// The 9x16 alternates in code order.
std::span<const NineDotAlternate> romNineDotAlternates();

}  // namespace platform::emulated
