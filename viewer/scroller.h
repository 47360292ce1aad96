// The smooth scroller: shows a drawn canvas through the 25-row screen by
// moving the display origin, one scanline at a time.
//
// The CRT controller's start address (whole rows) and preset row scan (the
// scanlines of the top row that are skipped) select what the screen shows.
// Every call of `setDisplayOrigin` waits for the next vertical retrace, so
// one call is one displayed frame and paces every loop here.
//
// A canvas in text memory is shown where it lies; nothing is copied. A
// canvas in extended memory is shown through the text memory as a ring:
// canvas row r, column c at cell ((r - 1) * 80 + c - 1) mod 65,536, which is
// where the CRT controller, whose address counter wraps at 65,536 cells,
// finds it from the start address (row * 80) mod 65,536. Before each frame
// the rows from kRingMargin above the new origin to kRingMargin below the
// screen's last row are made present there, copying from extended memory
// only the rows that have come into that range (at the fastest velocity,
// 127 scanlines a frame, at most 9) and those drawn into since they were
// copied (while a file plays).
//
// A canvas taller than the screen first runs an automatic pass down to its
// end and back; then the keys steer a velocity that friction slows and both
// ends bounce back. Esc ends the view with the origin back at 0.
#pragma once

#include <cstdint>

#include "ansi/canvas.h"
#include "platform/console.h"
#include "platform/pc.h"

namespace viewer {

class SmoothScroller {
 public:
  SmoothScroller(platform::Pc& pc, platform::Console& console, ansi::TextCanvas& canvas);

  // Shows the canvas from scanline `origin` on; returns at the end of the
  // next vertical retrace.
  void setDisplayOrigin(uint32_t origin);

  // Rows kept present around the screen in the ring, above and below.
  static constexpr uint32_t kRingMargin = 8;

  // The whole view of the drawn canvas, until Esc.
  void scrollView();

 private:
  // The steering state of one view; made afresh by every scrollView.
  struct ScrollState {
    int32_t scrollPosition = 0;
    int8_t scrollVelocity = 0;
    uint8_t frictionCounter = 0;
    uint8_t currentChar = 0;
    uint8_t extendedCode = 0;
  };

  void automaticPass(ScrollState& state);
  void steer(ScrollState& state, int32_t maxOrigin);
  void waitForEsc();
  // The ring: rows `first` to `last` (1-based, first > last for none) are
  // present in text memory at their ring cells.
  void bringIntoRing(uint32_t topRow);
  void copyIntoRing(uint32_t first, uint32_t last);

  platform::Pc& pc_;
  platform::Console& console_;
  ansi::TextCanvas& canvas_;
  uint32_t ringFirst_ = 1;
  uint32_t ringLast_ = 0;
};

}  // namespace viewer
