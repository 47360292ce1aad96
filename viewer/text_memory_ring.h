// The text memory as a ring for a canvas kept elsewhere (in extended
// memory): canvas row r, column c at cell ((r - 1) * P + c - 1) mod 65,536
// (P the row pitch), which is where the CRT controller, whose address
// counter wraps at 65,536 cells, finds it from the start address
// (row * P + column) mod 65,536.
//
// Before each frame the scroller asks for the rows around the screen; only
// the rows that have come into that range (at the fastest velocity, 127
// scanlines a frame, at most 9 rows of 16 lines or 17 of 8) and those drawn into since they were copied
// (while a file plays) are copied from the canvas's store.
#pragma once

#include <cstdint>
#include <span>

#include "ansi/cell_store.h"

namespace viewer {

class TextMemoryRing {
 public:
  explicit TextMemoryRing(std::span<uint8_t> textMemory) : textMemory_(textMemory) {}

  // Rows kept present around the screen in the ring, above and below.
  static constexpr uint32_t kMargin = 8;

  // Makes the rows around the screen of `screenRows` rows whose top row is
  // `topRow` (from 1), up to the canvas's `lastRow`, present at their ring
  // cells.
  void bringIn(ansi::CellStore& cells, uint32_t topRow, uint32_t screenRows, uint32_t lastRow);

 private:
  void copy(ansi::CellStore& cells, uint32_t first, uint32_t last);

  std::span<uint8_t> textMemory_;
  // Rows first_ to last_ are present in the ring (none when first > last).
  uint32_t first_ = 1;
  uint32_t last_ = 0;
};

}  // namespace viewer
