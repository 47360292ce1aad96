/*
 * Runs small programs, written as lambdas, on an emulated PC with the headless runner as its host,
 * and checks the keys they get, how they are stopped and the files left behind. A test fills in
 * the options first and then calls run(), which builds a new machine and host and turns the
 * exception that ends the program into an exit code. The stop message, the result of finishing and
 * the frame count stay in the fixture for the checks that follow. Most programs here loop for
 * ever, so a scripted key or the runner has to end them.
 */
#include "frontend/headless.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "frontend/picture/png.h"
#include "platform/emulated/emulated_pc.h"
#include "tests/support/temp_folder.h"

namespace frontend {
namespace {

namespace fs = std::filesystem;
using platform::emulated::EmulatedPc;
using platform::emulated::MachineStop;

// A file that cannot be opened gives an empty vector and no error, so callers find a missing
// output by its size or contents.
std::vector<uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> readLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Waits for the next vertical retrace, as a program paced by the beam does.
void waitForRetrace(platform::Pc& pc) {
  // Lets a retrace already in progress pass first. Without this loop, a second call within the
  // same retrace would return at once, and the program would do two steps in one frame.
  while ((pc.inb(platform::kInputStatusPort) & platform::kStatusVerticalRetrace) != 0) {
  }
  while ((pc.inb(platform::kInputStatusPort) & platform::kStatusVerticalRetrace) == 0) {
  }
}

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test_support::makeTempFolder("headless_test"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Replaces the script of an earlier call. A script that does not parse makes std::get throw,
  // which fails the test.
  void keys(std::string_view script) { options_.keys = std::get<std::vector<ScriptedKey>>(parseKeyScript(script)); }

  // Runs `program` on a fresh machine with the options; the exit code as
  // the runner makes it.
  int run(const std::function<void(EmulatedPc&)>& program) {
    EmulatedPc pc;
    HeadlessHost host(options_);
    std::string error;
    EXPECT_TRUE(host.open(error)) << error;
    pc.setHost(&host);
    int code = 0;
    // exitProgram() and the runner's stop both arrive as exceptions and unwind the program's
    // endless loop; a program that simply returns counts as exit code 0.
    try {
      program(pc);
    } catch (const platform::ProgramExit& exit) {
      code = exit.code;
    } catch (const MachineStop& stop) {
      stopMessage_ = stop.message;
      code = stop.exitCode;
    }
    // Finishing comes after the program has ended, whichever way it did, and its result tells
    // whether the requested outputs were all made. The host is gone when run() returns, so its
    // figures are copied out here.
    finishedCleanly_ = host.finish();
    framesSeen_ = host.framesSeen();
    return code;
  }

  HeadlessOptions options_;
  fs::path dir_;
  std::string stopMessage_;
  bool finishedCleanly_ = false;
  uint64_t framesSeen_ = 0;
};

TEST_F(HeadlessTest, ScriptedKeysArriveAtTheirFrames) {
  // "@5" sets an absolute frame and "+15" counts on from there, so Up is due at frame 20; Esc has
  // no time of its own and follows it.
  keys("@5 a +15 Up Esc");
  struct Read {
    uint16_t key;
    uint64_t frame;
  };
  std::vector<Read> reads;
  const int code = run([&](EmulatedPc& pc) {
    for (;;) {
      const uint16_t key = pc.biosReadKey();
      reads.push_back({key, pc.frameNumber()});
      if (key == 0x011B) pc.exitProgram(7);
    }
  });
  EXPECT_EQ(code, 7);
  ASSERT_EQ(reads.size(), 3u);
  // A key is the scan code in the high byte and the ASCII code in the low one: 1E and 61 for "a",
  // 48 and 00 for Up, which has no character.
  EXPECT_EQ(reads[0].key, 0x1E61);
  EXPECT_GE(reads[0].frame, 5u);
  EXPECT_LT(reads[0].frame, 8u);
  EXPECT_EQ(reads[1].key, 0x4800);
  EXPECT_GE(reads[1].frame, 20u);
  EXPECT_EQ(reads[2].key, 0x011B);
  EXPECT_GE(reads[2].frame, reads[1].frame);
}

TEST_F(HeadlessTest, WaitingForAKeyTheScriptDoesNotHoldStops) {
  struct Case {
    const char* name;
    std::string_view script;
    int keysRead;
  };
  // The last case guards against stopping too early: with four keys due in one frame, the script
  // is used up at once, yet the program must still be able to read all four.
  const Case cases[] = {
      {"no script", "", 0},
      {"script used up", "@3 x", 1},
      {"several keys in one frame all arrive first", "@2 a b c d", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys(c.script);
    int keysRead = 0;
    const int code = run([&](EmulatedPc& pc) {
      for (;;) {
        pc.biosReadKey();
        // Reached only when the read returns, so the read that gets stopped is not counted.
        ++keysRead;
      }
    });
    EXPECT_EQ(code, kStoppedExitCode);
    EXPECT_EQ(keysRead, c.keysRead);
    EXPECT_NE(stopMessage_.find("waits for a key"), std::string::npos) << stopMessage_;
    EXPECT_LT(framesSeen_, 100u);  // long before the frame limit
  }
}

TEST_F(HeadlessTest, FrameLimitStopsAndTheLogAndWavAreComplete) {
  options_.maxFrames = 30;
  options_.frameLog = dir_ / "frames.log";
  options_.wav = dir_ / "audio.wav";
  const int code = run([](EmulatedPc& pc) {
    // Each frame: a new start address and DAC colour 0, set in retrace.
    for (uint16_t n = 1;; ++n) {
      waitForRetrace(pc);
      // A word written to the index port selects the register with its low byte and sets it with
      // its high byte.
      pc.outw(platform::kCrtcIndexPort, static_cast<uint16_t>(platform::kCrtcStartAddressLow | (n & 0xFF) << 8));
      pc.outw(platform::kCrtcIndexPort, static_cast<uint16_t>(platform::kCrtcPresetRowScan | (n % 16) << 8));
      // After the index, the DAC takes red, green and blue in turn, each from 0 to 63.
      pc.outb(platform::kDacWriteIndexPort, 0);
      pc.outb(platform::kDacDataPort, static_cast<uint8_t>(n % 64));
      pc.outb(platform::kDacDataPort, 0);
      pc.outb(platform::kDacDataPort, 63);
    }
  });
  EXPECT_EQ(code, kStoppedExitCode);
  EXPECT_TRUE(finishedCleanly_);
  EXPECT_NE(stopMessage_.find("frame limit"), std::string::npos) << stopMessage_;

  const std::vector<std::string> lines = readLines(*options_.frameLog);
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[0].substr(0, 2), "0 ");
  // Each frame shows the values of one more retrace than the frame before
  // (when exactly a register is latched is the machine's business).
  std::vector<std::array<uint64_t, 6>> rows;
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::array<uint64_t, 6> row{};
    for (uint64_t& field : row) ASSERT_TRUE(fields >> field) << line;
    rows.push_back(row);
  }
  // Each row is compared with the one before it, not with a fixed value, so the frame in which a
  // register takes effect does not matter. The first rows are skipped, as the program's values may
  // not show yet. In 30 frames only the row scan wraps, from 15 to 0.
  for (std::size_t i = 4; i < rows.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(rows[i][0], i);
    EXPECT_EQ(rows[i][1], (rows[i - 1][1] + 1) % 256);  // start address
    EXPECT_EQ(rows[i][2], (rows[i - 1][2] + 1) % 16);   // preset row scan
    EXPECT_EQ(rows[i][3], (rows[i - 1][3] + 1) % 64);   // DAC 0 red
    EXPECT_EQ(rows[i][4], 0u);
    EXPECT_EQ(rows[i][5], 63u);
  }

