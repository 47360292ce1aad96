// The emulated PC in headless runs: emulated frames a second for the smooth
// scroller and for logoshow's raster line loop, both driven through the
// headless front end as the end-to-end tests drive them. Targets: at least
// 20,000 emulated frames a second for the scroller.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ansi/art_file.h"
#include "ansi/canvas.h"
#include "ansi/interpreter.h"
#include "ansi/renderer.h"
#include "frontend/headless.h"
#include "frontend/options.h"
#include "logoshow/program.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/emulated/emulated_pc.h"
#include "tests/support/temp_folder.h"
#include "viewer/program.h"
#include "viewer/scroller.h"

namespace {

using platform::emulated::EmulatedPc;
using platform::emulated::EmulatedPcConfig;
using platform::emulated::MachineStop;

// A file of 300 lines of colour blocks: the reader stops at 255 rows.
std::string tallArt() {
  std::string file;
  for (int row = 1; row <= 300; ++row) {
    for (int i = 0; i < 20; ++i) {
      file += "\x1b[1;3" + std::to_string((row + i) % 8) + ";4" + std::to_string(i % 8) + "m\xdb\xb1";
    }
    file += " row " + std::to_string(row) + "\r\n";
  }
  return file;
}

// Runs `program` on `pc` under a headless front end until the frame limit or
// the program's end; the frames it showed.
template <typename Program>
uint64_t framesOfHeadlessRun(EmulatedPc& pc, const frontend::HeadlessOptions& options, Program program) {
  frontend::HeadlessHost host(options);
  std::string error;
  host.open(error);
  pc.setHost(&host);
  try {
    program();
  } catch (const MachineStop&) {
  } catch (const platform::ProgramExit&) {
  }
  return host.framesSeen();
}

// Each iteration: TALL.ANS of `folder` drawn into a canvas of `rowLimit`
// rows (untimed), then the scroller alone under the headless front end for
// `frameLimit` frames; frames/s over all iterations.
void runScrollerFrames(benchmark::State& state, const test_support::TempFolder& folder, uint64_t frameLimit,
                       uint16_t rowLimit) {
  frontend::HeadlessOptions options;
  options.maxFrames = frameLimit;
  uint64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EmulatedPcConfig config;
    config.dos.drives = {{'C', folder.path()}};
    config.dos.startDirectory = folder.path();
    EmulatedPc pc(config);
    ansi::ArtRenderer renderer(pc);
    auto& [console, dos, canvas, interpreter, reader] = renderer;
    canvas.setRowLimit(rowLimit);
    reader.renderArtFile("TALL.ANS");
    viewer::SmoothScroller scroller(pc, console, canvas);
    state.ResumeTiming();
    frames += framesOfHeadlessRun(pc, options, [&scroller] { scroller.scrollView(); });
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// The scroller alone over a drawn canvas of 255 rows: the automatic pass
// (230 rows down and back up, one frame a row step) and then steering at
// rest until the frame limit. One iteration is 1000 frames.
void BM_HeadlessScrollerFrames(benchmark::State& state) {
  test_support::TempFolder folder;
  std::ofstream(folder.path() / "TALL.ANS", std::ios::binary) << tallArt();
  runScrollerFrames(state, folder, 1000, ansi::kCanvasRows);
}
BENCHMARK(BM_HeadlessScrollerFrames)->Unit(benchmark::kMillisecond);

// The scroller over the tallest canvas, 65,535 rows in extended memory,
// shown through text memory as a ring: 10,000 frames of the automatic pass,
// a row a frame, each bringing the rows that come into range into the ring.
// Compared with the same frames over a canvas in text memory (range 0).
void BM_HeadlessScrollerFramesThroughTheRing(benchmark::State& state) {
  test_support::TempFolder folder;
  {
    std::ofstream out(folder.path() / "TALL.ANS", std::ios::binary);
    for (int row = 1; row <= 65535; ++row) out << "\x1b[3" << row % 8 << "m row " << row << " \xdb\xdb\xdb\r\n";
  }
  runScrollerFrames(state, folder, 10000, state.range(0) != 0 ? ansi::kMaxExtendedRows : ansi::kMaxCanvasRows);
}
BENCHMARK(BM_HeadlessScrollerFramesThroughTheRing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole viewer, headless, on the same file named on its command line:
// start-up, the music kit's load, drawing, then the scroller until the
// frame limit.
void BM_HeadlessViewerRun(benchmark::State& state) {
  constexpr uint64_t kFrames = 1000;
  test_support::TempFolder folder;
  std::ofstream(folder.path() / "TALL.ANS", std::ios::binary) << tallArt();
  frontend::HeadlessOptions options;
  options.maxFrames = kFrames;
  uint64_t frames = 0;
  for (auto _ : state) {
    EmulatedPcConfig config;
    config.dos.drives = {{'C', folder.path()}};
    config.dos.startDirectory = folder.path();
    config.commandTail = " TALL.ANS";
    EmulatedPc pc(config);
    platform::QuietHost host;
    frames += framesOfHeadlessRun(pc, options, [&pc, &host] { viewer::runViewer(pc, host); });
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessViewerRun)->Unit(benchmark::kMillisecond);

// logoshow whole, headless: the logo, then the raster line loop (a DAC write
// and a status poll on every scan line) for 1000 frames.
void BM_HeadlessLogoshowFrames(benchmark::State& state) {
  constexpr uint64_t kFrames = 1000;
  frontend::HeadlessOptions options;
  options.maxFrames = kFrames;
  uint64_t frames = 0;
  for (auto _ : state) {
    EmulatedPc pc;
    frames += framesOfHeadlessRun(pc, options, [&pc] { logoshow::runLogoshow(pc); });
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessLogoshowFrames)->Unit(benchmark::kMillisecond);

}  // namespace
