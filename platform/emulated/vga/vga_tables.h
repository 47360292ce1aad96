// The fixed tables of a VGA in mode 3: the attribute controller's default
// palette registers and the DAC contents that the BIOS loads with the mode.
#pragma once

#include <array>
#include <cstdint>

#include "platform/emulated/vga/register_fields.h"

namespace platform::emulated {

using DacEntry = std::array<uint8_t, 3>;  // 6-bit red, green, blue
using Dac = std::array<DacEntry, 256>;

// Attribute controller palette registers 0-15 as the BIOS sets them for the
// colour text modes: text colour n shows DAC entry kAttributeToDac[n]. Colour
// 6 is entry 20 (the EGA's brown, 2Ah/15h/00h), 8-15 are entries 56-63.
inline constexpr std::array<uint8_t, 16> kAttributeToDac{0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// The DAC as the BIOS loads it for the 16-colour text modes: entries 0-63
// hold the EGA's 64 colours (bits 0-2 blue, green, red at 2/3 intensity,
// bits 3-5 the same at 1/3), the rest black.
constexpr Dac defaultTextDac() {
  Dac dac{};
  for (int i = 0; i < 64; ++i) {
    const auto level = [i](int high, int low) {
      return static_cast<uint8_t>(((i >> high) & 1) * 0x2A + ((i >> low) & 1) * 0x15);
    };
    dac[static_cast<std::size_t>(i)] = {level(2, 5), level(1, 4), level(0, 3)};
  }
  return dac;
}

// A 6-bit DAC component to 8 bits, the way the DAC's output spans the range.
constexpr uint8_t expandDacComponent(uint8_t six) {
  const uint8_t value = field::DacComponent::get(six);
  return static_cast<uint8_t>(value << 2 | value >> 4);
}

constexpr uint32_t dacToRgb(const DacEntry& entry) {
  return uint32_t{expandDacComponent(entry[0])} << 16 | uint32_t{expandDacComponent(entry[1])} << 8 |
         expandDacComponent(entry[2]);
}

}  // namespace platform::emulated
