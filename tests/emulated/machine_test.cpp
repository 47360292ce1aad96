// The emulated PC's clock, beam timing, register latching, DAC sampling,
// timer tick, speaker and BIOS video services.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/emulated/vga/crt_timing.h"
#include "platform/emulated/emulated_pc.h"
#include "tests/emulated/machine_helpers.h"

namespace platform::emulated {
namespace {

using namespace testing;

// Steps through frame 0 and the start of frame 1 with status reads 500 ns
// apart (each followed by a read of an idle port, so no read repeats the one
// before) and charts each line: one character per read, the status next to
// what the beam should show.
TEST(BeamTiming, StatusBitsFollowTheBeam) {
  EmulatedPcConfig config;
  config.portCostNs = 250;
  EmulatedPc pc(config);
  std::vector<std::string> actual(449), expected(449);
  const uint64_t end = frameStart(1);
  while (pc.nowNs() < end) {
    const uint64_t t = pc.nowNs();
    const uint64_t line = dotsAt(t) / 900;
    actual[line] += statusChar(pc.inb(kInputStatusPort));
    expected[line] += beamChar(t);
    pc.inb(kIdlePort);
  }
  int failures = 0;
  for (std::size_t line = 0; line < 449 && failures < 5; ++line) {
    if (actual[line] != expected[line]) {
      ++failures;
      ADD_FAILURE() << "line " << line << "\n  status " << actual[line] << "\n  beam   " << expected[line];
    }
  }
  // The shape itself: 720 of 900 dot times displayed on visible lines, all
  // blank below, retrace on two lines.
  const auto count = [](const std::string& s, char c) { return std::count(s.begin(), s.end(), c); };
  EXPECT_NEAR(static_cast<double>(count(actual[10], '.')) / static_cast<double>(actual[10].size()), 0.8, 0.03);
  EXPECT_EQ(count(actual[400], '.'), 0);
  EXPECT_EQ(count(actual[412], 'R'), static_cast<long>(actual[412].size()));
  EXPECT_EQ(count(actual[413], 'R'), static_cast<long>(actual[413].size()));
  EXPECT_EQ(count(actual[411], 'R'), 0);
  EXPECT_EQ(count(actual[414], 'R'), 0);
}

TEST(BeamTiming, HostSeesEveryFrameAfterItsVisibleArea) {
  EmulatedPc pc;
  RecordingHost host;
  pc.setHost(&host);
  pc.waitMilliseconds(1000);
  // 70.087 frames a second.
  ASSERT_EQ(host.frames.size(), 70u);
  EXPECT_NEAR(EmulatedPc::kFramesPerSecond, 70.087, 0.001);
  for (std::size_t i = 0; i < host.frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(host.frames[i].number, i);
    EXPECT_EQ(host.callTimes[i], lineStart(i, 400));
  }
  EXPECT_EQ(pc.frameNumber(), 70u);
}

// The start address is taken at the start of each vertical retrace (line
// 412) for the next frame, the preset row scan when the frame begins: a
// program writes the start address during the display, waits for the
// retrace and writes the preset row scan in it, and the next frame shows
// both.
TEST(Latching, StartAddressAtTheRetracePresetRowScanAtTheFrameStart) {
  EmulatedPc pc;
  RecordingHost host;
  pc.setHost(&host);
  runUntil(pc, lineStart(0, 100));
  writeCrtc(pc, kCrtcStartAddressHigh, 0x12);
  writeCrtc(pc, kCrtcStartAddressLow, 0x34);
  runUntil(pc, lineStart(0, 411));  // just before the retrace: still for frame 1
  writeCrtc(pc, kCrtcStartAddressLow, 0x35);
  runUntil(pc, lineStart(0, 413));  // in the retrace: the address is for frame 2
  writeCrtc(pc, kCrtcStartAddressLow, 0x36);
  writeCrtc(pc, kCrtcPresetRowScan, 0x65);  // byte panning 3, preset row scan 5: frame 1
  runUntil(pc, lineStart(1, 1));
  writeCrtc(pc, kCrtcPresetRowScan, 0x07);  // after frame 1 began: frame 2
  runUntil(pc, lineStart(2, 401));
  ASSERT_EQ(host.frames.size(), 3u);
  EXPECT_EQ(host.frames[0].startAddress, 0);
  EXPECT_EQ(host.frames[0].presetRowScan, 0);
  EXPECT_EQ(host.frames[1].startAddress, 0x1235);
  EXPECT_EQ(host.frames[1].presetRowScan, 5);
  EXPECT_EQ(host.frames[2].startAddress, 0x1236);
  EXPECT_EQ(host.frames[2].presetRowScan, 7);
}

TEST(Latching, ScrollerStyleWritesShowRowAndScanlineOfTheSameCall) {
  EmulatedPc pc;
  RecordingHost host;
  pc.setHost(&host);
  // Start address, wait for the retrace, preset row scan, wait for its end;
  // then at once the next call's start address, still in the blanking.
  const std::vector<int> origins{0, 3, 15, 16, 31, 32, 1200, 3680};
  for (int origin : origins) {
    const int address = origin / 16 * 80;
    writeCrtc(pc, kCrtcStartAddressHigh, static_cast<uint8_t>(address >> 8));
    writeCrtc(pc, kCrtcStartAddressLow, static_cast<uint8_t>(address & 0xFF));
    while ((pc.inb(kInputStatusPort) & kStatusVerticalRetrace) == 0) {
    }
    writeCrtc(pc, kCrtcPresetRowScan, static_cast<uint8_t>(origin % 16));
    while ((pc.inb(kInputStatusPort) & kStatusVerticalRetrace) != 0) {
    }
  }
  runUntil(pc, pc.nowNs() + 20'000'000);
  ASSERT_GE(host.frames.size(), origins.size() + 1);
  for (std::size_t k = 0; k < origins.size(); ++k) {
    SCOPED_TRACE(origins[k]);
    const ScannedFrame& f = host.frames[k + 1];
    EXPECT_EQ(f.startAddress / 80 * 16 + f.presetRowScan, origins[k]);
  }
}

TEST(DacSampling, WriteInHorizontalBlankingShowsFromTheNextLine) {
  EmulatedPc pc;
  RecordingHost host;
  pc.setHost(&host);
  // A raster bar: in the blanking of line 99 set colour 0 to red, in that of
  // line 199 back to black.
  runUntil(pc, lineStart(0, 99) + 26000);
  ASSERT_EQ(pc.inb(kInputStatusPort) & kStatusDisplayDisabled, kStatusDisplayDisabled);
  writeDac(pc, 0, 63, 0, 0);
  runUntil(pc, lineStart(0, 199) + 26000);
  writeDac(pc, 0, 0, 0, 0);
  runUntil(pc, lineStart(0, 401));
  ASSERT_EQ(host.frames.size(), 1u);
  const ScannedFrame& f = host.frames[0];
  const std::array<uint8_t, 3> black{0, 0, 0}, red{63, 0, 0};
  EXPECT_EQ(f.dac0[0], black);
  EXPECT_EQ(f.dac0[99], black);
  EXPECT_EQ(f.dac0[100], red);
  EXPECT_EQ(f.dac0[199], red);
  EXPECT_EQ(f.dac0[200], black);
  EXPECT_EQ(f.palette[0], black);  // the DAC as the frame began
}

TEST(DacSampling, WriteAtTheExactStartOfALineShowsFromTheLineAfter) {
  RecordingHost host;
  EmulatedPcConfig config;
  config.portCostNs = 1;
  EmulatedPc exact(config);
  exact.setHost(&host);
  runUntil(exact, lineStart(0, 50) - 3);
  exact.outb(kDacWriteIndexPort, 0);
  exact.outb(kDacDataPort, 10);
  exact.outb(kDacDataPort, 20);
  ASSERT_EQ(exact.nowNs(), lineStart(0, 50));
  exact.outb(kDacDataPort, 30);
  runUntil(exact, lineStart(0, 401));
  ASSERT_EQ(host.frames.size(), 1u);
  const std::array<uint8_t, 3> black{0, 0, 0}, set{10, 20, 30};
  EXPECT_EQ(host.frames[0].dac0[50], black);
  EXPECT_EQ(host.frames[0].dac0[51], set);
}

TEST(DacSampling, IndexMovesOnAfterEachBlueWrite) {
  EmulatedPc pc;
  pc.outb(kDacWriteIndexPort, 5);
  for (int v = 1; v <= 7; ++v) pc.outb(kDacDataPort, static_cast<uint8_t>(v));
  EXPECT_EQ(pc.dac()[5], (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(pc.dac()[6], (std::array<uint8_t, 3>{4, 5, 6}));
  EXPECT_EQ(pc.dac()[7], (std::array<uint8_t, 3>{42, 42, 42}));  // red alone changes nothing
  pc.outb(kDacDataPort, 0xFF);
  pc.outb(kDacDataPort, 0x40);
  EXPECT_EQ(pc.dac()[7], (std::array<uint8_t, 3>{7, 63, 0}));  // 6 bits kept
}

// Reads status in a loop as a retrace wait does; returns the clock.
uint64_t waitForRetrace(EmulatedPc& pc) {
  while ((pc.inb(kInputStatusPort) & kStatusVerticalRetrace) == 0) {
  }
  while ((pc.inb(kInputStatusPort) & kStatusVerticalRetrace) != 0) {
  }
  return pc.nowNs();
}

// A program that mixes retrace waits, per-line DAC writes, a key press that
// a host delivers and waits for keys, run with and without the skipping of
// unchanged status polls: everything observable must agree.
struct Transcript {
  std::vector<uint64_t> times;
  std::vector<ScannedFrame> frames;
  std::vector<uint16_t> keys;
};

Transcript runPollingProgram(bool skip, uint32_t portCost) {
  EmulatedPcConfig config;
  config.portCostNs = portCost;
  config.skipUnchangedStatusPolls = skip;
  EmulatedPc pc(config);
  RecordingHost host;
  host.onFrame = [](EmulatedPc& p, const ScannedFrame& f) {
    if (f.number == 3) p.typeKey(*keyFromName("Up"));
    if (f.number == 5) p.pressKey(*keyFromName("a"));
  };
  pc.setHost(&host);
  Transcript t;
  for (int frame = 0; frame < 8; ++frame) {
    // A raster loop that tests display enable and then retrace, read after
    // read: two equal reads in a row that are not a wait loop.
    int passes = 0;
    bool retrace = false;
    do {
      writeDac(pc, 0, static_cast<uint8_t>(passes & 63), 0, 0);
      while ((pc.inb(kInputStatusPort) & kStatusDisplayDisabled) == 0) {
      }
      retrace = (pc.inb(kInputStatusPort) & kStatusVerticalRetrace) != 0;
      ++passes;
    } while (!retrace);
    while ((pc.inb(kInputStatusPort) & kStatusVerticalRetrace) != 0) {
      writeDac(pc, 0, 0, static_cast<uint8_t>(passes++ & 63), 0);
    }
    t.times.push_back(static_cast<uint64_t>(passes));
    t.times.push_back(waitForRetrace(pc));
    // Raster: a new colour 0 in the blanking of each of 50 lines.
    for (uint8_t line = 0; line < 50; ++line) {
      while ((pc.inb(kInputStatusPort) & kStatusDisplayDisabled) != 0) {
      }
      while ((pc.inb(kInputStatusPort) & kStatusDisplayDisabled) == 0) {
      }
      writeDac(pc, 0, line, 0, static_cast<uint8_t>(63 - line));
      t.times.push_back(pc.nowNs());
    }
    if (const auto key = pc.biosPeekKey()) t.keys.push_back(pc.biosReadKey());
    t.keys.push_back(pc.inb(kKeyboardDataPort));
  }
  t.times.push_back(pc.nowNs());
  t.frames = host.frames;
  return t;
}

TEST(StatusPollSkipping, GivesExactlyWhatSteppingGives) {
  for (uint32_t cost : {1000u, 333u, 7u}) {
    SCOPED_TRACE(cost);
    const Transcript stepped = runPollingProgram(false, cost);
    const Transcript skipped = runPollingProgram(true, cost);
    EXPECT_EQ(stepped.times, skipped.times);
    EXPECT_EQ(stepped.keys, skipped.keys);
    ASSERT_EQ(stepped.frames.size(), skipped.frames.size());
    for (std::size_t i = 0; i < stepped.frames.size(); ++i) {
      EXPECT_EQ(stepped.frames[i].dac0, skipped.frames[i].dac0) << "frame " << i;
    }
    EXPECT_NE(std::find(stepped.keys.begin(), stepped.keys.end(), 0x4800), stepped.keys.end());
  }
}

// The next change of input status, computed from the beam position, against
// a walk over every dot of two frames (from the end back, carrying the next
// change along).
TEST(BeamTiming, NextStatusChangeIsTheFirstDotWithAnotherStatus) {
  constexpr uint64_t kDots = 2 * crt::kDotsPerFrame;
  uint64_t nextChange = kDots;  // frame 2 starts with a change (status 0 after 1)
  for (uint64_t dot = kDots; dot-- > 0;) {
    if (crt::statusAtDot(dot) != crt::statusAtDot(dot + 1)) nextChange = dot + 1;
    ASSERT_EQ(crt::nextStatusChangeDot(dot), nextChange) << "dot " << dot;
  }
}

TEST(StatusPollSkipping, RetraceWaitEndsWhereTheRetraceEnds) {
  EmulatedPc pc;
  const uint64_t t = waitForRetrace(pc);
  // The first read after the retrace's end (line 414), plus that read's cost.
  EXPECT_GE(t, lineStart(0, 414) + 1000);
  EXPECT_LT(t, lineStart(0, 414) + 2000);
}

TEST(TimerTick, CountsAt18Point2HzAndStandsStillWhileIrq0IsMasked) {
  EmulatedPc pc;
  EXPECT_EQ(pc.biosTickCount(), 0u);
  pc.waitMilliseconds(1000);
  EXPECT_EQ(pc.biosTickCount(), 18u);  // 1193182 / 65536 = 18.2 Hz
  pc.outb(kPicMaskPort, 0x01);
  pc.waitMilliseconds(5000);
  EXPECT_EQ(pc.biosTickCount(), 18u);
  // One request waited in the controller and is taken on unmasking.
  pc.outb(kPicMaskPort, 0x00);
  EXPECT_EQ(pc.biosTickCount(), 19u);
  pc.waitMilliseconds(10000);
  // 16 s in all, 5 of them masked: (16 - 5) s of ticks, plus the held one.
  EXPECT_NEAR(pc.biosTickCount(), 11 * 18.2 + 1, 1.0);
}

TEST(Speaker, SquareWaveAtTheDivisorsFrequency) {
  EmulatedPc pc;
  std::vector<int16_t> samples(48000);
  pc.renderAudio(samples, 48000);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; }));
  EXPECT_FALSE(pc.sounding());

