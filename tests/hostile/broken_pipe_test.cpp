// An output whose reader goes away (`--wav=- | head -c N`) while SIGPIPE is
// ignored, as some shells and services leave it: the first write that
// fails ends the run, which exits 4 naming the output, rather than running
// the rest of the key script for nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/hostile/viewer_run.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hostile::describe;
using hostile::linesWith;
using hostile::readText;
using hostile::RunSettings;
using hostile::runViewer;
using hostile::ViewerRun;

TEST(BrokenPipeTest, AReaderThatGoesAwayEndsTheRunAtTheFailedWrite) {
  test_support::TempFolder root;
  const fs::path art = root.path() / "art";
  fs::create_directory(art);
  std::ofstream(art / "ART.ANS") << "\x1b[1;33mART\r\n";
  const fs::path frames = root.path() / "frames";
  RunSettings settings;
  settings.closeStandardOutputAfter = 1;
  settings.ignoreBrokenPipe = true;
  // The script lasts 20,000 frames (nearly five minutes of machine time);
  // the frame log says how far the run went.
  const ViewerRun run = runViewer(art,
                                  {"--frontend=headless", "--keys=@20000 Esc", "--max-frames=30000", "--wav=-",
                                   "--frame-log=" + frames.string(), "--", "ART.ANS"},
                                  settings);
  EXPECT_FALSE(run.blocked) << describe(run);
  EXPECT_EQ(run.exitCode, 4) << describe(run);
  EXPECT_EQ(linesWith(run.err, "--wav=-: cannot write: Broken pipe"), 1) << run.err;
  // A second of audio fills the output's buffer; the run ends within a few
  // of those, far from the script's end.
  const std::string log = readText(frames);
  EXPECT_GT(log.size(), 0u);
  EXPECT_LT(linesWith(log, ""), 2000) << "the run went on after the write failed";
}

}  // namespace
