#include "logoshow/raster_bars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <numbers>
#include <set>
#include <string>

#include "logoshow/ramp_table.h"
#include "platform/emulated/vga/crt_timing.h"
#include "platform/emulated/emulated_pc.h"
#include "tests/logoshow/port_log_pc.h"

namespace {

using logoshow::barStep;
using logoshow::RampTable;
using logoshow::RasterBars;
using platform::emulated::EmulatedPc;
using platform::emulated::keyFromName;
namespace crt = platform::emulated::crt;

TEST(DegToRad, MultipliesByPiBeforeDividing) {
  EXPECT_DOUBLE_EQ(logoshow::degToRad(180), std::numbers::pi);
  EXPECT_DOUBLE_EQ(logoshow::degToRad(-32768), -32768 * std::numbers::pi / 180);
}

TEST(BarStep, FollowsFifteenTimesTheSineOfTheFrameCount) {
  struct Case {
    int16_t frameCount;
    int16_t expected;
  };
  const Case cases[] = {
      {1, 0},
      {2, 1},
      {3, 1},
      {45, 11},
      {90, 15},
      {180, 0},
      {270, -15},
      {360, 0},
      {32767, 2},
      {-32768, -2},
      {-90, -15},
      // The four frame counts where 15 x sin is exactly a half, as the
      // original's 6-byte arithmetic rounded them, in any period.
      {30, 7},
      {150, 8},
      {210, -8},
      {330, -8},
      {390, 7},
      {-330, 7},
      {-30, -8},
      {32550, 8},  // 32550 = 90 x 360 + 150
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("frame count " + std::to_string(c.frameCount));
    EXPECT_EQ(barStep(c.frameCount), c.expected);
  }
}

TEST(BarStep, AgreesWithExactRoundingAtEveryOtherFrameCount) {
  for (int n = -32768; n <= 32767; ++n) {
    int residue = n % 360;
    if (residue < 0) residue += 360;
    if (residue == 30 || residue == 150 || residue == 210 || residue == 330) continue;
    // Reduced to a small angle first, in long double: the reference the
    // double computation must match.
    const long double exact =
        15.0L * std::sin(static_cast<long double>(residue) * std::numbers::pi_v<long double> / 180.0L);
    const auto expected = static_cast<int16_t>(std::lround(exact));
    ASSERT_EQ(barStep(static_cast<int16_t>(n)), expected) << "frame count " << n;
    ASSERT_LE(std::abs(expected), 15);
  }
}

// The bars on a fresh emulated PC, with port 60h scripted one byte a frame.
platform::emulated::EmulatedPcConfig machineConfig(bool skipPolls) {
  platform::emulated::EmulatedPcConfig config;
  config.skipUnchangedStatusPolls = skipPolls;
  return config;
}

struct ShowRig {
  EmulatedPc pc;
  logoshow_test::PortLogPc port{pc};
  RampTable table;
  RasterBars bars{port, table};

  explicit ShowRig(bool skipPolls = true) : pc(machineConfig(skipPolls)) { table.buildRampTable(); }