  pc.outb(kSpeakerControlPort, pc.inb(kSpeakerControlPort) | kSpeakerGate);
  EXPECT_FALSE(pc.sounding()) << "the gate alone runs channel 2 without the speaker";
  pc.outb(kSpeakerControlPort, pc.inb(kSpeakerControlPort) | kSpeakerGate | kSpeakerData);
  EXPECT_TRUE(pc.sounding());
  pc.outb(kPitCommandPort, kPitChannel2SquareWave);
  pc.outb(kPitChannel2Port, 596 & 0xFF);  // 2002 Hz
  pc.outb(kPitChannel2Port, 596 >> 8);
  pc.renderAudio(samples, 48000);
  int crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  }
  EXPECT_NEAR(crossings, 2 * 2002, 4);
  const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
  EXPECT_LE(*high, 4096);
  EXPECT_GE(*low, -4096);
  EXPECT_GT(*high, 3000);

  pc.outb(kSpeakerControlPort, pc.inb(kSpeakerControlPort) & ~(kSpeakerGate | kSpeakerData));
  pc.renderAudio(samples, 48000);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; }));
  EXPECT_FALSE(pc.sounding());
}

TEST(Music, WithoutAFactoryTheKitIsSilentAndLoadsNothing) {
  EmulatedPc pc;
  EXPECT_FALSE(pc.music().load("ZELMUK.HSC"));
  pc.music().start();
  pc.music().fade();
  pc.music().stop();
  pc.music().free();
}

