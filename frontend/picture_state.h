// Everything a frame's picture depends on, kept small enough to copy and
// compare every frame: a real-time front end composes and presents a frame
// only when this differs from the frame it showed last, so a program that
// waits for a key costs next to nothing.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/emulated/emulated_pc.h"

namespace frontend {

struct PictureState {
  // The cells the CRT scans: 25 rows from the start address and the 26th
  // that a preset row scan pulls up, wrapping within the 64 Ki cells.
  std::vector<uint8_t> cells;
  uint16_t startAddress = 0;
  uint8_t presetRowScan = 0;
  std::array<std::array<uint8_t, 3>, 400> dac0{};
  std::array<std::array<uint8_t, 3>, 256> palette{};
  // The cursor as drawn: its cell and lines while it shows, nothing else.
  bool cursorShown = false;
  uint16_t cursorAddress = 0;
  uint8_t cursorStart = 0;
  uint8_t cursorEnd = 0;
  // The blink phase only counts while a cell on screen has attribute bit 7.
  bool blinkPhaseOn = true;

  bool operator==(const PictureState&) const = default;
};

// The state of `frame` over `textMemory` (kTextMemoryBytes long), written
// into `state` so that its cell buffer is reused from frame to frame.
void capturePictureState(const platform::emulated::ScannedFrame& frame,
                         std::span<const uint8_t> textMemory, PictureState& state);

}  // namespace frontend
