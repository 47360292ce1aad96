// The music kit: seconds of audio produced per second of CPU, and the cost
// of checking a module.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/emulated/music_kit.h"

namespace {

using platform::emulated::defaultHscModulePath;
using platform::emulated::makeAdplugMusicKit;

std::vector<uint8_t> zelmukModule() {
  std::ifstream in(defaultHscModulePath(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One second of the tune per iteration, in 1024-sample buffers as an audio
// device asks for them.
void BM_MusicRender(benchmark::State& state) {
  const auto rate = static_cast<uint32_t>(state.range(0));
  const std::filesystem::path module = defaultHscModulePath();
  auto kit = makeAdplugMusicKit(nullptr, {module.filename().string(), module});
  if (!kit->load(module.filename().string())) {
    state.SkipWithError("zelmuk.hsc not found: build the music_module target");
    return;
  }
  kit->start();
  std::vector<int16_t> buffer(1024);
  for (auto _ : state) {
    for (uint32_t done = 0; done < rate; done += 1024) {
      std::fill(buffer.begin(), buffer.end(), int16_t{0});
      kit->render(buffer, rate);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.counters["audio_s_per_cpu_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MusicRender)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);

void BM_MusicModuleCheck(benchmark::State& state) {
  const auto module = zelmukModule();
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::emulated::hscModuleProblem(module));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * module.size()));
}
BENCHMARK(BM_MusicModuleCheck);

}  // namespace
