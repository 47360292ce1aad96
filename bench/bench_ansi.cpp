// The escape interpreter and the canvas on a few hundred KiB of art, and the
// whole art file reader over the emulated DOS.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ansi/art_file.h"
#include "ansi/canvas.h"
#include "ansi/interpreter.h"
#include "ansi/renderer.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/emulated/emulated_pc.h"

namespace {

// The corpus pictures, each as it stands (they are cut to 255 rows only by
// the reader); repeated to about 512 KiB.
std::string corpusArt() {
  static const std::string art = [] {
    std::string all;
    for (const char* name : {"LDA-GARFIELD.ANS", "LDA-ANSIACADEMY.ANS", "WZ - Peacock.ans", "bs-rr.ans"}) {
      std::ifstream in(std::string("../shared/corpus/ansi/") + name, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      const std::string file = bytes.str();
      all += file.substr(0, file.find('\x1a'));
    }
    if (all.empty()) {
      for (int i = 0; i < 2000; ++i) all += "\x1b[1;3" + std::to_string(i % 8) + "m\xdb\xb2\xb1\xb0 block art \r\n";
    }
    std::string repeated;
    while (repeated.size() < 512 * 1024) repeated += all;
    return repeated;
  }();
  return art;
}

void BM_InterpreterAndCanvas(benchmark::State& state) {
  const std::string art = corpusArt();
  platform::emulated::EmulatedPc pc;
  platform::Console console(pc);
  console.initialise();
  ansi::TextCanvas canvas(pc, console);
  ansi::AnsiInterpreter interpreter(canvas);
  for (auto _ : state) {
    // Chunks of at most 255 characters, as the reader hands them on; the
    // cursor goes home now and then so that every glyph lands in the canvas.
    for (std::size_t at = 0; at < art.size(); at += 255) {
      if (canvas.cursorRow > 200) canvas.setCursor(1, 1);
      interpreter.feedText(std::string_view(art).substr(at, 255));
    }
    benchmark::DoNotOptimize(pc.textMemory().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(art.size()));
}
BENCHMARK(BM_InterpreterAndCanvas)->Unit(benchmark::kMillisecond);

// 4 MiB of ESC[2J on a canvas of 510 columns: a clear storm, whose clears
// find the screen blank. Before clears cost what they changed, this took
// seconds (25 rows of 510 cells for every 4 bytes).
void BM_ClearStormWide(benchmark::State& state) {
  std::string storm;
  while (storm.size() < (4u << 20)) storm += "\x1b[2J";
  platform::emulated::EmulatedPc pc;
  platform::Console console(pc);
  console.initialise();
  ansi::TextCanvas canvas(pc, console);
  canvas.setColumns(510);
  ansi::AnsiInterpreter interpreter(canvas);
  for (auto _ : state) {
    canvas.resetHighestRow();
    for (std::size_t at = 0; at < storm.size(); at += 255) interpreter.feedText(std::string_view(storm).substr(at, 255));
    benchmark::DoNotOptimize(pc.textMemory().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(storm.size()));
}
BENCHMARK(BM_ClearStormWide)->Unit(benchmark::kMillisecond);

// The reader on a 255-row file through the emulated DOS and its 128-byte
// text buffer.
void BM_RenderArtFile(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tma-bench-XXXXXX").string();
  const std::filesystem::path folder = mkdtemp(pattern.data());
  std::string file;
  for (int row = 1; row <= 255; ++row) {
    for (int i = 0; i < 20; ++i)
      file += "\x1b[1;3" + std::to_string((row + i) % 8) + ";4" + std::to_string(i % 8) + "m\xdb\xb1";
    file += "\r\n";
  }
  std::ofstream(folder / "TALL.ANS", std::ios::binary) << file;
  platform::emulated::EmulatedPcConfig config;
  config.dos.drives = {{'C', folder}};
  config.dos.startDirectory = folder;
  platform::emulated::EmulatedPc pc(config);
  ansi::ArtRenderer renderer(pc);
  auto& [console, dos, canvas, interpreter, reader] = renderer;
  for (auto _ : state) reader.renderArtFile("TALL.ANS");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RenderArtFile)->Unit(benchmark::kMillisecond);

}  // namespace