// The music made ahead for a real-time output asks the kit for nothing while
// the volume is 0 (a muted output makes no samples) or without a rate.
TEST(Music, NothingIsMadeAheadWhileMuted) {
  struct CountingKit final : SampledMusicKit {
    explicit CountingKit(int& asked) : asked_(asked) {}
    bool load(std::string_view) override { return true; }
    void start() override {}
    void fade() override {}
    void pause() override {}
    void resume() override {}
    void stop() override {}
    void free() override {}
    void render(std::span<int16_t>, uint32_t) override {}
    void skip(std::size_t, uint32_t) override {}
    std::size_t renderAhead(std::size_t, std::size_t most, uint32_t) override {
      ++asked_;
      return most;
    }
    int& asked_;
  };
  int asked = 0;
  EmulatedPcConfig config;
  config.musicKitFactory = [&asked](DosFileReader) {
    return std::make_unique<CountingKit>(asked);
  };
  EmulatedPc pc(std::move(config));
  EXPECT_EQ(pc.renderAudioAhead(100, 200, 48000), 200u);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(pc.renderAudioAhead(100, 200, 0), 0u);
  pc.setVolume(0);
  EXPECT_EQ(pc.renderAudioAhead(100, 200, 48000), 0u);
  EXPECT_EQ(asked, 1);
  pc.setVolume(30);
  EXPECT_EQ(pc.renderAudioAhead(100, 200, 48000), 200u);
  EXPECT_EQ(asked, 2);
}

