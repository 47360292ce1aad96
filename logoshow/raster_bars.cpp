#include "logoshow/raster_bars.h"

#include <cmath>
#include <numbers>

namespace logoshow {

namespace {

// 15 x sin(n degrees) is exactly 7.5 in magnitude at n = 30, 150, 210 and 330
// (mod 360), where the rounding of the last bits decides between 7 and 8.
// The DOS build computed in 6-byte reals and got 7, 8, -8 and -8 there; we
// give those values at every frame count with these residues, so the swing
// of the bars matches the original frame for frame over a whole period.
// Everywhere else the product lies well away from a half and double
// arithmetic rounds it the same way.
int16_t stepAtExactHalf(int16_t frameCount, bool& found) {
  int residue = frameCount % 360;
  if (residue < 0) residue += 360;
  found = true;
  switch (residue) {
    case 30: return 7;
    case 150: return 8;
    case 210: return -8;
    case 330: return -8;
    default: found = false; return 0;
  }
}

// A key-release code or a prefix byte (E0h) has bit 7 set.
constexpr uint8_t kReleaseOrPrefix = 0x80;

}  // namespace

double degToRad(double degrees) { return degrees * std::numbers::pi / 180.0; }

int16_t barStep(int16_t frameCount) {
  bool exactHalf = false;
  const int16_t fixed = stepAtExactHalf(frameCount, exactHalf);
  if (exactHalf) return fixed;
  // lround rounds halves away from zero.
  return static_cast<int16_t>(std::lround(kStepScale * std::sin(degToRad(frameCount))));
}

void RasterBars::setColourZero(const RgbTriple& colour) {
  pc_.outb(platform::kDacWriteIndexPort, 0);
  pc_.outb(platform::kDacDataPort, colour.red);
  pc_.outb(platform::kDacDataPort, colour.green);
  pc_.outb(platform::kDacDataPort, colour.blue);
}

void RasterBars::runRasterBars() {
  using platform::kInputStatusPort;
  for (;;) {
    barLine = barPhase;
    // One table entry per pass; the passes run until vertical retrace.
    do {
      lineColour = table_[barLine];
      setColourZero(lineColour);
      // No wait for the end of a blanking interval that is still under way:
      // inside one, the next entry follows at once.
      while ((pc_.inb(kInputStatusPort) & platform::kStatusDisplayDisabled) == 0) {
      }
      ++barLine;
      if (barLine > kLastTableIndex) barLine = 0;
      retraceSeen = (pc_.inb(kInputStatusPort) & platform::kStatusVerticalRetrace) != 0;
    } while (!retraceSeen);

    // The frame count is a 16-bit signed number that wraps around.
    barFrameCount = static_cast<int16_t>(static_cast<uint16_t>(barFrameCount) + 1U);
    barPhase = static_cast<int16_t>(barPhase + barStep(barFrameCount));
    // The phase snaps to the other end rather than wrapping.
    if (barPhase > kLastTableIndex) barPhase = 0;
    if (barPhase < 0) barPhase = kLastTableIndex;

    if (pc_.inb(platform::kKeyboardDataPort) < kReleaseOrPrefix) break;
  }
  setColourZero(RgbTriple{0, 0, 0});
  pc_.outb(platform::kPicMaskPort, 0x00);  // IRQs 0-7 all enabled
}

}  // namespace logoshow
