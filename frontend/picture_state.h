// Everything a frame's picture depends on, kept small enough to copy and
// compare every frame: a real-time front end composes and presents a frame
// only when this differs from the frame it showed last, so a program that
// waits for a key costs next to nothing.
//
// A state remembers what it was scanned from: the frame's registers and the
// bytes of text memory its rows show (about 4 KiB). A frame whose registers
// and those bytes are the same, with the blink and cursor phases counted
// only where a shown cell blinks or the cursor shows, has the same picture,
// and is not scanned again: that check is a compare of a few kilobytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/emulated/vga/frame.h"
#include "platform/emulated/vga/scan_out.h"

namespace frontend {

struct PictureState {
  // The frame's text scan-out: the cells its lines show (with the blink
  // phase only where a shown cell blinks, the cursor only where it shows),
  // where their rows start, the colours, panning and the border's colour.
  platform::emulated::TextScan scan;

  // Whether the picture depends on the attribute blink phase (a shown cell
  // has bit 7 set while blink is enabled) or the cursor phase (the cursor is
  // enabled, has lines and lies on a shown row).
  bool blinkShows = false;
  bool cursorShows = false;

  // Two states are the same picture when their scans are.
  bool operator==(const PictureState& other) const { return scan == other.scan; }

  // What the scan was made from, for the next capture's check.
  bool captured = false;    // scan holds a picture
  bool sourceKept = false;  // and what follows says what it came from
  platform::emulated::ScannedFrame source;
  std::vector<uint8_t> shownText;      // the shown rows' cells, two bytes each
  platform::emulated::TextScan spare;  // the scan before, reused as a buffer
};

// The state of `frame` over `textMemory` (kTextMemoryBytes long), written
// into `state` so that its buffers are reused from frame to frame. True when
// the picture differs from the one `state` held before (always for its
// first capture).
bool capturePictureState(const platform::emulated::ScannedFrame& frame, std::span<const uint8_t> textMemory,
                         PictureState& state);

// How many frames after `frame` (a frame of `state`) the first one comes
// whose picture may differ while text memory and the registers stay as they
// are: the next change of a phase the picture shows, or none within `limit`
// (then `limit`).
uint64_t framesToNextPhaseChange(const PictureState& state, uint64_t frame, uint64_t limit);

}  // namespace frontend