TEST(ProgramExit, ThrowsTheExitCode) {
  EmulatedPc pc;
  try {
    pc.exitProgram(255);
    FAIL();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 255);
  }
}

uint8_t readCrtc(EmulatedPc& pc, uint8_t index) {
  pc.outb(kCrtcIndexPort, index);
  return pc.inb(kCrtcDataPort);
}

TEST(BiosVideo, SetModeClearsTheScreenAndResetsTheDisplay) {
  EmulatedPc pc;
  auto mem = pc.textMemory();
  ASSERT_EQ(mem.size(), kTextMemoryBytes);
  mem[0] = 'X';
  mem[3999] = 0x1F;
  writeCrtc(pc, kCrtcStartAddressLow, 80);
  writeCrtc(pc, kCrtcPresetRowScan, 7);
  writeDac(pc, 0, 63, 63, 63);
  pc.biosSetCursorShape(0x2000);
  pc.biosSetVideoMode(3);
  EXPECT_EQ(pc.biosGetVideoMode(), 3);
  for (std::size_t i = 0; i < kScreenImageBytes; i += 2) {
    ASSERT_EQ(mem[i], ' ');
    ASSERT_EQ(mem[i + 1], 0x07);
  }
  EXPECT_EQ(readCrtc(pc, kCrtcStartAddressLow), 0);
  EXPECT_EQ(readCrtc(pc, kCrtcPresetRowScan), 0);
  EXPECT_EQ(readCrtc(pc, kCrtcCursorStart) & 0x20, 0);  // cursor shown again
  EXPECT_EQ(pc.dac()[0], (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(pc.dac()[20], (std::array<uint8_t, 3>{0x2A, 0x15, 0x00}));  // brown
  EXPECT_EQ(pc.dac()[63], (std::array<uint8_t, 3>{63, 63, 63}));
  EXPECT_EQ(pc.biosFontRowsMinusOne(), 24);
}

TEST(BiosVideo, CursorShapeAndPositionGoToTheCrtController) {
  EmulatedPc pc;
  pc.biosSetCursorShape(0x2000);
  EXPECT_EQ(readCrtc(pc, kCrtcCursorStart), 0x20);
  pc.biosSetCursorShape(0x0708);
  EXPECT_EQ(readCrtc(pc, kCrtcCursorStart), 0x07);
  EXPECT_EQ(readCrtc(pc, kCrtcCursorEnd), 0x08);
  pc.biosSetCursorPosition(0, 24, 79);
  EXPECT_EQ(pc.biosGetCursorPosition(0), 0x184F);
  EXPECT_EQ(readCrtc(pc, kCrtcCursorLocationHigh) << 8 | readCrtc(pc, kCrtcCursorLocationLow), 24 * 80 + 79);
  pc.biosSetCursorPosition(1, 3, 4);  // another page: the shown cursor stays
  EXPECT_EQ(readCrtc(pc, kCrtcCursorLocationLow), (24 * 80 + 79) & 0xFF);
  EXPECT_EQ(pc.biosGetCursorPosition(1), 0x0304);
}

TEST(BiosVideo, ScrollUpAndReadCharacter) {
  EmulatedPc pc;
  auto mem = pc.textMemory();
  for (int row = 0; row < 25; ++row) {
    mem[static_cast<std::size_t>(row * 160)] = static_cast<uint8_t>('A' + row);
    mem[static_cast<std::size_t>(row * 160 + 1)] = 0x1E;
  }
  pc.biosScrollUp(2, 0x4F, 0, 0, 24, 79);
  EXPECT_EQ(mem[0], 'C');
  EXPECT_EQ(mem[22 * 160], 'Y');
  EXPECT_EQ(mem[23 * 160], ' ');
  EXPECT_EQ(mem[24 * 160 + 159], 0x4F);
  pc.biosSetCursorPosition(0, 1, 0);
  EXPECT_EQ(pc.biosReadCharacterAndAttribute(0), 0x1E00 | 'D');
  // AL = 0 clears the window; the window is clipped to the screen.
  mem[4000] = 'Z';
  pc.biosScrollUp(0, 0x07, 0, 0, 200, 200);
  EXPECT_EQ(mem[0], ' ');
  EXPECT_EQ(mem[1], 0x07);
  EXPECT_EQ(mem[4000], 'Z');  // nothing beyond the 80x25 screen
}

}  // namespace
}  // namespace platform::emulated
