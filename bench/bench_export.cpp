// PNG output: a screenshot of one composed 720x400 frame, and the export of
// a 255-row art file to one image (draw, image, PNG) as `viewer --export`
// does it, and of one too tall to be encoded whole. The whole-process comparison with Debian's ansilove is
// bench/export_vs_ansilove.sh.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frontend/export.h"
#include "frontend/picture/composer.h"
#include "frontend/picture/png.h"
#include "platform/emulated/vga/vga_tables.h"
#include "tests/support/temp_folder.h"

namespace {

void BM_ScreenshotPng(benchmark::State& state) {
  test_support::TempFolder folder;
  std::vector<uint8_t> memory(platform::kTextMemoryBytes);
  for (std::size_t i = 0; i < memory.size(); i += 2) {
    memory[i] = static_cast<uint8_t>(0xB0 + i % 4);
    memory[i + 1] = static_cast<uint8_t>(i / 160 % 128);
  }
  platform::emulated::ScannedFrame frame;
  frame.palette = platform::emulated::defaultTextDac();
  for (auto& line : frame.dac0) line = frame.palette[0];
  platform::emulated::FrameImage image;
  platform::emulated::composeFrame(frame, memory, image);
  for (auto _ : state) {
    if (!platform::emulated::writePng(folder.path() / "shot.png", image)) {
      state.SkipWithError("cannot write the PNG");
      return;
    }
  }
}
BENCHMARK(BM_ScreenshotPng)->Unit(benchmark::kMillisecond);

// A corpus file that runs past 255 rows (the export stops there, as the
// viewer does), or a made-up one when the corpus is not there.
std::filesystem::path tallFile(const std::filesystem::path& folder) {
  const std::filesystem::path corpus = "../shared/corpus/ansi/LD-TFGS.ANS";
  if (std::filesystem::exists(corpus)) return std::filesystem::absolute(corpus);
  std::string file;
  for (int row = 1; row <= 300; ++row) {
    for (int i = 0; i < 20; ++i) file += "\x1b[1;3" + std::to_string((row + i) % 8) + "m\xdb\xb1\xb2 ";
    file += "\r\n";
  }
  std::ofstream(folder / "TALL.ANS", std::ios::binary) << file;
  return folder / "TALL.ANS";
}

void BM_ExportTallFilePng(benchmark::State& state) {
  test_support::TempFolder folder;
  const std::filesystem::path file = tallFile(folder.path());
  frontend::ExportSettings settings;
  settings.drives = {{'C', "/"}};
  settings.currentDirectory = file.parent_path();
  for (auto _ : state) {
    std::string error;
    if (!frontend::exportArtFile(file, folder.path() / "tall.png", settings, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
}
BENCHMARK(BM_ExportTallFilePng)->Unit(benchmark::kMillisecond);

// A drawing too tall to be encoded whole (4,000 rows, --rows=all), drawn
// and deflated a band at a time into the file.
void BM_ExportBandedPng(benchmark::State& state) {
  test_support::TempFolder folder;
  std::string file;
  for (int row = 1; row <= 4000; ++row) {
    for (int i = 0; i < row % 20; ++i) file += "\x1b[1;3" + std::to_string((row + i) % 8) + "m\xdb\xb1\xb2 ";
    file += "\r\n";
  }
  std::ofstream(folder.path() / "BANDED.ANS", std::ios::binary) << file;
  frontend::ExportSettings settings;
  settings.drives = {{'C', "/"}};
  settings.currentDirectory = folder.path();
  settings.art.rowLimit = ansi::kAllRows;
  for (auto _ : state) {
    std::string error;
    if (!frontend::exportArtFile(folder.path() / "BANDED.ANS", folder.path() / "banded.png", settings, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
}
BENCHMARK(BM_ExportBandedPng)->Unit(benchmark::kMillisecond);

}  // namespace
