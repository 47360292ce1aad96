// The music kit's load and a few seconds of playing of arbitrary module
// bytes, AdPlug's loader and player included. Half of the inputs are taken
// as they come; the other half are first shaped into the module layout (a
// whole number of patterns, order entries and notes in range) so that most
// of them pass the kit's check and reach AdPlug, while instruments, effects
// and the rest stay as the input has them. Properties: the kit loads exactly
// the modules that its check accepts, and playing, fading and stopping an
// accepted module ends and produces samples without a fault.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "fuzz/fuzz_pc.h"
#include "platform/emulated/music/music_kit.h"

namespace {

namespace emu = platform::emulated;

// Bends the bytes into the layout the check wants, without making them sane.
std::vector<uint8_t> shapeModule(FuzzedDataProvider& input) {
  const std::size_t patterns = input.ConsumeIntegralInRange<std::size_t>(1, 3);
  const uint8_t orderLength = input.ConsumeIntegralInRange<uint8_t>(1, 50);
  const bool loop = input.ConsumeBool();
  std::vector<uint8_t> module = input.ConsumeBytes<uint8_t>(emu::kHscHeaderBytes + patterns * emu::kHscPatternBytes);
  module.resize(emu::kHscHeaderBytes + patterns * emu::kHscPatternBytes, 0);
  uint8_t* orders = module.data() + emu::kHscInstrumentCount * emu::kHscInstrumentBytes;
  for (std::size_t i = 0; i < orderLength; ++i) orders[i] = static_cast<uint8_t>(orders[i] % patterns);
  orders[orderLength] = loop ? static_cast<uint8_t>(0x80 | (orders[orderLength] % orderLength)) : 0xFF;
  for (std::size_t p = 0; p < patterns; ++p) {
    uint8_t* cells = module.data() + emu::kHscHeaderBytes + p * emu::kHscPatternBytes;
    for (std::size_t c = 0; c < emu::kHscRows * emu::kHscChannels; ++c) {
      uint8_t& note = cells[2 * c];
      uint8_t& effect = cells[2 * c + 1];
      if ((note & 0x80) != 0) {
        note = 0x80;
        effect &= 0x7F;
        continue;
      }
      if (note > 96 && note != 0x7F) note = static_cast<uint8_t>(note % 97);
      if ((effect & 0xF0) == 0xD0) effect = static_cast<uint8_t>(0xD0 | ((effect & 0x0F) % orderLength));
    }
  }
  return module;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool shaped = input.ConsumeBool();
  const uint32_t sampleRate = input.ConsumeBool() ? 8000 : 22050;
  std::vector<uint8_t> module = shaped ? shapeModule(input) : input.ConsumeRemainingBytes<uint8_t>();

  const bool accepted = !emu::hscModuleProblem(module).has_value();
  std::size_t readLimit = 0;
  auto kit = emu::makeAdplugMusicKit(
      [&](std::string_view, std::size_t limit) -> std::optional<std::vector<uint8_t>> {
        readLimit = limit;
        if (module.size() > limit) return std::nullopt;
        return module;
      },
      {});
  const bool loaded = kit->load("FUZZ.HSC");
  FUZZ_CHECK(loaded == accepted, "load %d, check %d, %zu bytes (read limit %zu)", loaded, accepted, module.size(),
             readLimit);
  // TMA_FUZZ_VERBOSE=1 tells which inputs reach AdPlug's player.
  static const bool verbose = std::getenv("TMA_FUZZ_VERBOSE") != nullptr;
  if (verbose) std::fprintf(stderr, "module of %zu bytes %s\n", module.size(), loaded ? "played" : "refused");
  if (!loaded) return 0;

  // Two seconds of music, a fade, and the stop.
  kit->start();
  std::vector<int16_t> samples(sampleRate / 4);
  for (int i = 0; i < 8; ++i) kit->render(samples, sampleRate);
  kit->fade();
  kit->render(samples, sampleRate);
  kit->stop();
  std::fill(samples.begin(), samples.end(), int16_t{0});
  kit->render(samples, sampleRate);
  FUZZ_CHECK(std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; }), "sound after the stop");
  kit->free();

  // The song-length walk over the same module ends too.
  (void)emu::hscSongSeconds(module, 120);
  return 0;
}