  // The audio of exactly 30 frames of machine time.
  const std::vector<uint8_t> wav = readBytes(*options_.wav);
  AudioClock clock;
  std::size_t samples = 0;
  // The clock is asked once for each frame, so that any rounding adds up over the frames as it
  // does in the recording.
  for (int i = 0; i < 30; ++i) samples += clock.nextFrameSamples();
  // A 44-byte WAV header, then two bytes for each sample.
  ASSERT_EQ(wav.size(), 44 + 2 * samples);
  const auto header = wavHeader(samples, kAudioSampleRate);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), wav.begin()));
}

TEST_F(HeadlessTest, ShotsAndDumpsAtTheirFrames) {
  options_.maxFrames = 6;
  options_.shots = {{2, dir_ / "two.png"}, {4, dir_ / "four.png"}};
  options_.dumps = {{2, dir_ / "two.bin"}};
  std::vector<uint8_t> memoryAtTwo;
  run([&](EmulatedPc& pc) {
    auto memory = pc.textMemory();
    std::fill(memory.begin(), memory.end(), uint8_t{0});
    memory[0] = ' ';
    memory[1] = 0x4F;       // white on red
    memory[100000] = 0x5A;  // beyond the processor's window, still dumped
    while (pc.frameNumber() < 3) waitForRetrace(pc);
    // Taken once frame 3 is reached but before the colour changes, so it still equals the memory
    // as it was at frame 2.
    memoryAtTwo.assign(memory.begin(), memory.end());
    memory[1] = 0x1F;  // white on blue from frame 3 on
    for (;;) waitForRetrace(pc);
  });
  EXPECT_TRUE(finishedCleanly_);
  EXPECT_EQ(readBytes(dir_ / "two.bin"), memoryAtTwo);
  const auto two = platform::emulated::readPng(dir_ / "two.png");
  const auto four = platform::emulated::readPng(dir_ / "four.png");
  ASSERT_TRUE(two && four);
  // The cell holds a blank, so its corner pixel shows the background, the high digit of the
  // attribute: 4 is red in frame 2, 1 is blue in frame 4.
  EXPECT_EQ(two->pixels[0], 0xAA0000u);
  EXPECT_EQ(four->pixels[0], 0x0000AAu);
}

TEST_F(HeadlessTest, ShotOfAFrameNeverReachedIsReported) {
  options_.maxFrames = 3;
  options_.shots = {{10, dir_ / "late.png"}};
  run([](EmulatedPc& pc) {
    for (;;) waitForRetrace(pc);
  });
  EXPECT_FALSE(finishedCleanly_);
  // No empty file may be left behind for a shot that was not taken.
  EXPECT_FALSE(fs::exists(dir_ / "late.png"));
}

TEST_F(HeadlessTest, OutputThatCannotBeCreatedFailsToOpen) {
  options_.frameLog = dir_ / "missing-folder" / "frames.log";
  // Uses the host directly because run() expects open() to succeed. The failure has to show before
  // any program starts.
  HeadlessHost host(options_);
  std::string error;
  EXPECT_FALSE(host.open(error));
  EXPECT_NE(error.find("frames.log"), std::string::npos);
}

}  // namespace
}  // namespace frontend
