// The CRT controller: reset state, register read-back with the write
// protect, the start address latch.
#include <gtest/gtest.h>

#include "platform/emulated/vga/crtc.h"
#include "platform/pc.h"

namespace platform::emulated {
namespace {

// The tests drive a CrtController through its registers and check what its decoded fields and
// read-back then give. Each begins with reset, since the expected values build on the mode 3
// registers it loads. Writes go either straight to a numbered register or through the index and
// data pair, and the protect bit in the vertical retrace end register decides whether the timing
// registers accept them.
TEST(CrtController, ResetGivesMode3) {
  CrtController crtc;
  crtc.reset();
  EXPECT_EQ(crtc.read(0x00), 0x5F);  // horizontal total: 100 characters
  EXPECT_EQ(crtc.read(kCrtcMaxScanLine), 0x4F);
  EXPECT_EQ(crtc.maxScanLine(), 15);
  EXPECT_EQ(crtc.rowOffset(), 40);
  EXPECT_EQ(crtc.cursorStart(), 13);
  EXPECT_EQ(crtc.cursorEnd(), 14);
  EXPECT_TRUE(crtc.cursorEnabled());
  EXPECT_EQ(crtc.startAddress(), 0);
  EXPECT_EQ(crtc.latchedStartAddress(), 0);
  EXPECT_EQ(crtc.readIndex(), 0);
}

TEST(CrtController, RegistersReadBackAsWrittenThroughIndexAndData) {
  struct Case {
    const char* name;
    uint8_t index;
    uint8_t value;
    uint8_t readBack;
  };
  // The overflow register holds 0x1F in mode 3. Under protection, writing 0 clears just bit 4, the
  // line compare bit, which leaves 0x0F.
  const Case cases[] = {
      {"preset row scan with byte panning", kCrtcPresetRowScan, 0x65, 0x65},
      {"offset", kCrtcOffset, 0x50, 0x50},
      {"cursor start, cursor off", kCrtcCursorStart, 0x20, 0x20},
      {"start address high", kCrtcStartAddressHigh, 0xAB, 0xAB},
      {"register 18h", 0x18, 0x12, 0x12},
      {"beyond 18h: nothing there", 0x19, 0x12, 0xFF},
      {"horizontal total under the protect bit", 0x00, 0x12, 0x5F},
      {"overflow under the protect bit: line compare bit only", 0x07, 0x00, 0x0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrtController crtc;
    crtc.reset();
    crtc.write(kCrtcVerticalRetraceEnd, 0x8E);  // protect bit set, as mode 3 leaves it
    crtc.writeIndex(c.index);
    crtc.writeData(c.value);
    EXPECT_EQ(crtc.readData(), c.readBack);
    EXPECT_EQ(crtc.readIndex(), c.index);
  }
}

TEST(CrtController, ProtectBitClearOpensTheTimingRegisters) {
  CrtController crtc;
  crtc.reset();
  // 0x0E differs from the protected 0x8E only in bit 7, the protect bit.
  crtc.write(kCrtcVerticalRetraceEnd, 0x0E);
  crtc.write(0x00, 0x12);
  EXPECT_EQ(crtc.read(0x00), 0x12);
}

TEST(CrtController, FieldsMaskTheirBits) {
  CrtController crtc;
  crtc.reset();
  // The values set bits beside the tested fields. The low five bits of 0x65 are 5, and those of
  // 0xCF are 15. In 0x2E, bit 5 turns the cursor off while the start line stays 14. 0x07CF is
  // 1999, the last cell of an 80 by 25 screen.
  crtc.write(kCrtcPresetRowScan, 0x65);
  crtc.write(kCrtcMaxScanLine, 0xCF);
  crtc.write(kCrtcCursorStart, 0x2E);
  crtc.write(kCrtcCursorEnd, 0x6F);
  crtc.write(kCrtcCursorLocationHigh, 0x07);
  crtc.write(kCrtcCursorLocationLow, 0xCF);
  EXPECT_EQ(crtc.presetRowScan(), 5);
  EXPECT_EQ(crtc.maxScanLine(), 15);
  EXPECT_FALSE(crtc.cursorEnabled());
  EXPECT_EQ(crtc.cursorStart(), 14);
  EXPECT_EQ(crtc.cursorEnd(), 15);
  EXPECT_EQ(crtc.cursorLocation(), 1999);
}

// The start address takes effect only at the latch (the start of vertical
// retrace); the mode 3 reload leaves the latch alone.
TEST(CrtController, StartAddressLatch) {
  CrtController crtc;
  crtc.reset();
  crtc.write(kCrtcStartAddressHigh, 0x12);
  crtc.write(kCrtcStartAddressLow, 0x34);
  EXPECT_EQ(crtc.startAddress(), 0x1234);
  // The address is written in two halves, so the latch also keeps a half-written one from being
  // used.
  EXPECT_EQ(crtc.latchedStartAddress(), 0);
  crtc.latchStartAddress();
  EXPECT_EQ(crtc.latchedStartAddress(), 0x1234);
  crtc.loadMode3Registers();
  EXPECT_EQ(crtc.startAddress(), 0);
  EXPECT_EQ(crtc.latchedStartAddress(), 0x1234);
}

}  // namespace
}  // namespace platform::emulated
