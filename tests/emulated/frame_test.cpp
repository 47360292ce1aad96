// What the machine hands the host for each frame from the devices: the
// attribute controller, sequencer and CRT controller registers taken at the
// frame's first line, DAC entry 0 on the border lines, and the beam's rate
// following the dot clock.
#include <gtest/gtest.h>

#include "platform/emulated/emulated_pc.h"
#include "tests/emulated/machine_helpers.h"

namespace platform::emulated {
namespace {

using namespace testing;

void writeAttribute(EmulatedPc& pc, uint8_t index, uint8_t value) {
  pc.inb(kInputStatusPort);  // the flip-flop to the index
  pc.outb(kAttributePort, static_cast<uint8_t>(kAttributePaletteSourceBit | index));
  pc.outb(kAttributePort, value);
}

TEST(FrameRegisters, PowerOnFrameIsMode3) {
  EmulatedPc pc;
  RecordingHost host;
  pc.setHost(&host);
  runUntil(pc, lineStart(0, 401));
  ASSERT_EQ(host.frames.size(), 1u);
  const ScannedFrame defaults;
  const ScannedFrame& f = host.frames[0];
  EXPECT_EQ(f.paletteRegisters, defaults.paletteRegisters);
  EXPECT_EQ(f.attributeModeControl, defaults.attributeModeControl);
  EXPECT_EQ(f.overscanColour, defaults.overscanColour);
  EXPECT_EQ(f.colourPlaneEnable, defaults.colourPlaneEnable);
  EXPECT_EQ(f.horizontalPanning, defaults.horizontalPanning);
  EXPECT_EQ(f.colourSelect, defaults.colourSelect);
  EXPECT_EQ(f.nineDotCharacters, defaults.nineDotCharacters);
  EXPECT_EQ(f.rowOffset, defaults.rowOffset);
  EXPECT_EQ(f.maxScanLine, defaults.maxScanLine);
}

// Written during frame 0's display, the registers show from frame 1 on;
// written after frame 1's first line began, from frame 2.
TEST(FrameRegisters, TakenAtTheFramesFirstLine) {
  EmulatedPc pc;
  RecordingHost host;
  pc.setHost(&host);
  runUntil(pc, lineStart(0, 100));
  writeAttribute(pc, kAttributeModeControl, 0x04);
  writeAttribute(pc, kAttributeOverscanColour, 0x01);
  writeAttribute(pc, 0x03, 0x3F);
  writeCrtc(pc, kCrtcOffset, 80);
  runUntil(pc, lineStart(1, 1));
  writeAttribute(pc, kAttributeHorizontalPanning, 0x00);
  pc.outb(kSequencerIndexPort, kSequencerClockingMode);
  pc.outb(kSequencerDataPort, kSequencerEightDotBit);
  pc.outb(kMiscOutputWritePort, 0x63);  // 25.175 MHz with the 8-dot characters
  runUntil(pc, lineStart(2, 401));
  ASSERT_GE(host.frames.size(), 3u);
  EXPECT_EQ(host.frames[0].attributeModeControl, 0x0C);
  EXPECT_EQ(host.frames[1].attributeModeControl, 0x04);
  EXPECT_EQ(host.frames[1].overscanColour, 0x01);
  EXPECT_EQ(host.frames[1].paletteRegisters[3], 0x3F);
  EXPECT_EQ(host.frames[1].rowOffset, 80);
  EXPECT_EQ(host.frames[1].horizontalPanning, 0x08);
  EXPECT_TRUE(host.frames[1].nineDotCharacters);
  EXPECT_EQ(host.frames[2].horizontalPanning, 0x00);
  EXPECT_FALSE(host.frames[2].nineDotCharacters);
}

TEST(FrameRegisters, BlinkEnableThroughTheBios) {
  EmulatedPc pc;
  RecordingHost host;
  pc.setHost(&host);
  pc.biosSetBlinkEnable(0);
  runUntil(pc, lineStart(1, 401));
  pc.biosSetBlinkEnable(1);
  runUntil(pc, lineStart(2, 401));
  ASSERT_EQ(host.frames.size(), 3u);
  // Frame 0 took its registers at time 0, before the call.
  EXPECT_NE(host.frames[0].attributeModeControl & kAttributeBlinkEnableBit, 0);
  EXPECT_EQ(host.frames[1].attributeModeControl & kAttributeBlinkEnableBit, 0);
  EXPECT_NE(host.frames[2].attributeModeControl & kAttributeBlinkEnableBit, 0);
}

TEST(AttributePorts, StatusReadResetsTheFlipFlopAndRegistersReadBack) {
  EmulatedPc pc;
  pc.outb(kAttributePort, 0x20 | kAttributeColourSelect);  // flip-flop now at data
  writeAttribute(pc, kAttributeOverscanColour, 0x2A);      // the 3DAh read puts it back
  pc.outb(kAttributePort, 0x20 | kAttributeOverscanColour);
  EXPECT_EQ(pc.inb(kAttributePort), 0x20 | kAttributeOverscanColour);
  EXPECT_EQ(pc.inb(kAttributeDataReadPort), 0x2A);
  pc.outb(kAttributePort, 0x2B);  // data
  EXPECT_EQ(pc.inb(kAttributeDataReadPort), 0x2B);
  EXPECT_EQ(pc.inb(kMiscOutputReadPort), 0x67);
}

// A raster bar through the border: DAC entry 0 written in the blanking of
// line 445 of the period before frame 1 shows on its top border from line
// 446; one written during line 399 shows on all bottom border lines.
TEST(BorderDac, EntryZeroOnTheBorderLines) {
  EmulatedPc pc;
  RecordingHost host;
  pc.setHost(&host);
  const std::array<uint8_t, 3> black{0, 0, 0}, red{63, 0, 0}, blue{0, 0, 63};
  runUntil(pc, lineStart(0, 445) + 26000);
  writeDac(pc, 0, 63, 0, 0);
  runUntil(pc, lineStart(1, 399) + 26000);
  writeDac(pc, 0, 0, 0, 63);
  runUntil(pc, lineStart(1, 401));
  ASSERT_EQ(host.frames.size(), 2u);
  for (std::size_t i = 0; i < ScannedFrame::kBorderLinesAbove; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(host.frames[0].dac0Above[i], black);
    EXPECT_EQ(host.frames[1].dac0Above[i], 441 + i <= 445 ? black : red);
  }
  EXPECT_EQ(host.frames[1].dac0[0], red);
  EXPECT_EQ(host.frames[1].dac0[399], red);
  for (const auto& entry : host.frames[0].dac0Below) EXPECT_EQ(entry, black);
  for (const auto& entry : host.frames[1].dac0Below) EXPECT_EQ(entry, blue);
}

// The frame period for each pairing of dot clock and character width, from
// the host's calls: the BIOS's two pairings both give 70.086 Hz; 8-dot
// characters at 28.322 MHz run faster. A mode set returns to the default.
TEST(BeamRate, FramePeriodFollowsTheClockChoice) {
  struct Case {
    const char* name;
    uint8_t misc;
    uint8_t clocking;
    double hz;
  };
  const Case cases[] = {
      {"9 dots at 28.322 MHz", 0x67, 0x00, 28.322e6 / 900 / 449},
      {"8 dots at 25.175 MHz", 0x63, 0x01, 25.175e6 / 800 / 449},
      {"8 dots at 28.322 MHz", 0x67, 0x01, 28.322e6 / 800 / 449},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedPc pc;
    RecordingHost host;
    pc.setHost(&host);
    pc.outb(kMiscOutputWritePort, c.misc);
    pc.outb(kSequencerIndexPort, kSequencerClockingMode);
    pc.outb(kSequencerDataPort, c.clocking);
    pc.waitMilliseconds(200);
    ASSERT_GE(host.callTimes.size(), 12u);
    const double period = static_cast<double>(host.callTimes[11] - host.callTimes[1]) / 10.0;
    EXPECT_NEAR(1e9 / period, c.hz, 0.001);
  }
  EmulatedPc pc;
  pc.outb(kMiscOutputWritePort, 0x63);
  pc.biosSetVideoMode(3);
  RecordingHost host;
  pc.setHost(&host);
  pc.waitMilliseconds(100);
  ASSERT_GE(host.callTimes.size(), 2u);
  EXPECT_EQ(host.callTimes[1] - host.callTimes[0], lineStart(1, 400) - lineStart(0, 400));
}

}  // namespace
}  // namespace platform::emulated
