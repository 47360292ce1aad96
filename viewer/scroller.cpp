#include "viewer/scroller.h"

#include <algorithm>

namespace viewer {

namespace {

using platform::kCrtcIndexPort;
using platform::kInputStatusPort;
using platform::kStatusVerticalRetrace;

constexpr int32_t kScanlinesPerRow = 16;
constexpr int32_t kCellsPerRow = 80;

constexpr uint8_t kEsc = 27;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kSpace = 32;
constexpr uint8_t kScanHome = 0x47;
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanPgUp = 0x49;
constexpr uint8_t kScanEnd = 0x4F;
constexpr uint8_t kScanDown = 0x50;
constexpr uint8_t kScanPgDn = 0x51;

// Steps of the velocity, in scanlines per frame.
constexpr int kArrowStep = 3;
constexpr int kPageStep = 16;
constexpr int kNearEndPageStep = 6;
constexpr int32_t kPgUpFastFrom = 160;  // more than ten rows below the top
constexpr uint16_t kPgDnSlowRows = 30;  // within five rows of the bottom
constexpr uint8_t kFrictionFrames = 3;

// Repeated key steps stop at the ends of the signed 8-bit range instead of
// wrapping into the opposite direction.
int8_t saturate(int value) { return static_cast<int8_t>(std::clamp(value, -128, 127)); }

void crtcWrite(platform::Pc& pc, uint8_t index, uint8_t value) {
  pc.outw(kCrtcIndexPort, static_cast<uint16_t>(index | value << 8));
}

}  // namespace

SmoothScroller::SmoothScroller(platform::Pc& pc, platform::Console& console, const ansi::TextCanvas& canvas)
    : pc_(pc), console_(console), canvas_(canvas) {}

void SmoothScroller::setDisplayOrigin(uint16_t origin) {
  const auto address = static_cast<uint16_t>((origin / kScanlinesPerRow) * kCellsPerRow);
  crtcWrite(pc_, platform::kCrtcStartAddressHigh, static_cast<uint8_t>(address >> 8));
  crtcWrite(pc_, platform::kCrtcStartAddressLow, static_cast<uint8_t>(address & 0xFF));
  // The preset row scan is written only inside the retrace, so that the frame
  // being scanned never shows the new row with the old scanline offset.
  while ((pc_.inb(kInputStatusPort) & kStatusVerticalRetrace) == 0) {
  }
  crtcWrite(pc_, platform::kCrtcPresetRowScan, static_cast<uint8_t>(origin % kScanlinesPerRow));
  while ((pc_.inb(kInputStatusPort) & kStatusVerticalRetrace) != 0) {
  }
}

void SmoothScroller::scrollView() {
  ScrollState state;
  const uint16_t highestRow = canvas_.highestRow;
  const bool tall = highestRow > ansi::kScreenRows;
  if (tall) automaticPass(state);

  // The key that stopped the pass, or one typed while the file was drawn.
  state.currentChar = console_.keyAvailable() ? console_.readKey() : 0;

  if (tall) {
    steer(state, (highestRow - ansi::kScreenRows) * kScanlinesPerRow);
  } else {
    waitForEsc();
  }

  // One key typed during the view goes with it; the rest reach the browser.
  if (console_.keyAvailable()) console_.readKey();
  setDisplayOrigin(0);
}

void SmoothScroller::automaticPass(ScrollState& state) {
  const int32_t last = canvas_.highestRow - ansi::kScreenRows;
  for (int32_t i = 0; i <= last; ++i) {
    if (console_.keyAvailable()) {
      state.scrollPosition = i * kScanlinesPerRow;
      return;
    }
    setDisplayOrigin(static_cast<uint16_t>(i * kScanlinesPerRow));
  }
  for (int32_t i = last; i >= 0; --i) {
    if (!console_.keyAvailable()) setDisplayOrigin(static_cast<uint16_t>(i * kScanlinesPerRow));
    if (console_.keyAvailable()) {
      state.scrollPosition = i * kScanlinesPerRow;
      return;
    }
  }
  state.scrollPosition = 0;
}

void SmoothScroller::steer(ScrollState& state, int32_t maxOrigin) {
  const int32_t pgDnFastBelow = (static_cast<int32_t>(canvas_.highestRow) - kPgDnSlowRows) * kScanlinesPerRow;
  do {
    setDisplayOrigin(static_cast<uint16_t>(state.scrollPosition));

    state.extendedCode = 0;
    if (console_.keyAvailable()) {
      state.currentChar = console_.readKey();
      if (state.currentChar == 0) state.extendedCode = console_.readKey();
    }

    int velocity = state.scrollVelocity;
    if (state.currentChar == kEnter || state.currentChar == kSpace) velocity = 0;
    switch (state.extendedCode) {
      case kScanHome:
        velocity = 0;
        state.scrollPosition = 0;
        break;
      case kScanEnd:
        velocity = 0;
        state.scrollPosition = maxOrigin;
        break;
      case kScanUp:
        velocity -= kArrowStep;
        break;
      case kScanPgUp:
        velocity -= state.scrollPosition > kPgUpFastFrom ? kPageStep : kNearEndPageStep;
        break;
      case kScanDown:
        velocity += kArrowStep;
        break;
      case kScanPgDn:
        velocity += state.scrollPosition < pgDnFastBelow ? kPageStep : kNearEndPageStep;
        break;
      default:
        break;
    }
    state.scrollVelocity = saturate(velocity);

    state.scrollPosition += state.scrollVelocity;

    if (++state.frictionCounter == kFrictionFrames) {
      state.frictionCounter = 0;
      if (state.scrollVelocity > 0) --state.scrollVelocity;
      if (state.scrollVelocity < 0) ++state.scrollVelocity;
    }

    // Both ends bounce back with half the speed (signed division truncates
    // toward zero: 5 leaves as -2, -128 as 64).
    if (state.scrollPosition > maxOrigin) {
      state.scrollPosition = maxOrigin;
      state.scrollVelocity = static_cast<int8_t>(-(state.scrollVelocity / 2));
    }
    if (state.scrollPosition < 0) {
      state.scrollPosition = 0;
      state.scrollVelocity = static_cast<int8_t>(-(state.scrollVelocity / 2));
    }
  } while (state.currentChar != kEsc);
}

void SmoothScroller::waitForEsc() {
  while (console_.readKey() != kEsc) {
  }
}

}  // namespace viewer
