// The music kit: seconds of audio produced per second of CPU (playing,
// muted, and the OPL alone by call size), and the cost of checking a module.
#include <adplug/nemuopl.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/emulated/music/music_kit.h"

namespace {

using platform::emulated::defaultHscModulePath;
using platform::emulated::makeAdplugMusicKit;

std::vector<uint8_t> zelmukModule() {
  std::ifstream in(defaultHscModulePath(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::unique_ptr<platform::emulated::SampledMusicKit> playingKit() {
  const std::filesystem::path module = defaultHscModulePath();
  auto kit = makeAdplugMusicKit(nullptr, {module.filename().string(), module});
  if (!kit->load(module.filename().string())) return nullptr;
  kit->start();
  return kit;
}

// One second of the tune per iteration at 48000 Hz, in buffers of the given
// size: 1024 as the sdl audio device asks for them, 686 as a headless run
// asks for one frame's worth, 64 for a device with a short buffer.
void BM_MusicRender(benchmark::State& state) {
  constexpr uint32_t kRate = 48000;
  auto kit = playingKit();
  if (!kit) {
    state.SkipWithError("zelmuk.hsc not found: build the music_module target");
    return;
  }
  std::vector<int16_t> buffer(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    for (uint32_t done = 0; done < kRate; done += static_cast<uint32_t>(buffer.size())) {
      std::fill(buffer.begin(), buffer.end(), int16_t{0});
      kit->render(buffer, kRate);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.counters["audio_s_per_cpu_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MusicRender)->Arg(64)->Arg(686)->Arg(1024)->Unit(benchmark::kMillisecond);

// One second of the tune muted (volume 0): the player's ticks alone.
void BM_MusicSkip(benchmark::State& state) {
  constexpr uint32_t kRate = 48000;
  auto kit = playingKit();
  if (!kit) {
    state.SkipWithError("zelmuk.hsc not found: build the music_module target");
    return;
  }
  for (auto _ : state) {
    for (uint32_t done = 0; done < kRate; done += 1024) kit->skip(1024, kRate);
  }
  state.counters["audio_s_per_cpu_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MusicSkip)->Unit(benchmark::kMicrosecond);

// The OPL alone, one second at 48000 Hz made in calls of the given number
// of samples (512: the kit's old most per call; 480: its 10 ms block): what
// the size of a call costs or saves.
void BM_NukedOplCallSize(benchmark::State& state) {
  constexpr int kRate = 48000;
  const auto samples = static_cast<int>(state.range(0));
  CNemuopl opl(kRate);
  opl.init();
  // Nine organ-like voices keyed on.
  for (int voice = 0; voice < 9; ++voice) {
    const int slot = voice % 3 + voice / 3 * 8;
    opl.write(0x20 + slot, 0x21);
    opl.write(0x23 + slot, 0x21);
    opl.write(0x40 + slot, 0x10);
    opl.write(0x60 + slot, 0xF2);
    opl.write(0x63 + slot, 0xF2);
    opl.write(0x80 + slot, 0x24);
    opl.write(0x83 + slot, 0x24);
    opl.write(0xA0 + voice, 0x98);
    opl.write(0xB0 + voice, 0x31);
  }
  std::vector<int16_t> stereo(2 * static_cast<std::size_t>(samples));
  for (auto _ : state) {
    for (int done = 0; done < kRate; done += samples) opl.update(stereo.data(), samples);
    benchmark::DoNotOptimize(stereo.data());
  }
  state.counters["audio_s_per_cpu_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NukedOplCallSize)->Arg(1)->Arg(64)->Arg(480)->Arg(512)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_MusicModuleCheck(benchmark::State& state) {
  const auto module = zelmukModule();
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::emulated::hscModuleProblem(module));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * module.size()));
}
BENCHMARK(BM_MusicModuleCheck);

}  // namespace
