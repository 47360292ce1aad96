// The DAC: reset table, write and read sequences, the state port.
#include <gtest/gtest.h>

#include "platform/emulated/vga/video_dac.h"

namespace platform::emulated {
namespace {

TEST(VideoDac, ResetLoadsTheTextTable) {
  VideoDac dac;
  dac.reset();
  EXPECT_EQ(dac.entries(), defaultTextDac());
  EXPECT_EQ(dac.entries()[20], (DacEntry{0x2A, 0x15, 0x00}));
  EXPECT_EQ(dac.readWriteIndex(), 0);
  EXPECT_EQ(dac.readState(), 0x00);
}

TEST(VideoDac, WritesCompleteOnBlueAndReadsFollowTheReadIndex) {
  VideoDac dac;
  dac.reset();
  dac.writeWriteIndex(255);
  EXPECT_EQ(dac.writeData(0x41), std::nullopt);
  EXPECT_EQ(dac.writeData(2), std::nullopt);
  EXPECT_EQ(dac.writeData(3), 255);
  EXPECT_EQ(dac.readWriteIndex(), 0);  // wrapped on to entry 0
  EXPECT_EQ(dac.entries()[255], (DacEntry{1, 2, 3}));
  dac.writeReadIndex(255);
  EXPECT_EQ(dac.readState(), 0x03);
  const uint8_t expected[] = {1, 2, 3, 0, 0, 0, 0, 0, 0x2A};  // 255, then 0, then 1
  for (uint8_t v : expected) EXPECT_EQ(dac.readData(), v);
  dac.writeWriteIndex(0);
  EXPECT_EQ(dac.readState(), 0x00);
}

}  // namespace
}  // namespace platform::emulated
