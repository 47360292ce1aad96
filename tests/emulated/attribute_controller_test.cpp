// The attribute controller: the index/data flip-flop on port 3C0h, register
// read-back and masks, the reset state.
#include <gtest/gtest.h>

#include "platform/emulated/vga/attribute_controller.h"
#include "platform/emulated/vga/vga_tables.h"
#include "platform/pc.h"

namespace platform::emulated {
namespace {

TEST(AttributeController, ResetGivesMode3) {
  AttributeController ac;
  ac.reset();
  EXPECT_EQ(ac.paletteRegisters(), kAttributeToDac);
  EXPECT_EQ(ac.modeControl(), 0x0C);
  EXPECT_EQ(ac.overscanColour(), 0x00);
  EXPECT_EQ(ac.colourPlaneEnable(), 0x0F);
  EXPECT_EQ(ac.horizontalPanning(), 0x08);
  EXPECT_EQ(ac.colourSelect(), 0x00);
  EXPECT_FALSE(ac.dataNext());
  EXPECT_EQ(ac.readIndex(), kAttributePaletteSourceBit);
}

// The sequence a program writes: reset the flip-flop (a 3DAh read), index,
// data; a second pair without the reset goes on alternating.
TEST(AttributeController, FlipFlopAlternatesIndexAndData) {
  AttributeController ac;
  ac.reset();
  ac.write(0x20 | kAttributeOverscanColour);
  EXPECT_TRUE(ac.dataNext());
  ac.write(0x3F);
  EXPECT_FALSE(ac.dataNext());
  ac.write(0x20 | 0x01);
  ac.write(0x2A);
  EXPECT_EQ(ac.overscanColour(), 0x3F);
  EXPECT_EQ(ac.paletteRegisters()[1], 0x2A);
  EXPECT_EQ(ac.readIndex(), 0x21);
  EXPECT_EQ(ac.readData(), 0x2A);
  // A write left half done: the read of 3DAh puts the next write at the index.
  ac.write(0x20 | kAttributeModeControl);
  ac.resetFlipFlop();
  ac.write(0x20 | kAttributeColourSelect);
  ac.write(0x05);
  EXPECT_EQ(ac.modeControl(), 0x0C);
  EXPECT_EQ(ac.colourSelect(), 0x05);
}

TEST(AttributeController, RegistersKeepTheirBits) {
  struct Case {
    const char* name;
    uint8_t index;
    uint8_t value;
    uint8_t readBack;
  };
  const Case cases[] = {
      {"palette register: 6 bits", 0x06, 0xFF, 0x3F},
      {"mode control: blink off", kAttributeModeControl, 0x04, 0x04},
      {"overscan colour: 8 bits", kAttributeOverscanColour, 0xFF, 0xFF},
      {"colour plane enable", kAttributeColourPlaneEnable, 0xFF, 0x3F},
      {"horizontal panning: 4 bits", kAttributeHorizontalPanning, 0xF3, 0x03},
      {"colour select: 4 bits", kAttributeColourSelect, 0xFF, 0x0F},
      {"beyond 14h: nothing there", 0x15, 0xFF, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AttributeController ac;
    ac.reset();
    ac.resetFlipFlop();
    ac.write(static_cast<uint8_t>(kAttributePaletteSourceBit | c.index));
    ac.write(c.value);
    EXPECT_EQ(ac.readData(), c.readBack);
    EXPECT_EQ(ac.readRegister(c.index), c.readBack);
  }
}

}  // namespace
}  // namespace platform::emulated
