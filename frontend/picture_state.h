// Everything a frame's picture depends on, kept small enough to copy and
// compare every frame: a real-time front end composes and presents a frame
// only when this differs from the frame it showed last, so a program that
// waits for a key costs next to nothing.
#pragma once

#include <cstdint>
#include <span>

#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/scan_out.h"

namespace frontend {

struct PictureState {
  // The frame's text scan-out: the cells its lines show (with the blink
  // phase only where a shown cell blinks, the cursor only where it shows),
  // where their rows start, the colours, panning and the border's colour.
  platform::emulated::TextScan scan;

  bool operator==(const PictureState&) const = default;
};

// The state of `frame` over `textMemory` (kTextMemoryBytes long), written
// into `state` so that its buffers are reused from frame to frame.
void capturePictureState(const platform::emulated::ScannedFrame& frame,
                         std::span<const uint8_t> textMemory, PictureState& state);

}  // namespace frontend
