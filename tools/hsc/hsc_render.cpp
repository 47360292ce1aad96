// hsc_render: plays an HSC module through the music kit into a WAV file, for
// listening to the tune while composing it.
//
//   hsc_render MODULE.hsc OUTPUT.wav [SECONDS [FADE_AT_SECONDS]]
//
// Mono, 16 bits, 44100 Hz. With FADE_AT_SECONDS the kit's fade starts there.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "platform/emulated/music/music_kit.h"

namespace {

void putLe(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::cerr << "usage: hsc_render MODULE.hsc OUTPUT.wav [SECONDS [FADE_AT_SECONDS]]\n";
    return 2;
  }
  constexpr uint32_t kRate = 44100;
  const double seconds = argc > 3 ? std::stod(argv[3]) : 60.0;
  const long fadeSample = argc > 4 ? static_cast<long>(std::stod(argv[4]) * kRate) : -1;

  // No DOS directory: the module is read as the host copy of its own name.
  const std::filesystem::path module = argv[1];
  auto kit = platform::emulated::makeAdplugMusicKit(nullptr, {module.filename().string(), module});
  if (!kit->load(module.filename().string())) {
    std::cerr << argv[1] << ": not a module the kit plays\n";
    return 1;
  }
  kit->start();
  const auto total = static_cast<std::size_t>(seconds * kRate);
  std::vector<int16_t> samples(total, 0);
  constexpr std::size_t kBlock = 1024;
  for (std::size_t at = 0; at < total; at += kBlock) {
    const auto begin = static_cast<long>(at);
    if (fadeSample >= begin && fadeSample < begin + static_cast<long>(kBlock)) kit->fade();
    const std::size_t n = std::min(kBlock, total - at);
    kit->render(std::span<int16_t>(samples.data() + at, n), kRate);
  }
  kit->stop();
  kit->free();

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  putLe(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  putLe(out, 16, 4);
  putLe(out, 1, 2);  // PCM
  putLe(out, 1, 2);  // mono
  putLe(out, kRate, 4);
  putLe(out, kRate * 2, 4);
  putLe(out, 2, 2);
  putLe(out, 16, 2);
  out.write("data", 4);
  putLe(out, dataBytes, 4);
  for (int16_t s : samples) putLe(out, static_cast<uint16_t>(s), 2);
  if (!out) {
    std::cerr << argv[2] << ": cannot write\n";
    return 1;
  }
  if (auto length = platform::emulated::hscSongSeconds(
          std::vector<uint8_t>(std::istreambuf_iterator<char>(std::ifstream(argv[1], std::ios::binary).rdbuf()), {}))) {
    std::printf("song length before the loop: %.1f s\n", *length);
  }
  return 0;
}
