/*
 * Fills the colour table front to back, each ramp starting where the one before left fillPosition.
 */
#include "logoshow/ramp_table.h"

namespace logoshow {

void RampTable::appendRamp(uint8_t red, uint8_t green, uint8_t blue) {
  const auto write = [&](uint8_t level) {
    RgbTriple& entry = entries[static_cast<std::size_t>(fillPosition)];
    entry.red = red != 0 ? level : 0;
    entry.green = green != 0 ? level : 0;
    entry.blue = blue != 0 ? level : 0;
    ++fillPosition;
  };
  for (int k = 0; k <= kPeakLevel; ++k) write(static_cast<uint8_t>(k));
  // k must be signed, since the loop ends only when it drops to -1.
  for (int k = kPeakLevel; k >= 0; --k) write(static_cast<uint8_t>(k));
}

void RampTable::buildRampTable() {
  // Without this a second build would go on from entry 896 instead of overwriting the first.
  fillPosition = 0;
  appendRamp(1, 0, 0);  // red
  appendRamp(0, 1, 0);  // green
  appendRamp(0, 0, 1);  // blue
  appendRamp(1, 1, 0);  // yellow
  appendRamp(1, 0, 1);  // magenta
  appendRamp(0, 1, 1);  // cyan
  appendRamp(1, 1, 1);  // grey to white
}

}  // namespace logoshow
