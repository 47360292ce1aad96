// The current colour attribute and every operation that changes it.
//
// One byte laid out as the text-mode attribute: bits 0-2 foreground, bit 3
// bright, bits 4-6 background, bit 7 blink. The console writes with it, the
// canvas draws with it, the browser and the closing banner set it, and the
// escape interpreter applies select-graphic-rendition codes to it.
#pragma once

#include <cstdint>

namespace platform {

class ColourAttribute {
 public:
  uint8_t currentAttribute = 0;

  // Foreground and bright from the low four bits of c; blink set when c >= 16.
  void setForeground(uint8_t c) {
    if ((c & 0xF0) != 0) c = static_cast<uint8_t>((c & 0x0F) | 0x80);
    currentAttribute = static_cast<uint8_t>((currentAttribute & 0x70) | c);
  }
  // Only the low three bits of c count: 14 gives brown, 15 light grey.
  void setBackground(uint8_t c) {
    currentAttribute = static_cast<uint8_t>((currentAttribute & 0x8F) | ((c & 0x07) << 4));
  }
  void brightOn() { currentAttribute |= 0x08; }
  void brightOff() { currentAttribute &= 0xF7; }
  void blinkOn() { currentAttribute |= 0x80; }
  // Foreground and background colours change places; bright off, blink kept.
  void reverseVideo() {
    brightOff();
    const uint8_t a = currentAttribute;
    currentAttribute = static_cast<uint8_t>((a & 0x80) | ((a & 0x07) << 4) | ((a & 0x70) >> 4));
  }
  // One code of ESC[...m.
  void applySgrCode(int16_t n);
};

}  // namespace platform
