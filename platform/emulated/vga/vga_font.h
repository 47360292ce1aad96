// The VGA's text font: 256 glyphs of 8x16 in code page 437 order, one byte
// a row, the leftmost pixel in bit 7. Generated at build time from Debian's
// console-data font (tools/psf_to_cpp.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::emulated {

inline constexpr std::size_t kFontGlyphs = 256;
inline constexpr std::size_t kFontRows = 16;

extern const std::array<uint8_t, kFontGlyphs * kFontRows> kVgaFont8x16;

}  // namespace platform::emulated
