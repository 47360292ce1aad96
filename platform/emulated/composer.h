// The picture of one scanned-out frame: what the VGA sends to the monitor in
// mode 3, 720x400 pixels.
//
// 80x25 character cells of 9x16 dots from the latched start address
// (wrapping inside the 64 Ki cells of text memory) and preset row scan; the
// glyphs of code page 437, with the ninth dot column repeating the eighth for
// the line-drawing codes C0h-DFh and blank for the others; the attribute
// controller's default mapping of the 16 text colours to DAC entries; blink
// of attribute bit 7 (the background limited to colours 0-7, the foreground
// hidden in the off phase); the text cursor in the cell's foreground colour;
// DAC entry 0 as it was at the start of each line.
//
// Not composed: the overscan border (mode 3 shows none in 720x400), the
// attribute controller's registers (the default mapping is fixed), cursor
// skew, the line compare split.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/emulated/emulated_pc.h"

namespace platform::emulated {

struct FrameImage {
  static constexpr int kWidth = 720, kHeight = 400;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row-major, kWidth x kHeight
};

// Composes `frame` over `textMemory` (kTextMemoryBytes long) into `image`,
// sizing its pixels as needed.
void composeFrame(const ScannedFrame& frame, std::span<const uint8_t> textMemory,
                  FrameImage& image);

// The 16 dot rows of one character as the composer draws them, nine dots a
// row with the leftmost in bit 8: the font's eight, and a ninth that repeats
// the eighth for the line-drawing codes C0h-DFh and is blank for the others.
std::span<const uint16_t, 16> nineDotGlyph(uint8_t code);

}  // namespace platform::emulated
