/*
 * Runs Console against an EmulatedPc and reads back what reached the machine: text memory, the
 * BIOS cursor and mode, and the speaker port. The screen and keyboard tests call initialise first,
 * because it settles the video mode and takes the starting attribute from the screen; a test that
 * wants its own attribute sets it afterwards. Two helpers turn the console's 1-based positions
 * into bytes of text memory.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/emulated/emulated_pc.h"

namespace {

using platform::Console;
using platform::emulated::EmulatedPc;
using platform::emulated::keyFromName;

// The character and attribute of a 1-based cell of the first screen.
std::pair<char, uint8_t> cell(EmulatedPc& pc, int column, int row) {
  const auto memory = pc.textMemory();
  // A row is 80 cells of two bytes, character then attribute, so column 1 of row 2 is at offset
  // 160 and its attribute at 161.
  const std::size_t offset = static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2);
  return {static_cast<char>(memory[offset]), memory[offset + 1]};
}

std::string rowText(EmulatedPc& pc, int row, int columns) {
  std::string text;
  for (int column = 1; column <= columns; ++column) text += cell(pc, column, row).first;
  return text;
}

TEST(Console, StartUpTakesTheAttributeUnderTheCursorWithoutBlink) {
  EmulatedPc pc;
  pc.textMemory()[1] = 0x9E;  // the cell at the BIOS cursor, top left after the mode set
  Console console(pc);
  console.initialise();
  // 0x9E with the blink bit, 0x80, cleared leaves 0x1E.
  EXPECT_EQ(console.attribute.currentAttribute, 0x1E);
  EXPECT_EQ(console.windowRows(), 25);
}

TEST(Console, StartUpSetsModeThreeFromAnUnknownMode) {
  platform::emulated::EmulatedPcConfig config;
  config.initialVideoMode = 0x13;
  EmulatedPc pc(config);
  Console console(pc);
  console.initialise();
  EXPECT_EQ(pc.biosGetVideoMode(), 3);
}

TEST(Console, WriteActsOnControlCharactersAndWraps) {
  EmulatedPc pc;
  Console console(pc);
  console.initialise();
  console.attribute.currentAttribute = 0x1F;
  console.moveCursor(1, 1);
  // The backspace only steps back to column 3, where D then replaces C; the carriage return and
  // line feed put E at column 1 of row 2.
  console.write("ABC\bD\r\nE");
  EXPECT_EQ(rowText(pc, 1, 3), "ABD");
  EXPECT_EQ(cell(pc, 1, 2), std::make_pair('E', uint8_t{0x1F}));
  EXPECT_EQ(console.cursorColumn(), 2);
  EXPECT_EQ(console.cursorRow(), 2);

  // x and y fill columns 79 and 80, so z wraps to row 4 and leaves the cursor at column 2. The
  // BIOS counts from 0, with the row in the high byte, hence row 3 and column 1 below.
  console.moveCursor(79, 3);
  console.write("xyz");
  EXPECT_EQ(cell(pc, 80, 3).first, 'y');
  EXPECT_EQ(cell(pc, 1, 4).first, 'z');
  // The BIOS cursor follows the console's.
  EXPECT_EQ(pc.biosGetCursorPosition(0), (3 << 8) | 1);
}

TEST(Console, MoveOutsideTheWindowIsIgnored) {
  EmulatedPc pc;
  Console console(pc);
  console.initialise();
  console.moveCursor(5, 6);
  // One step past each edge of the 80 by 25 window.
  for (const auto& [column, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}}) {
    console.moveCursor(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
    EXPECT_EQ(console.cursorColumn(), 5);
    EXPECT_EQ(console.cursorRow(), 6);
  }
}

TEST(Console, WritingPastTheLastRowScrollsTheWindow) {
  EmulatedPc pc;
  Console console(pc);
  console.initialise();
  // The line feed on row 25 has no row below it, so the text moves up one.
  console.moveCursor(1, 25);
  console.write("bottom\r\nnext");
  EXPECT_EQ(rowText(pc, 24, 6), "bottom");
  EXPECT_EQ(rowText(pc, 25, 4), "next");
}

TEST(Console, ClearWindowTouchesOnlyTheFirstScreen) {
  EmulatedPc pc;
  auto memory = pc.textMemory();
  std::fill(memory.begin(), memory.end(), uint8_t{0xAA});
  Console console(pc);
  console.initialise();
  console.attribute.currentAttribute = 0x4F;
  console.moveCursor(10, 10);
  console.clearWindow();
  // One screen is 80 * 25 * 2 = 4000 bytes; the 0xAA filler beyond it must survive.
  for (std::size_t i = 0; i < 4000; i += 2) {
    ASSERT_EQ(memory[i], 0x20) << i;
    ASSERT_EQ(memory[i + 1], 0x4F) << i;
  }
  EXPECT_TRUE(std::all_of(memory.begin() + 4000, memory.end(), [](uint8_t b) { return b == 0xAA; }));
  EXPECT_EQ(console.cursorColumn(), 1);
  EXPECT_EQ(console.cursorRow(), 1);
}

TEST(Console, ExtendedKeysReadInTwoSteps) {
  EmulatedPc pc;
  Console console(pc);
  console.initialise();
  EXPECT_FALSE(console.keyAvailable());
  pc.typeKey(*keyFromName("Down"));
  pc.typeKey(*keyFromName("Esc"));
  pc.waitMilliseconds(20);  // the keyboard sends its bytes a millisecond or so apart
  ASSERT_TRUE(console.keyAvailable());
  // An extended key reads as 0 first and its scan code next; Esc waits behind both.
  EXPECT_EQ(console.readKey(), 0);
  EXPECT_TRUE(console.keyAvailable());  // the scan code is still to be read
  EXPECT_EQ(console.readKey(), 0x50);
  EXPECT_EQ(console.readKey(), 27);
  EXPECT_FALSE(console.keyAvailable());
}

TEST(Console, CtrlBreakWritesCaretCRunsTheBreakProcedureAndExits255) {
  EmulatedPc pc;
  Console console(pc);
  console.initialise();
  console.clearWindow();
  bool procedureRan = false;
  console.setBreakProcedure([&] { procedureRan = true; });
  pc.pressCtrlBreak();
  try {
    console.readKey();
    // FAIL also returns from the test, so the checks after the catch run only once ProgramExit was
    // thrown.
    FAIL() << "Ctrl-Break did not end the program";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 255);
  }
  EXPECT_TRUE(procedureRan);
  EXPECT_EQ(rowText(pc, 1, 2), "^C");
  EXPECT_EQ(console.cursorRow(), 2);
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST(Console, SoundProgramsChannelTwoAndNoSoundGatesItOff) {
  EmulatedPc pc;
  Console console(pc);
  console.sound(2000);
  // Bit 0 gates timer channel 2 and bit 1 lets its output reach the speaker; a tone needs both.
  EXPECT_EQ(pc.inb(platform::kSpeakerControlPort) & 0x03, 0x03);
  console.noSound();
  EXPECT_EQ(pc.inb(platform::kSpeakerControlPort) & 0x03, 0x00);
  // The timer divides about 1,193,180 Hz by a 16-bit number, and 18 Hz would need about 66,288,
  // above 65,535.
  console.sound(18);  // too low for the timer: nothing changes
  EXPECT_EQ(pc.inb(platform::kSpeakerControlPort) & 0x03, 0x00);
}

}  // namespace
