// The keyboard: key names, the BIOS buffer and its services, port 60h.
#include <gtest/gtest.h>

#include "platform/emulated/emulated_pc.h"
#include "tests/emulated/machine_helpers.h"

namespace platform::emulated {
namespace {

using namespace testing;

// Checks the path from a key name to what a program sees: the name becomes scan code and BIOS
// word, the press sends bytes to port 60h, and the BIOS services hand out the buffered word. Bytes
// take emulated time to arrive, so tests wait between a press and the checks that depend on it.
// The blocking read is tested both with a host that supplies a key and with none.
TEST(KeyNames, GiveTheBiosCodesAndScanCodes) {
  struct Case {
    std::string_view name;
    uint16_t bios;
    uint8_t scan;
    bool extended;
  };
  // The BIOS word usually has the scan code high and the character low, but F12 is 8600h with scan
  // code 58h, so neither can be derived from the other. Shift, Ctrl and Alt have no word and give
  // 0. Case is ignored in "esc" but tells "a" from "A".
  const Case cases[] = {
      {"Esc", 0x011B, 0x01, false}, {"Enter", 0x1C0D, 0x1C, false},     {"Space", 0x3920, 0x39, false},
      {"Tab", 0x0F09, 0x0F, false}, {"Backspace", 0x0E08, 0x0E, false}, {"Up", 0x4800, 0x48, true},
      {"Down", 0x5000, 0x50, true}, {"Left", 0x4B00, 0x4B, true},       {"Right", 0x4D00, 0x4D, true},
      {"PgUp", 0x4900, 0x49, true}, {"PgDn", 0x5100, 0x51, true},       {"Home", 0x4700, 0x47, true},
      {"End", 0x4F00, 0x4F, true},  {"Ins", 0x5200, 0x52, true},        {"Del", 0x5300, 0x53, true},
      {"F1", 0x3B00, 0x3B, false},  {"F10", 0x4400, 0x44, false},       {"F12", 0x8600, 0x58, false},
      {"Shift", 0, 0x2A, false},    {"Ctrl", 0, 0x1D, false},           {"Alt", 0, 0x38, false},
      {"esc", 0x011B, 0x01, false}, {"a", 0x1E61, 0x1E, false},         {"A", 0x1E41, 0x1E, false},
      {"1", 0x0231, 0x02, false},   {"!", 0x0221, 0x02, false},         {"?", 0x353F, 0x35, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto key = keyFromName(c.name);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->biosCode, c.bios);
    EXPECT_EQ(key->scanCode, c.scan);
    EXPECT_EQ(key->extended, c.extended);
  }
  EXPECT_FALSE(keyFromName("Ctrl-Break").has_value());
  EXPECT_FALSE(keyFromName("Nonsense").has_value());
  EXPECT_FALSE(keyFromName("").has_value());
  EXPECT_FALSE(keyForCharacter('\x01').has_value());
}

TEST(KeyBuffer, HoldsFifteenKeysAndDropsWhatArrivesWhenFull) {
  // The BIOS ring has 16 words, one always free to tell full from empty.
  EmulatedPc pc;
  // Seventeen letters for fifteen places: p and q are lost and the older keys stay.
  const std::string typed = "abcdefghijklmnopq";
  for (char c : typed) pc.pressKey(*keyForCharacter(c));
  std::string read;
  while (const auto key = pc.biosPeekKey()) {
    EXPECT_EQ(pc.biosPeekKey(), key);  // peeking takes nothing
    read += static_cast<char>(pc.biosReadKey() & 0xFF);
  }
  EXPECT_EQ(read, typed.substr(0, 15));
}

TEST(KeyBuffer, ExtendedKeyComesAfterItsPrefixAndReadsWithCharacterZero) {
  EmulatedPc pc;
  pc.pressKey(*keyFromName("Up"));
  EXPECT_EQ(pc.inb(kKeyboardDataPort), 0xE0);
  EXPECT_FALSE(pc.biosPeekKey().has_value());  // the make code is still on its way
  pc.waitMilliseconds(2);
  EXPECT_EQ(pc.inb(kKeyboardDataPort), 0x48);
  EXPECT_EQ(pc.inb(kKeyboardDataPort), 0x48);  // reading port 60h takes nothing
  EXPECT_EQ(pc.biosPeekKey(), 0x4800);
  // The release sends the prefix again and then C8h, which is 48h with bit 7 set. It adds nothing
  // to the buffer, so one read empties it.
  pc.releaseKey(*keyFromName("Up"));
  EXPECT_EQ(pc.inb(kKeyboardDataPort), 0xE0);
  pc.waitMilliseconds(2);
  EXPECT_EQ(pc.inb(kKeyboardDataPort), 0xC8);
  EXPECT_EQ(pc.biosReadKey(), 0x4800);
  EXPECT_FALSE(pc.biosPeekKey().has_value());
}

TEST(KeyBuffer, AtStartPort60hHoldsTheReleaseOfTheEnterThatStartedTheProgram) {
  EmulatedPc pc;
  // 9Ch is Enter's scan code 1Ch with the release bit 80h.
  EXPECT_EQ(pc.inb(kKeyboardDataPort), 0x9C);
  EXPECT_FALSE(pc.biosPeekKey().has_value());
}

TEST(KeyBuffer, TypedKeyIsReleasedAboutATenthOfASecondLater) {
  EmulatedPc pc;
  pc.typeKey(*keyFromName("Esc"));
  EXPECT_EQ(pc.inb(kKeyboardDataPort), 0x01);
  // The two waits bracket the release: still the make code at 90 ms, the break code 81h by 110 ms.
  pc.waitMilliseconds(90);
  EXPECT_EQ(pc.inb(kKeyboardDataPort), 0x01);
  pc.waitMilliseconds(20);
  EXPECT_EQ(pc.inb(kKeyboardDataPort), 0x81);
  EXPECT_EQ(pc.biosReadKey(), 0x011B);
}

TEST(KeyBuffer, EnhancedOnlyKeysAreSkippedByTheStandardServices) {
  EmulatedPc pc;
  // F12 is queued ahead of Enter, so a standard peek that stopped at it would hide the Enter.
  pc.pressKey(*keyFromName("F12"));
  pc.pressKey(*keyFromName("Enter"));
  EXPECT_EQ(pc.biosPeekKey(), 0x1C0D);
  EXPECT_EQ(pc.biosReadKey(), 0x1C0D);
}

TEST(KeyBuffer, CtrlBreakFlushesTheBufferAndLeavesZero) {
  EmulatedPc pc;
  pc.pressKey(*keyForCharacter('x'));
  EXPECT_FALSE(pc.takeCtrlBreak());
  pc.pressCtrlBreak();
  // Ctrl-Break reaches the BIOS as bytes on the keyboard line, so it needs time before the flag is
  // set. Taking the flag clears it, and the "x" typed earlier is gone from the buffer.
  pc.waitMilliseconds(10);
  EXPECT_TRUE(pc.takeCtrlBreak());
  EXPECT_FALSE(pc.takeCtrlBreak());
  EXPECT_EQ(pc.biosReadKey(), 0x0000);
  EXPECT_FALSE(pc.biosPeekKey().has_value());
}

TEST(KeyRead, BlocksFrameByFrameUntilTheHostDeliversAKey) {
  EmulatedPc pc;
  RecordingHost host;
  bool sawWaiting = false;
  host.onFrame = [&](EmulatedPc& p, const ScannedFrame& f) {
    // The hook runs while biosReadKey is still blocked, the only time the waiting state can be
    // seen; the flag keeps it once seen.
    sawWaiting = sawWaiting || p.waitingForKey();
    if (f.number == 3) p.pressKey(*keyFromName("PgDn"));
  };
  pc.setHost(&host);
  EXPECT_FALSE(pc.waitingForKey());
  EXPECT_EQ(pc.biosReadKey(), 0x5100);
  EXPECT_FALSE(pc.waitingForKey());
  EXPECT_TRUE(sawWaiting);
  // Frames count from 0, so a key pressed in frame 3 means four frames were delivered.
  EXPECT_EQ(host.frames.size(), 4u);
  // The make code follows its prefix a millisecond after the frame.
  EXPECT_GE(pc.nowNs(), lineStart(3, 400) + 1'000'000);
  EXPECT_LT(pc.nowNs(), lineStart(3, 400) + 1'100'000);
}

TEST(KeyRead, WithNothingThatCouldEverDeliverAKeyTheRunStops) {
  EmulatedPc pc;
  // With no host and an empty buffer, waiting would never end, so the read throws instead of
  // looping.
  EXPECT_THROW(pc.biosReadKey(), MachineStop);
}

}  // namespace
}  // namespace platform::emulated
