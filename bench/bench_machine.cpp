// The emulated PC's speed: frames a second for a program that only waits for
// retraces (with and without the skipping of unchanged status polls), and
// the text scan-out and the frame composer. Targets: at least 3000 emulated
// frames a second while stepping, 2000 composed frames a second.
#include <benchmark/benchmark.h>

#include <string_view>

#include "frontend/sharp_scaler.h"
#include "frontend/picture/composer.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/vga/scan_out.h"
#include "platform/emulated/vga/vga_tables.h"

namespace {

using namespace platform;
using namespace platform::emulated;

class CountingHost : public Host {
 public:
  uint64_t frames = 0;
  void frameScannedOut(EmulatedPc&, const ScannedFrame&) override { ++frames; }
};

void retraceWaitFrames(benchmark::State& state, bool skip) {
  EmulatedPcConfig config;
  config.skipUnchangedStatusPolls = skip;
  EmulatedPc pc(config);
  CountingHost host;
  pc.setHost(&host);
  for (auto _ : state) {
    while ((pc.inb(kInputStatusPort) & kStatusVerticalRetrace) == 0) {
    }
    while ((pc.inb(kInputStatusPort) & kStatusVerticalRetrace) != 0) {
    }
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  benchmark::DoNotOptimize(host.frames);
}

void BM_RetraceWaitStepped(benchmark::State& state) { retraceWaitFrames(state, false); }
void BM_RetraceWaitSkipping(benchmark::State& state) { retraceWaitFrames(state, true); }
BENCHMARK(BM_RetraceWaitStepped);
BENCHMARK(BM_RetraceWaitSkipping);

// A full screen of varied cells, blinking ones and a raster in colour 0.
struct ComposeFixture {
  std::vector<uint8_t> memory = std::vector<uint8_t>(kTextMemoryBytes);
  ScannedFrame frame;
  ComposeFixture();
};

ComposeFixture::ComposeFixture() {
  for (std::size_t i = 0; i < memory.size(); i += 2) {
    memory[i] = static_cast<uint8_t>(i * 7 / 2);
    memory[i + 1] = static_cast<uint8_t>(i * 13 / 2);
  }
  frame.palette = defaultTextDac();
  for (std::size_t line = 0; line < frame.dac0.size(); ++line) {
    frame.dac0[line] = {static_cast<uint8_t>(line % 64), 0, 0};
  }
  frame.presetRowScan = 3;
  frame.cursorVisible = true;
  frame.cursorStart = 14;
  frame.cursorEnd = 15;
}

// The composed picture, without and with the border (range 0 and 1).
void BM_ComposeFrame(benchmark::State& state) {
  const ComposeFixture fixture;
  FrameImage image;
  for (auto _ : state) {
    composeFrame(fixture.frame, fixture.memory, image, state.range(0) != 0);
    benchmark::DoNotOptimize(image.pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComposeFrame)->Arg(0)->Arg(1);

// What the sdl front end does for a new picture without a graphics device:
// the frame with its border composed a line at a time and scaled to a
// 738x560 (4:3) window, every line redrawn (range 0) or only those that
// differ from the picture before it, where a quarter of the lines had
// another colour 0 (range 1).
void BM_ComposeScaledToWindow(benchmark::State& state) {
  const ComposeFixture fixture;
  TextScan scan;
  scanText(fixture.frame, fixture.memory, scan);
  ScannedFrame moved = fixture.frame;
  for (std::size_t line = 100; line < 200; ++line) moved.dac0[line] = {0, 0, 0};
  TextScan before;
  scanText(moved, fixture.memory, before);
  frontend::SharpScaler scaler;
  FrameImage image;
  LineComposer composer;
  composer.start(scan, true, image);
  scaler.resize(738, 560, image.width, image.height);
  std::vector<uint32_t> window(738 * 560);
  std::vector<uint8_t> changed;
  for (auto _ : state) {
    if (state.range(0) != 0) changedLines(scan, before, true, changed);
    composer.start(scan, true, image);
    scaler.scale(composer, window, 0, changed);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComposeScaledToWindow)->Arg(0)->Arg(1);

// The picture of a wide canvas (rows 160 cells apart) under pixel panning
// 8 (none), 0 (one dot) and 7 (eight dots): panning pulls in an 81st cell
// a row and should cost next to nothing.
void BM_ComposeFramePanned(benchmark::State& state) {
  ComposeFixture fixture;
  fixture.frame.rowOffset = 80;
  fixture.frame.startAddress = 37;
  fixture.frame.horizontalPanning = static_cast<uint8_t>(state.range(0));
  FrameImage image;
  for (auto _ : state) {
    composeFrame(fixture.frame, fixture.memory, image);
    benchmark::DoNotOptimize(image.pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComposeFramePanned)->Arg(8)->Arg(0)->Arg(7);

// The text scan-out alone, as the front ends run it every frame.
void BM_ScanText(benchmark::State& state) {
  const ComposeFixture fixture;
  TextScan scan;
  for (auto _ : state) {
    scanText(fixture.frame, fixture.memory, scan);
    benchmark::DoNotOptimize(scan.cells.data());
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanText);

}  // namespace
