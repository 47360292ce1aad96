// The picture of one scanned-out frame: what the VGA sends to the monitor in
// colour text mode, 720x400 pixels (640x400 with 8-dot characters), with the
// overscan border around it when asked for.
//
// The pixels of the text scan-out (scan_out.h): each line's glyph row of its
// cells, set dots in the foreground and clear ones in the background (the
// foreground hidden in the blink-off phase), the text cursor in the cell's
// foreground colour on its lines, the panned window of 81 cells; colours
// through the DAC with entry 0 as it was at the start of each line. The
// border is the overscan colour's DAC entry, entry 0 on every line the beam
// draws it, so raster bars reach across the whole monitor.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/scan_out.h"

namespace platform::emulated {

struct FrameImage {
  static constexpr int kWidth = 720, kHeight = 400;  // mode 3's text area
  int width = kWidth;
  int height = kHeight;
  // The text area inside the picture: after the border's left dots and top
  // lines (0 without a border), 720 or 640 dots wide, 400 lines.
  int textLeft = 0;
  int textTop = 0;
  int textWidth = kWidth;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row-major, width x height
};

// The overscan border's size around a text area of 9- or 8-dot cells.
struct BorderSize {
  int left = 0, right = 0, top = 0, bottom = 0;
};
BorderSize borderSize(int cellWidth);

// Composes `scan` into `image` (with the border when `border`), sizing its
// pixels as needed.
void composeFrame(const TextScan& scan, FrameImage& image, bool border = false);

// The same from `frame` over `textMemory` (kTextMemoryBytes long).
void composeFrame(const ScannedFrame& frame, std::span<const uint8_t> textMemory, FrameImage& image,
                  bool border = false);

}  // namespace platform::emulated
