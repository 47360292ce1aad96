#include "viewer/scroller.h"

#include <algorithm>
#include <span>

#include "platform/keys.h"

namespace viewer {

namespace {

using platform::kCrtcIndexPort;
using platform::kInputStatusPort;
using platform::kStatusVerticalRetrace;

// The maximum scan line register's field of the character height, minus one.
constexpr uint8_t kMaxScanLineMask = 0x1F;
// Mode 3's row offset (80 cells, in words) and pixel panning (none in 9-dot
// mode), which the browser's screen needs back after a wide canvas.
constexpr uint8_t kMode3RowOffset = 40;
constexpr uint8_t kMode3Panning = 8;

using platform::kCharEnter;
using platform::kCharEsc;
using platform::kCharSpace;
using platform::kScanDown;
using platform::kScanEnd;
using platform::kScanHome;
using platform::kScanLeft;
using platform::kScanPgDn;
using platform::kScanPgUp;
using platform::kScanRight;
using platform::kScanUp;

// Steps of the velocity, in scanlines per frame.
constexpr int kArrowStep = 3;
constexpr int kPageStep = 16;
constexpr int kNearEndPageStep = 6;
constexpr int32_t kPgUpFastRows = 10;  // PgUp is fast more than ten rows below the top
constexpr int32_t kPgDnSlowRows = 5;   // and PgDn more than five rows above the end
constexpr uint8_t kFrictionFrames = 3;

// Repeated key steps stop at the ends of the signed 8-bit range instead of
// wrapping into the opposite direction.
int8_t saturate(int value) { return static_cast<int8_t>(std::clamp(value, -128, 127)); }

void crtcWrite(platform::Pc& pc, uint8_t index, uint8_t value) {
  pc.outw(kCrtcIndexPort, static_cast<uint16_t>(index | value << 8));
}

// The attribute controller's flip-flop is set to the index by a read of
// 3DAh; the index keeps the palette address source bit, so the screen stays on.
void attributeWrite(platform::Pc& pc, uint8_t index, uint8_t value) {
  pc.inb(kInputStatusPort);
  pc.outb(platform::kAttributePort, index | platform::kAttributePaletteSourceBit);
  pc.outb(platform::kAttributePort, value);
}

// The horizontal pixel panning value that shifts the picture `dots` left:
// in 9-dot mode 8 is none and 0-7 shift 1-8 dots; in 8-dot mode 0-7 shift 0-7.
uint8_t panningValue(int dots, int cellWidth) {
  if (cellWidth == 8) return static_cast<uint8_t>(dots);
  return static_cast<uint8_t>(dots == 0 ? kMode3Panning : dots - 1);
}

// A velocity after a bounce: half as fast the other way (signed division
// truncates toward zero: 5 leaves as -2, -128 as 64).
int8_t bounced(int8_t velocity) { return static_cast<int8_t>(-(velocity / 2)); }

}  // namespace

SmoothScroller::SmoothScroller(platform::Pc& pc, platform::Console& console, ansi::TextCanvas& canvas)
    : pc_(pc), console_(console), canvas_(canvas), ring_(pc.textMemory()) {}

void SmoothScroller::setDisplayOrigin(uint32_t origin, uint16_t horizontal) {
  const uint32_t topRow = origin / rowHeight_;  // from 0
  if (canvas_.extended()) ring_.bringIn(canvas_.store(), topRow + 1, screenRows_, canvas_.rowLimit());
  // The start address register is 16 bits, as is the address counter: a
  // canvas in text memory ends below 64 Ki cells, one in extended memory is
  // shown through the ring.
  const auto address = static_cast<uint16_t>(topRow * canvas_.rowPitch() + horizontal / cellWidth_);
  crtcWrite(pc_, platform::kCrtcStartAddressHigh, static_cast<uint8_t>(address >> 8));
  crtcWrite(pc_, platform::kCrtcStartAddressLow, static_cast<uint8_t>(address & 0xFF));
  // The preset row scan is written only inside the retrace, so that the frame
  // being scanned never shows the new row with the old scanline offset; the
  // pixel panning likewise, which the VGA takes at the frame's first line as
  // it does the preset row scan.
  while ((pc_.inb(kInputStatusPort) & kStatusVerticalRetrace) == 0) {
  }
  crtcWrite(pc_, platform::kCrtcPresetRowScan, static_cast<uint8_t>(origin % rowHeight_));
  if (wide()) {
    attributeWrite(pc_, platform::kAttributeHorizontalPanning, panningValue(horizontal % cellWidth_, cellWidth_));
  }
  while ((pc_.inb(kInputStatusPort) & kStatusVerticalRetrace) != 0) {
  }
  if (tune_ != nullptr) tune_->retrace();
}

void SmoothScroller::waitForRetrace() {
  while ((pc_.inb(kInputStatusPort) & kStatusVerticalRetrace) == 0) {
  }
  while ((pc_.inb(kInputStatusPort) & kStatusVerticalRetrace) != 0) {
  }
}

void SmoothScroller::readScreenShape() {
  // The row height as the program set the CRT controller (the maximum scan
  // line field, bits 0-4, plus one), the rows as the BIOS counts them for
  // the font it loaded (AX=1130h DL).
  pc_.outb(kCrtcIndexPort, platform::kCrtcMaxScanLine);
  rowHeight_ = (pc_.inb(platform::kCrtcDataPort) & kMaxScanLineMask) + 1;
  screenRows_ = static_cast<uint16_t>(pc_.biosFontRowsMinusOne() + 1);
}

void SmoothScroller::showCanvasRows() {
  readScreenShape();
  if (!wide()) return;
  // The declared character width is set by now; a playback pans by it.
  cellWidth_ = readCellWidth();
  crtcWrite(pc_, platform::kCrtcOffset, static_cast<uint8_t>(canvas_.rowPitch() / 2));
}

void SmoothScroller::endView() {
  setDisplayOrigin(0);
  if (wide()) crtcWrite(pc_, platform::kCrtcOffset, kMode3RowOffset);
}

int SmoothScroller::readCellWidth() {
  pc_.outb(platform::kSequencerIndexPort, platform::kSequencerClockingMode);
  return (pc_.inb(platform::kSequencerDataPort) & platform::kSequencerEightDotBit) != 0 ? 8 : 9;
}

void SmoothScroller::scrollView() {
  ScrollState state;
  PanState pan;
  readScreenShape();
  cellWidth_ = 9;
  if (wide()) {
    cellWidth_ = readCellWidth();
    pan.maxPan = (canvas_.columns() - ansi::kCanvasColumns) * cellWidth_;
  }
  const uint16_t highestRow = canvas_.highestRow;
  const bool tall = highestRow > screenRows_;
  if (tall) automaticPass(state);

  // The key that stopped the pass, or one typed while the file was drawn.
  state.currentChar = console_.keyAvailable() ? console_.readKey() : 0;

  // A wide canvas is steered even when it is no taller than the screen, so
  // that it can be panned; it then stays at the top.
  if (tall || wide()) {
    steer(state, pan, tall ? (highestRow - screenRows_) * rowHeight_ : 0);
  } else {
    waitForEsc();
  }

  // One key typed during the view goes with it; the rest reach the browser.
  if (console_.keyAvailable()) console_.readKey();
  endView();
}

void SmoothScroller::automaticPass(ScrollState& state) {
  const int32_t last = canvas_.highestRow - screenRows_;
  const auto rowHeight = static_cast<int32_t>(rowHeight_);
  for (int32_t i = 0; i <= last; ++i) {
    if (console_.keyAvailable()) {
      state.scrollPosition = i * rowHeight;
      return;
    }
    setDisplayOrigin(static_cast<uint32_t>(i * rowHeight));
  }
  for (int32_t i = last; i >= 0; --i) {
    if (!console_.keyAvailable()) setDisplayOrigin(static_cast<uint32_t>(i * rowHeight));
    if (console_.keyAvailable()) {
      state.scrollPosition = i * rowHeight;
      return;
    }
  }
  state.scrollPosition = 0;
}

void SmoothScroller::steer(ScrollState& state, PanState& pan, int32_t maxOrigin) {
  const auto rowHeight = static_cast<int32_t>(rowHeight_);
  const int32_t pgUpFastFrom = kPgUpFastRows * rowHeight;
  const int32_t pgDnFastBelow = (canvas_.highestRow - screenRows_ - kPgDnSlowRows) * rowHeight;
  const bool pannable = pan.maxPan > 0;
  do {
    setDisplayOrigin(static_cast<uint32_t>(state.scrollPosition), static_cast<uint16_t>(pan.panPosition));

    state.extendedCode = 0;
    if (console_.keyAvailable()) {
      state.currentChar = console_.readKey();
      if (state.currentChar == 0) state.extendedCode = console_.readKey();
    }

    int velocity = state.scrollVelocity;
    if (state.currentChar == kCharEnter || state.currentChar == kCharSpace) velocity = 0;
    switch (state.extendedCode) {
      case kScanHome:
        velocity = 0;
        state.scrollPosition = 0;
        break;
      case kScanEnd:
        velocity = 0;
        state.scrollPosition = maxOrigin;
        break;
      case kScanUp: velocity -= kArrowStep; break;
      case kScanPgUp: velocity -= state.scrollPosition > pgUpFastFrom ? kPageStep : kNearEndPageStep; break;
      case kScanDown: velocity += kArrowStep; break;
      case kScanPgDn: velocity += state.scrollPosition < pgDnFastBelow ? kPageStep : kNearEndPageStep; break;
      default: break;
    }
    state.scrollVelocity = saturate(velocity);
    if (pannable) steerPan(state, pan);

    state.scrollPosition += state.scrollVelocity;
    pan.panPosition += pan.panVelocity;

    if (++state.frictionCounter == kFrictionFrames) {
      state.frictionCounter = 0;
      if (state.scrollVelocity > 0) --state.scrollVelocity;
      if (state.scrollVelocity < 0) ++state.scrollVelocity;
      if (pan.panVelocity > 0) --pan.panVelocity;
      if (pan.panVelocity < 0) ++pan.panVelocity;
    }

    // Both ends bounce back with half the speed, the sides as well.
    if (state.scrollPosition > maxOrigin) {
      state.scrollPosition = maxOrigin;
      state.scrollVelocity = bounced(state.scrollVelocity);
    }
    if (state.scrollPosition < 0) {
      state.scrollPosition = 0;
      state.scrollVelocity = bounced(state.scrollVelocity);
    }
    if (pan.panPosition > pan.maxPan) {
      pan.panPosition = pan.maxPan;
      pan.panVelocity = bounced(pan.panVelocity);
    }
    if (pan.panPosition < 0) {
      pan.panPosition = 0;
      pan.panVelocity = bounced(pan.panVelocity);
    }
  } while (state.currentChar != kCharEsc);
}

void SmoothScroller::steerPan(const ScrollState& state, PanState& pan) {
  // Enter and Space stop the sideways glide too, Home and End return to the
  // left edge; Left and Right push as Up and Down do.
  int velocity = pan.panVelocity;
  if (state.currentChar == kCharEnter || state.currentChar == kCharSpace) velocity = 0;
  switch (state.extendedCode) {
    case kScanHome:
    case kScanEnd:
      velocity = 0;
      pan.panPosition = 0;
      break;
    case kScanLeft: velocity -= kArrowStep; break;
    case kScanRight: velocity += kArrowStep; break;
    default: break;
  }
  pan.panVelocity = saturate(velocity);
}

void SmoothScroller::waitForEsc() {
  // While a tune plays the frames go on for its player, the keys read as
  // they come; then a key read that waits.
  while (tune_ != nullptr && tune_->playing()) {
    if (console_.keyAvailable() && console_.readKey() == kCharEsc) return;
    waitForRetrace();
    tune_->retrace();
  }
  while (console_.readKey() != kCharEsc) {
  }
}

}  // namespace viewer
