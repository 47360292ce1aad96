// The smooth scroller under arbitrary key sequences at arbitrary frames, over
// canvases of every height. Properties: every display origin it programs
// lies between 0 and the last one the canvas has, the view ends with the
// origin back at 0, and it ends a bounded number of frames after the last
// key (the user's final Esc).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "ansi/canvas.h"
#include "fuzz/fuzz_pc.h"
#include "platform/console.h"
#include "viewer/scroller.h"

namespace {

constexpr std::array<uint16_t, 16> kKeys = {
    0x4800, 0x5000, 0x4900, 0x5100, 0x4700, 0x4F00,  // Up Down PgUp PgDn Home End
    0x1C0D, 0x3920, 0x4B00, 0x4D00, 0x1E61, 0x5300,  // Enter Space Left Right a Del
    0x011B, 0x0F09, 0x0000, 0x5000,                  // Esc Tab Ctrl-Break Down
};

platform::emulated::EmulatedPc& machine() {
  static platform::emulated::EmulatedPc pc;
  return pc;
}

// Follows the CRT controller's start address and preset row scan.
class ScrollerPc : public fuzz::KeyQueuePc {
 public:
  using KeyQueuePc::KeyQueuePc;
  int32_t maxOrigin = 0;
  int32_t origin = 0;
  uint64_t origins = 0;

  void outw(uint16_t port, uint16_t value) override {
    if (port == platform::kCrtcIndexPort) {
      const auto index = static_cast<uint8_t>(value & 0xFF);
      const auto data = static_cast<uint8_t>(value >> 8);
      if (index == platform::kCrtcStartAddressHigh) start_ = static_cast<uint16_t>((start_ & 0x00FF) | data << 8);
      if (index == platform::kCrtcStartAddressLow) start_ = static_cast<uint16_t>((start_ & 0xFF00) | data);
      if (index == platform::kCrtcPresetRowScan) {
        FUZZ_CHECK(start_ % 80 == 0 && data < 16, "start address %u, preset row scan %u", start_, data);
        origin = start_ / 80 * 16 + data;
        ++origins;
        FUZZ_CHECK(origin >= 0 && origin <= maxOrigin, "origin %d beyond %d", origin, maxOrigin);
      }
    }
    KeyQueuePc::outw(port, value);
  }

 private:
  uint16_t start_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  ScrollerPc pc(machine());
  const uint16_t highestRow = input.ConsumeIntegralInRange<uint16_t>(0, 255);
  pc.maxOrigin = std::max(0, (highestRow - 25) * 16);

  const uint64_t begin = machine().frameNumber();
  uint64_t due = begin;
  while (input.remaining_bytes() > 0 && pc.keys.size() < 300) {
    const uint8_t pick = input.ConsumeIntegral<uint8_t>();
    due += input.ConsumeIntegralInRange<uint64_t>(0, 40);
    uint16_t key = kKeys[pick % kKeys.size()];
    if ((key == 0 || key == 0x011B) && (pick & 0x30) != 0) key = 0x5000;  // keep them rare
    pc.keys.push_back({due, key});
  }

  platform::Console console(pc);
  console.initialise();
  ansi::TextCanvas canvas(pc, console);
  canvas.highestRow = highestRow;
  viewer::SmoothScroller scroller(pc, console, canvas);
  bool broke = false;
  try {
    scroller.scrollView();
  } catch (const platform::ProgramExit& exit) {
    FUZZ_CHECK(exit.code == 255, "exit code %u from the scroller", exit.code);
    broke = true;
  }
  const uint64_t frames = machine().frameNumber() - begin;
  // The automatic pass takes two frames a row at most, and the steering
  // loop one frame per key or per frame waited for one.
  const uint64_t bound = (due - begin) + 2 * 256 + 2 * pc.keysRead + 16;
  FUZZ_CHECK(frames <= bound, "%llu frames for keys due within %llu", static_cast<unsigned long long>(frames),
             static_cast<unsigned long long>(due - begin));
  if (!broke) FUZZ_CHECK(pc.origin == 0, "the view ended at origin %d", pc.origin);
  return 0;
}
