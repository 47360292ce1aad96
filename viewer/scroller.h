// The smooth scroller: shows a drawn canvas through the 25-row screen by
// moving the display origin, one scanline at a time.
//
// Nothing is copied: the canvas already lies in text memory, and the CRT
// controller's start address (whole rows) and preset row scan (the scanlines
// of the top row that are skipped) select what the screen shows. Every call
// of `setDisplayOrigin` waits for the next vertical retrace, so one call is
// one displayed frame and paces every loop here.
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
  SmoothScroller(platform::Pc& pc, platform::Console& console, const ansi::TextCanvas& canvas);

  // Shows the canvas from scanline `origin` on; returns at the end of the
  // next vertical retrace.
  void setDisplayOrigin(uint16_t origin);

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

  platform::Pc& pc_;
  platform::Console& console_;
  const ansi::TextCanvas& canvas_;
};

}  // namespace viewer
