// The keyboard controller's line and the BIOS buffer, without the machine.
#include <gtest/gtest.h>

#include "platform/emulated/pc/keyboard.h"

namespace platform::emulated {
namespace {

TEST(KeyboardController, BytesArriveAMillisecondApartAndTheBiosActs) {
  KeyboardController kbd;
  KeyBuffer buffer;
  bool ctrlBreak = false;
  EXPECT_EQ(kbd.readData(), KeyboardController::kEnterBreakCode);
  EXPECT_EQ(kbd.press({0x48, true, 0x4800}, 5000), 5000u);
  kbd.release({0x48, true, 0x4800}, 0);  // queued after the press
  EXPECT_EQ(kbd.lastByteNs(), 5000u + 3 * KeyboardController::kByteNs);
  const uint8_t expected[] = {0xE0, 0x48, 0xE0, 0xC8};
  for (uint8_t byte : expected) {
    kbd.deliver(buffer, ctrlBreak);
    EXPECT_EQ(kbd.readData(), byte);
  }
  EXPECT_TRUE(kbd.idle());
  EXPECT_EQ(buffer.next(true), 0x4800);
  EXPECT_EQ(buffer.next(true), std::nullopt);
  kbd.ctrlBreak(0);
  buffer.store(0x1C0D);
  while (!kbd.idle()) kbd.deliver(buffer, ctrlBreak);
  EXPECT_TRUE(ctrlBreak);
  EXPECT_EQ(buffer.next(true), 0x0000);  // the buffer emptied, then 0000h
  EXPECT_EQ(buffer.next(true), std::nullopt);
}

TEST(KeyBuffer, HoldsFifteenKeysAndSkipsEnhancedOnlyEntries) {
  KeyBuffer buffer;
  for (uint16_t i = 0; i < 15; ++i) EXPECT_TRUE(buffer.store(static_cast<uint16_t>(0x1E61 + i)));
  EXPECT_FALSE(buffer.store(0x3062));
  EXPECT_EQ(buffer.next(false), 0x1E61);
  EXPECT_EQ(buffer.next(true), 0x1E61);
  buffer.clear();
  buffer.store(0x8500);  // F11: only the enhanced services return it
  buffer.store(0x3B00);
  EXPECT_EQ(buffer.next(true), 0x3B00);
}

}  // namespace
}  // namespace platform::emulated
