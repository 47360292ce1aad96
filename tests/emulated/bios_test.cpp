// The video BIOS over the devices: the cursor emulation, blink enable, the
// mode set's reset of every video device.
#include <gtest/gtest.h>

#include <vector>

#include "platform/emulated/pc/bios.h"
#include "platform/pc.h"

namespace platform::emulated {
namespace {

// Wires a VideoBios to emulated devices and a text memory, so that a test calls the BIOS and reads
// the result back from the devices themselves. Tests of a reset first push the devices away from
// the mode 3 state, since a value that already matched would prove nothing.
struct VideoRig {
  CrtController crtc;
  AttributeController attribute;
  Sequencer sequencer;
  MiscOutputRegister misc;
  VideoDac dac;
  std::vector<uint8_t> memory = std::vector<uint8_t>(kTextMemoryBytes);
  CharacterGenerator glyphs;
  // Declared last: members are initialised in declaration order, and the BIOS is handed the
  // devices above.
  VideoBios bios{{crtc, attribute, sequencer, misc, dac, memory, glyphs}};
  VideoRig() { bios.setMode(3); }
};

TEST(VideoBios, CursorShapeEmulation) {
  struct Case {
    const char* name;
    uint16_t cx;
    uint8_t start;
    uint8_t end;
  };
  const Case cases[] = {
      {"CGA underline: the mode set's own lines", 0x0607, 13, 14},
      {"CGA block", 0x0007, 0, 14},
      {"CGA half block", 0x0307, 6, 14},
      {"CGA underline higher up", 0x0405, 11, 12},
      {"CGA top lines scale with the cell", 0x0001, 0, 3},
      {"a line above 7: unchanged", 0x0708, 7, 8},
      {"16-line values: unchanged", 0x0E0F, 14, 15},
      {"cursor off keeps bit 5", 0x2000, 0x20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoRig rig;
    rig.bios.setCursorShape(c.cx);
    EXPECT_EQ(rig.crtc.read(kCrtcCursorStart), c.start);
    EXPECT_EQ(rig.crtc.read(kCrtcCursorEnd), c.end);
    // The type read back stays the CX of the call, 0607h for instance, even where the CRTC holds
    // 13 and 14.
    EXPECT_EQ(rig.bios.cursorType(), c.cx);
  }
}

TEST(VideoBios, CursorShapeEmulationFollowsTheCellHeight) {
  struct Case {
    const char* name;
    uint16_t cx;
    int height;
    uint8_t start, end;
  };
  // The underline lands on height - 3 and height - 2: 14 lines give 11 and 12, 19 give 16 and 17.
  // The 8-line cell keeps 6 and 7, not 5 and 6.
  const Case cases[] = {
      {"8x14: the EGA's underline", 0x0607, 14, 11, 12},
      {"8x19", 0x0607, 19, 16, 17},
      {"8x8 takes CGA values as they are", 0x0607, 8, 6, 7},
      {"8x14 block", 0x0007, 14, 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = VideoBios::emulatedCursorLines(c.cx, c.height);
    EXPECT_EQ(lines[0], c.start);
    EXPECT_EQ(lines[1], c.end);
  }
}

TEST(VideoBios, BlinkEnableWritesModeControlAndLeavesTheFlipFlopAtTheIndex) {
  VideoRig rig;
  // Taken as an index; unless the flip-flop is reset, the BIOS's own index write would land as
  // data in register 11h.
  rig.attribute.write(0x31);  // a program left the flip-flop at data
  rig.bios.setBlinkEnable(0);
  EXPECT_EQ(rig.attribute.modeControl(), 0x04);
  EXPECT_FALSE(rig.attribute.dataNext());
  EXPECT_EQ(rig.attribute.readIndex() & kAttributePaletteSourceBit, kAttributePaletteSourceBit);
  rig.bios.setBlinkEnable(1);
  EXPECT_EQ(rig.attribute.modeControl(), 0x0C);
}

TEST(VideoBios, ModeSetResetsEveryVideoDevice) {
  VideoRig rig;
  rig.crtc.write(kCrtcOffset, 80);
  rig.attribute.writeRegister(kAttributeModeControl, 0x04);
  rig.sequencer.writeIndex(kSequencerClockingMode);
  rig.sequencer.writeData(kSequencerEightDotBit);
  // Clock select bits 2 and 3 are 0 here, so the 28 MHz clock found below comes from the mode set.
  rig.misc.write(0x63);
  rig.dac.writeWriteIndex(0);
  for (int i = 0; i < 3; ++i) rig.dac.writeData(63);
  rig.memory[0] = 'X';
  rig.bios.setMode(0x83);  // bit 7: keep the memory
  EXPECT_EQ(rig.bios.mode(), 3);
  EXPECT_EQ(rig.crtc.rowOffset(), 40);
  EXPECT_EQ(rig.attribute.modeControl(), 0x0C);
  EXPECT_TRUE(rig.sequencer.nineDotCharacters());
  EXPECT_TRUE(rig.misc.clock28Mhz());
  EXPECT_EQ(rig.dac.entries()[0], (DacEntry{0, 0, 0}));
  EXPECT_EQ(rig.memory[0], 'X');
  // Without bit 7 the mode set blanks the memory, and the X kept above is gone.
  rig.bios.setMode(3);
  EXPECT_EQ(rig.memory[0], ' ');
  EXPECT_EQ(rig.memory[1], 0x07);
}

}  // namespace
}  // namespace platform::emulated