  void run(std::initializer_list<uint8_t> keyboardBytes) {
    port.keyboardScript.assign(keyboardBytes);
    bars.runRasterBars();
  }
  int frames() const { return port.keyboardReads; }
};

TEST(RasterBars, EndsOnTheFirstKeyPressCodeOnly) {
  struct Case {
    std::string name;
    std::initializer_list<uint8_t> bytes;
    int expectedFrames;
  };
  const Case cases[] = {
      {"press of Space", {0x39}, 1},
      {"Shift alone", {0x2A}, 1},
      {"release of Space, then a press", {0xB9, 0x39}, 2},
      {"extended prefix, then Up", {0xE0, 0x48}, 2},
      {"80h is not a press, 7Fh is", {0x80, 0x7F}, 2},
      {"several releases", {0x9C, 0xB9, 0xAA, 0xE0, 0xC8, 0x01}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowRig rig;
    rig.run(c.bytes);
    EXPECT_EQ(rig.frames(), c.expectedFrames);
    EXPECT_EQ(rig.bars.barFrameCount, c.expectedFrames);
    EXPECT_TRUE(rig.port.keyboardScript.empty());
  }
}

TEST(RasterBars, PhaseMovesByTheStepAndSnapsAtBothEnds) {
  struct Case {
    std::string name;
    int16_t frameCount;  // before the frame
    int16_t phase;
    int16_t expectedFrameCount;
    int16_t expectedPhase;
  };
  const Case cases[] = {
      {"frame 42 steps 10: 1995 snaps to 0", 41, 1995, 42, 0},
      {"frame 200 steps -5: 3 snaps to 2000", 199, 3, 200, 2000},
      {"frame 180 steps 0: 2000 stays", 179, 2000, 180, 2000},
      {"frame 90 steps 15 inside the table", 89, 1000, 90, 1015},
      {"frame 32767 steps 2", 32766, 100, 32767, 102},
      {"the count wraps to -32768, which steps -2", 32767, 100, -32768, 98},
      {"frame -32767 steps -2 from 1", -32768, 1, -32767, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowRig rig;
    rig.bars.barFrameCount = c.frameCount;
    rig.bars.barPhase = c.phase;
    rig.run({0x39});
    EXPECT_EQ(rig.bars.barFrameCount, c.expectedFrameCount);
    EXPECT_EQ(rig.bars.barPhase, c.expectedPhase);
  }
}

TEST(RasterBars, LineIndexRunsFromThePhaseAndWrapsAfter2000) {
  struct Case {
    int16_t phase;
    std::size_t firstRedWrite;  // the write of entry 1, (1, 0, 0)
  };
  // From 0: entry 0 is black and the red ramp follows. From 1990: entries
  // 1990-2000 and 0 are black, then entry 1. From 2000: entry 2000, 0, 1.
  const Case cases[] = {{0, 1}, {1990, 12}, {2000, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("phase " + std::to_string(c.phase));
    ShowRig rig;
    rig.bars.barPhase = c.phase;
    rig.run({0x39});
    const auto lines = rig.port.lines();
    ASSERT_GT(lines.size(), c.firstRedWrite + 3);
    for (std::size_t i = 0; i < c.firstRedWrite; ++i) EXPECT_EQ(lines[i], "dac 0=00,00,00") << i;
    EXPECT_EQ(lines[c.firstRedWrite], "dac 0=01,00,00");
    EXPECT_EQ(lines[c.firstRedWrite + 1], "dac 0=02,00,00");
  }
}

TEST(RasterBars, EndSetsColourZeroBlackAndUnmasksEveryInterrupt) {
  ShowRig rig;
  rig.bars.barPhase = 60;  // a bright red on the last line written
  rig.run({0xB9, 0x39});
  const auto lines = rig.port.lines();
  ASSERT_GE(lines.size(), 3U);
  EXPECT_NE(lines[lines.size() - 3], "dac 0=00,00,00");
  EXPECT_EQ(lines[lines.size() - 2], "dac 0=00,00,00");
  EXPECT_EQ(lines.back(), "pic mask<-00");
  EXPECT_EQ(rig.pc.dac()[0], (std::array<uint8_t, 3>{0, 0, 0}));
}

// Where the entries of a real run fall on the beam: the figures that decide
// whether the bars look like bars.
// A show of 40 frames ended by Space, with the colour of every line seen.
struct WatchedShow {
  struct Watcher final : platform::emulated::Host {
    uint64_t seen = 0;
    std::vector<decltype(platform::emulated::ScannedFrame::dac0)> dac0;
    void frameScannedOut(EmulatedPc& pc, const platform::emulated::ScannedFrame& frame) override {
      dac0.push_back(frame.dac0);
      if (++seen == 40) pc.typeKey(*keyFromName("Space"));
      if (seen > 400) throw platform::emulated::MachineStop{3, "the show did not end"};
    }
  } watcher;
  ShowRig rig;

  explicit WatchedShow(bool skipPolls) : rig(skipPolls) {
    rig.pc.setHost(&watcher);
    rig.pc.releaseKey(*keyFromName("Enter"));  // the key that started the program
    rig.bars.runRasterBars();
  }
};

// The machine may move its clock over a run of identical status reads; the
// show must come out exactly as with every read stepped: same colours at the
// same machine times, same frames.
TEST(RasterBars, SkippingUnchangedStatusReadsChangesNothing) {
  const WatchedShow stepped(false);
  const WatchedShow skipped(true);
  ASSERT_EQ(stepped.watcher.seen, skipped.watcher.seen);
  EXPECT_EQ(stepped.rig.bars.barFrameCount, skipped.rig.bars.barFrameCount);
  ASSERT_EQ(stepped.rig.port.log.size(), skipped.rig.port.log.size());
  for (std::size_t i = 0; i < stepped.rig.port.log.size(); ++i) {
    ASSERT_EQ(stepped.rig.port.log[i].text, skipped.rig.port.log[i].text) << "line " << i;
    ASSERT_EQ(stepped.rig.port.log[i].timeNs, skipped.rig.port.log[i].timeNs) << "line " << i;
  }
  EXPECT_EQ(stepped.watcher.dac0, skipped.watcher.dac0);
}

TEST(RasterBars, TimingOnTheEmulatedPcGivesBarsAndSeveralFramesPerRetrace) {
  const WatchedShow show(false);
  const auto& rig = show.rig;
  const auto& watcher = show.watcher;

  // Entries written per scan line, split by where the beam was.
  std::map<uint64_t, int> perVisibleLine;  // (frame, line) -> entries
  std::map<uint64_t, int> inBlankingByFrame;
  for (const auto& line : rig.port.log) {
    if (line.text.rfind("dac 0=", 0) != 0) continue;
    const uint64_t dot = crt::dotAt(line.timeNs);
    const uint64_t frame = dot / crt::kDotsPerFrame;
    const uint64_t beamLine = dot % crt::kDotsPerFrame / crt::kDotsPerLine;
    if (frame < 2 || frame + 2 > watcher.seen) continue;  // whole frames in the show only
    if (beamLine < crt::kVisibleLines) {
      ++perVisibleLine[frame * 1000 + beamLine];
    } else {
      ++inBlankingByFrame[frame];
    }
  }
  ASSERT_FALSE(perVisibleLine.empty());
  int most = 0;
  long total = 0;
  for (const auto& [key, count] : perVisibleLine) {
    most = std::max(most, count);
    total += count;
  }
  const double meanPerLine = static_cast<double>(total) / static_cast<double>(perVisibleLine.size());
  long blanking = 0;
  for (const auto& [frame, count] : inBlankingByFrame) blanking += count;
  const double blankingPerFrame = static_cast<double>(blanking) / static_cast<double>(inBlankingByFrame.size());
  const double framesPerRetrace = static_cast<double>(rig.bars.barFrameCount) / static_cast<double>(watcher.seen);
  std::printf(
      "entries per visible line: mean %.2f, most %d; entries in vertical blanking per frame: %.1f; "
      "show frames per display frame: %.2f\n",
      meanPerLine, most, blankingPerFrame, framesPerRetrace);
  RecordProperty("entriesPerVisibleLine", std::to_string(meanPerLine));
  RecordProperty("entriesInBlanking", std::to_string(blankingPerFrame));
  RecordProperty("framesPerRetrace", std::to_string(framesPerRetrace));

  // Every visible line gets a colour of its own, and a few at most.
  EXPECT_EQ(perVisibleLine.size() % crt::kVisibleLines, 0U);
  EXPECT_GE(meanPerLine, 1.0);
  EXPECT_LE(most, 4);
  EXPECT_GT(blankingPerFrame, 100.0);
  EXPECT_GT(framesPerRetrace, 1.5);

  // What the monitor showed: colour 0 changes down the screen while a ramp
  // passes (the phase also spends frames in the black stretch), and the
  // bands stand somewhere else from one frame to the next.
  int framesWithBands = 0;
  std::set<decltype(platform::emulated::ScannedFrame::dac0)> distinct;
  for (const auto& lines : watcher.dac0) {
    int changes = 0;
    for (std::size_t y = 1; y < lines.size(); ++y) changes += lines[y] != lines[y - 1] ? 1 : 0;
    if (changes > 100) {
      ++framesWithBands;
      distinct.insert(lines);
    }
  }
  EXPECT_GT(framesWithBands, 10);
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(framesWithBands));
}

}  // namespace
