// The colour table behind the raster bars: seven ramps of 128 colours, one
// for each non-empty mix of the red, green and blue channels, then a long
// black stretch.
//
// Every ramp climbs from level 0 to 63 and falls back to 0 (0, 1, ..., 63,
// 63, ..., 1, 0), so the peak is held for two entries and two black entries
// stand between one ramp and the next. The ramps fill entries 0-895; entries
// 896-2000 are never written and stay black, because the line index runs over
// the whole table before it wraps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace logoshow {

// One DAC colour: 6-bit levels (0-63) in the order the DAC takes them.
struct RgbTriple {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const RgbTriple&, const RgbTriple&) = default;
};

// The last valid index of the table (it has 2001 entries, 0-2000).
inline constexpr int16_t kLastTableIndex = 2000;
inline constexpr std::size_t kRampTableEntries = kLastTableIndex + 1;
inline constexpr uint8_t kPeakLevel = 63;

class RampTable {
 public:
  // Zero-initialised: every entry is black until the table is built.
  std::array<RgbTriple, kRampTableEntries> entries{};
  // Where the next ramp goes; 896 once the table is built.
  int16_t fillPosition = 0;

  // Writes one ramp of 128 entries at the fill position and moves it on by
  // 128. A flag that is non-zero turns its channel on; a channel that is off
  // is written as 0.
  void appendRamp(uint8_t red, uint8_t green, uint8_t blue);

  // From the start of the table: red, green, blue, yellow, magenta, cyan,
  // grey to white.
  void buildRampTable();

  const RgbTriple& operator[](int16_t index) const { return entries[static_cast<std::size_t>(index)]; }
};

}  // namespace logoshow
