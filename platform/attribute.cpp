#include "platform/attribute.h"

namespace platform {

namespace {

// SGR 30-37 and 40-47 list the colours in ANSI order (black, red, green,
// yellow, blue, magenta, cyan, white); the adapter numbers them in its own
// (blue is bit 0, green bit 1, red bit 2).
constexpr uint8_t kAnsiToAdapterColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// The background setter takes only three bits; 43 and 47 are passed as 14 and
// 15, which it reduces to 6 and 7, exactly as the original program did.
constexpr uint8_t kBackgroundArgument[8] = {0, 4, 2, 14, 1, 5, 3, 15};

}  // namespace

void ColourAttribute::applySgrCode(int16_t n) {
  if (n == 0) {
    brightOff();
    setForeground(7);
    setBackground(0);
  } else if (n == 1) {
    brightOn();
  } else if (n == 5) {
    blinkOn();
  } else if (n == 7) {
    reverseVideo();
  } else if (n >= 30 && n <= 37) {
    currentAttribute = static_cast<uint8_t>((currentAttribute & 0xF8) | kAnsiToAdapterColour[n - 30]);
  } else if (n >= 40 && n <= 47) {
    setBackground(kBackgroundArgument[n - 40]);
  }
  // Every other code, large ones included, changes nothing.
}

}  // namespace platform
