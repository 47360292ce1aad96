#include "viewer/scroller.h"

#include <algorithm>
#include <span>

namespace viewer {

namespace {

using platform::kCrtcIndexPort;
using platform::kInputStatusPort;
using platform::kStatusVerticalRetrace;

constexpr int32_t kScanlinesPerRow = 16;
constexpr int32_t kCellsPerRow = 80;
// The text memory's 64 Ki cells, and the whole rows they hold.
constexpr uint32_t kRingCells = platform::kTextMemoryBytes / 2;
constexpr uint32_t kRingRows = kRingCells / kCellsPerRow;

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

SmoothScroller::SmoothScroller(platform::Pc& pc, platform::Console& console, ansi::TextCanvas& canvas)
    : pc_(pc), console_(console), canvas_(canvas) {}

void SmoothScroller::setDisplayOrigin(uint32_t origin) {
  const uint32_t topRow = origin / kScanlinesPerRow;  // from 0
  if (canvas_.extended()) bringIntoRing(topRow + 1);
  // The start address register is 16 bits, as is the address counter.
  const auto address = static_cast<uint16_t>(topRow * kCellsPerRow);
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

void SmoothScroller::bringIntoRing(uint32_t topRow) {
  // Rows drawn into since they were copied are copied again.
  const ansi::TextCanvas::RowSpan changed = canvas_.takeChangedRows();
  if (changed.first <= changed.last) {
    copyIntoRing(std::max(changed.first, ringFirst_), std::min(changed.last, ringLast_));
  }
  const uint32_t first = topRow > kRingMargin ? topRow - kRingMargin : 1;
  const uint32_t last = std::min<uint32_t>(topRow + ansi::kScreenRows + kRingMargin, canvas_.rowLimit());
  if (ringFirst_ > ringLast_ || last + 1 < ringFirst_ || first > ringLast_ + 1) {
    copyIntoRing(first, last);
    ringFirst_ = first;
    ringLast_ = last;
  } else {
    if (first < ringFirst_) copyIntoRing(first, ringFirst_ - 1);
    if (last > ringLast_) copyIntoRing(ringLast_ + 1, last);
    // The ring holds kRingRows rows without overlap; the rows beyond them at
    // the far end are overwritten.
    if (first < ringFirst_) {
      ringFirst_ = first;
      ringLast_ = std::min(ringLast_, first + kRingRows - 1);
    }
    if (last > ringLast_) {
      ringLast_ = last;
      ringFirst_ = std::max(ringFirst_, last + 1 > kRingRows ? last + 1 - kRingRows : 1);
    }
  }
}

void SmoothScroller::copyIntoRing(uint32_t first, uint32_t last) {
  const std::span<uint8_t> text = pc_.textMemory();
  // Canvas cells [from, end) to ring cells from mod 65,536: one move up to
  // the wrap and one after it.
  uint32_t from = (first - 1) * kCellsPerRow;
  const uint32_t end = last * kCellsPerRow;
  while (from < end) {
    const uint32_t cell = from % kRingCells;
    const uint32_t cells = std::min(end - from, kRingCells - cell);
    canvas_.copyCells(from, text.subspan(std::size_t{cell} * 2, std::size_t{cells} * 2));
    from += cells;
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
    setDisplayOrigin(static_cast<uint32_t>(i * kScanlinesPerRow));
  }
  for (int32_t i = last; i >= 0; --i) {
    if (!console_.keyAvailable()) setDisplayOrigin(static_cast<uint32_t>(i * kScanlinesPerRow));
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
    setDisplayOrigin(static_cast<uint32_t>(state.scrollPosition));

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
