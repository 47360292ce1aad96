// The PIT's channels 0 and 2 with port 61h, and the 8259's IRQ 0 request.
#include <gtest/gtest.h>

#include "platform/emulated/pc/pic.h"
#include "platform/emulated/pc/pit.h"
#include "platform/pc.h"

namespace platform::emulated {
namespace {

TEST(Pit, Channel0RunsAt18Point2HzFromTheRealInputClock) {
  EXPECT_EQ(Pit::channel0PeriodsAt(0), 0u);
  // 65536 / 1193182 Hz = 54925.4 us a period.
  EXPECT_EQ(Pit::channel0PeriodsAt(54'925'000), 0u);
  EXPECT_EQ(Pit::channel0PeriodsAt(54'926'000), 1u);
  EXPECT_EQ(Pit::channel0PeriodsAt(3600'000'000'000), 65543u);  // 18.2065 Hz for an hour
}

TEST(Pit, Channel2DivisorByAccessMode) {
  struct Case {
    const char* name;
    uint8_t command;
    std::vector<uint8_t> bytes;
    uint32_t divisor;
  };
  const std::vector<Case> cases{
      {"low then high", kPitChannel2SquareWave, {0xD3, 0x05}, 0x05D3},
      {"low byte only", 0x96, {0x40}, 0x40},
      {"high byte only", 0xA6, {0x12}, 0x1200},
      {"zero is 65536", kPitChannel2SquareWave, {0x00, 0x00}, 65536},
      {"half a pair changes nothing", kPitChannel2SquareWave, {0x34}, 65536},
      {"channel 0 command ignored", 0x36, {0x34}, 65536},  // still low then high
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pit pit;
    pit.reset();
    pit.writeCommand(c.command);
    for (uint8_t b : c.bytes) pit.writeChannel2(b);
    EXPECT_EQ(pit.channel2Divisor(), c.divisor);
  }
}

TEST(Pit, Port61hBits) {
  Pit pit;
  pit.reset();
  pit.writeSpeakerControl(0xFF);
  EXPECT_EQ(pit.readSpeakerControl(0) & 0x0F, 0x0F);
  pit.writeSpeakerControl(0x00);
  EXPECT_EQ(pit.readSpeakerControl(0), 0x00);
  EXPECT_EQ(pit.readSpeakerControl(15'085), 0x10);  // refresh toggled
  // Channel 2's output with the gate on: high for the first half period.
  pit.writeCommand(kPitChannel2SquareWave);
  pit.writeChannel2(100);
  pit.writeChannel2(0);
  pit.writeSpeakerControl(kSpeakerGate);
  EXPECT_EQ(pit.readSpeakerControl(0) & 0x20, 0x20);
  EXPECT_EQ(pit.readSpeakerControl(60'000) & 0x20, 0x00);  // 71.6 of 100 counts
}

TEST(InterruptController, MaskedTimerHoldsOneRequest) {
  InterruptController pic;
  pic.reset();
  EXPECT_EQ(pic.raiseTimer(3), 3u);
  EXPECT_EQ(pic.writeMask(0x01), 0u);
  EXPECT_EQ(pic.readMask(), 0x01);
  EXPECT_EQ(pic.raiseTimer(5), 0u);
  EXPECT_EQ(pic.writeMask(0xFD), 0u);  // IRQ 0 still masked
  EXPECT_EQ(pic.writeMask(0x00), 1u);  // one held request, the rest lost
  EXPECT_EQ(pic.writeMask(0x00), 0u);
}

}  // namespace
}  // namespace platform::emulated
