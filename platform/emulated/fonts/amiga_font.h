// The Amiga's Topaz, from Debian's fonts-amiga (a TrueType Topaz-like face),
// in the Amiga's Latin-1 layout: 20h-7Eh ASCII, A0h-FFh ISO 8859-1, 00h-1Fh
// and 7Fh-9Fh blank. The 8x8 as drawn on a 640x200 screen; the 8x16 with each
// line doubled, as that screen looks on a 400-line monitor. One byte a row,
// the leftmost pixel in bit 7. Generated at build time by tools/ttf_to_font,
// which samples each pixel's centre on the face's design grid.
#pragma once

#include <array>
#include <cstdint>

namespace platform::emulated {

extern const std::array<uint8_t, 256 * 8> kAmigaTopaz8x8;
extern const std::array<uint8_t, 256 * 16> kAmigaTopaz8x16;

}  // namespace platform::emulated
