#include "logoshow/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "logoshow/logo_screen.h"
#include "platform/emulated/emulated_pc.h"
#include "tests/logoshow/port_log_pc.h"

namespace {

using platform::emulated::EmulatedPc;
using platform::emulated::keyFromName;

// Types a key at one frame and gives up after many.
struct KeyAtFrame final : platform::emulated::Host {
  explicit KeyAtFrame(uint64_t at) : typeAt(at) {}
  uint64_t typeAt;
  uint64_t seen = 0;
  void frameScannedOut(EmulatedPc& pc, const platform::emulated::ScannedFrame&) override {
    if (++seen == typeAt) pc.typeKey(*keyFromName("Space"));
    if (seen > 2000) throw platform::emulated::MachineStop{3, "the show did not end"};
  }
};

int runToExit(logoshow::LogoShow& show) {
  try {
    show.run();
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  }
  return -1;
}

TEST(Logoshow, RunsUntilAKeyThenLeavesTheLogoOnBlack) {
  EmulatedPc pc;
  KeyAtFrame host(30);
  pc.setHost(&host);
  pc.releaseKey(*keyFromName("Enter"));  // the key that started the program
  logoshow_test::PortLogPc port(pc);
  logoshow::LogoShow show(port);

  EXPECT_EQ(runToExit(show), 0);

  const auto lines = port.lines();
  ASSERT_GE(lines.size(), 4U);
  // The timer is masked before the first colour, and the end is black, all
  // interrupts on, exit 0.
  EXPECT_EQ(lines.front(), "pic mask<-01");
  EXPECT_EQ(lines[lines.size() - 3], "dac 0=00,00,00");
  EXPECT_EQ(lines[lines.size() - 2], "pic mask<-00");
  EXPECT_EQ(lines.back(), "exit 0");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "pic mask<-01"), 1);
  EXPECT_GT(show.bars.barFrameCount, 29);

  const auto memory = pc.textMemory();
  EXPECT_TRUE(std::equal(logoshow::logoScreen.begin(), logoshow::logoScreen.end(), memory.begin()));
  EXPECT_EQ(pc.dac()[0], (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(pc.biosGetCursorPosition(0), 0);
  // The key that ended the show is still in the BIOS buffer.
  EXPECT_EQ(pc.biosPeekKey(), std::optional<uint16_t>(0x3920));
  EXPECT_EQ(show.table.fillPosition, 896);
}

TEST(Logoshow, AKeyHeldAtTheStartEndsTheShowAfterOneFrame) {
  EmulatedPc pc;
  KeyAtFrame host(0);
  pc.setHost(&host);
  pc.pressKey(*keyFromName("Shift"));
  logoshow::LogoShow show(pc);
  EXPECT_EQ(runToExit(show), 0);
  EXPECT_EQ(show.bars.barFrameCount, 1);
}

TEST(Logoshow, ClearsWithBlackOnTheBackgroundUnderTheCursor) {
  // On a 50-row screen the rows below the logo keep the cleared look: the
  // background of the cell under the cursor, foreground black.
  EmulatedPc pc;
  KeyAtFrame host(0);
  pc.setHost(&host);
  pc.pressKey(*keyFromName("Space"));
  pc.textMemory()[1] = 0x9E;  // blinking yellow on blue under the cursor
  logoshow::LogoShow show(pc);
  EXPECT_EQ(runToExit(show), 0);
  EXPECT_EQ(show.console.attribute.currentAttribute, 0x10);
}

}  // namespace
