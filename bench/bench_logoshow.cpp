// The raster bars' cost on the emulated PC: one emulated second (70 frames)
// of the show, ended by a key, with and without the machine's skipping of
// unchanged status polls. The line loop reads port 3DAh on every scan line
// and thousands of times a frame while it waits, so this is the figure that
// decides the CPU share of logoshow in a real-time front end. Target: one
// emulated second in under 30 ms of host time when skipping (3% of a core,
// leaving room for composing and presenting the 70 frames).
#include <benchmark/benchmark.h>

#include "logoshow/ramp_table.h"
#include "logoshow/raster_bars.h"
#include "platform/emulated/emulated_pc.h"

namespace {

using platform::emulated::EmulatedPc;
using platform::emulated::EmulatedPcConfig;
using platform::emulated::keyFromName;

constexpr uint64_t kFramesPerRun = 70;

class KeyAfterFrames final : public platform::emulated::Host {
 public:
  uint64_t frames = 0;
  void frameScannedOut(EmulatedPc& pc, const platform::emulated::ScannedFrame&) override {
    if (++frames == kFramesPerRun) pc.typeKey(*keyFromName("Space"));
  }
};

void rasterBarsSecond(benchmark::State& state, bool skip) {
  logoshow::RampTable table;
  table.buildRampTable();
  int64_t showFrames = 0;
  for (auto _ : state) {
    EmulatedPcConfig config;
    config.skipUnchangedStatusPolls = skip;
    EmulatedPc pc(config);
    KeyAfterFrames host;
    pc.setHost(&host);
    pc.releaseKey(*keyFromName("Enter"));  // the key that started the program
    logoshow::RasterBars bars(pc, table);
    bars.runRasterBars();
    showFrames += bars.barFrameCount;
  }
  state.counters["emulated s/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["show frames/run"] = static_cast<double>(showFrames) / static_cast<double>(state.iterations());
}

void BM_RasterBarsSecondStepped(benchmark::State& state) { rasterBarsSecond(state, false); }
void BM_RasterBarsSecondSkipping(benchmark::State& state) { rasterBarsSecond(state, true); }
BENCHMARK(BM_RasterBarsSecondStepped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterBarsSecondSkipping)->Unit(benchmark::kMillisecond);

}  // namespace
