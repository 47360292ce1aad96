// The sequencer's clocking mode and the miscellaneous output register's
// clock select, and the beam rates they give.
#include <gtest/gtest.h>

#include "platform/emulated/vga/crt_timing.h"
#include "platform/emulated/vga/sequencer.h"
#include "platform/pc.h"

namespace platform::emulated {
namespace {

TEST(Sequencer, ResetGivesMode3AndRegistersReadBack) {
  Sequencer seq;
  seq.reset();
  const uint8_t mode3[] = {0x03, 0x00, 0x03, 0x00, 0x02};
  for (uint8_t i = 0; i < 5; ++i) {
    seq.writeIndex(i);
    EXPECT_EQ(seq.readData(), mode3[i]) << int{i};
  }
  EXPECT_TRUE(seq.nineDotCharacters());
  seq.writeIndex(kSequencerClockingMode);
  seq.writeData(kSequencerEightDotBit);
  EXPECT_EQ(seq.readData(), 0x01);
  EXPECT_FALSE(seq.nineDotCharacters());
  seq.writeIndex(0x05);
  seq.writeData(0x12);
  EXPECT_EQ(seq.readData(), 0xFF);
  seq.loadMode3Registers();
  EXPECT_TRUE(seq.nineDotCharacters());
  EXPECT_EQ(seq.readIndex(), 0x05);
}

TEST(MiscOutputRegister, ClockSelect) {
  MiscOutputRegister misc;
  misc.reset();
  EXPECT_EQ(misc.read(), 0x67);
  EXPECT_TRUE(misc.clock28Mhz());
  misc.write(0x63);
  EXPECT_EQ(misc.read(), 0x63);
  EXPECT_FALSE(misc.clock28Mhz());
}

// Frames a second for each pairing of dot clock and character width: both
// of the BIOS's pairings give 70.086 Hz.
TEST(BeamRate, FrameRateOfEachClockPairing) {
  struct Case {
    const char* name;
    bool clock28;
    bool nineDot;
    double hz;
  };
  const Case cases[] = {
      {"9 dots at 28.322 MHz", true, true, 28.322e6 / 9 / 100 / 449},
      {"8 dots at 25.175 MHz", false, false, 25.175e6 / 8 / 100 / 449},
      {"8 dots at 28.322 MHz", true, false, 28.322e6 / 8 / 100 / 449},
      {"9 dots at 25.175 MHz", false, true, 25.175e6 / 9 / 100 / 449},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const crt::BeamRate rate = crt::beamRate(c.clock28, c.nineDot);
    const double hz =
        static_cast<double>(rate.dots) * 1e9 / static_cast<double>(rate.ns) / static_cast<double>(crt::kDotsPerFrame);
    EXPECT_NEAR(hz, c.hz, 1e-9 * c.hz);
  }
  EXPECT_NEAR(crt::kFramesPerSecond, 70.0866, 1e-4);
}

// The default beam clock is exactly the free functions of crt_timing.h; a
// clock started later at another rate carries the dot count on.
TEST(BeamClock, DefaultMatchesTheFixedTimingAndARestartCarriesOn) {
  const crt::BeamClock beam;
  for (uint64_t ns : {0ull, 1ull, 35ull, 499999ull, 500000ull, 14268000ull, 987654321ull}) {
    EXPECT_EQ(beam.dotAt(ns), crt::dotAt(ns)) << ns;
    EXPECT_EQ(beam.timeOfDot(ns), crt::timeOfDot(ns)) << ns;
  }
  const crt::BeamRate slow = crt::beamRate(false, true);
  const crt::BeamClock later{1'000'000, beam.dotAt(1'000'000), slow.dots, slow.ns};
  EXPECT_EQ(later.dotAt(1'000'000), crt::dotAt(1'000'000));
  EXPECT_EQ(later.dotAt(1'040'000) - later.dotAt(1'000'000), 1007u);
  EXPECT_EQ(later.dotAt(later.timeOfDot(later.originDot + 5000)), later.originDot + 5000);
  EXPECT_EQ(later.dotAt(later.timeOfDot(later.originDot + 5000) - 1), later.originDot + 4999);
}

}  // namespace
}  // namespace platform::emulated
