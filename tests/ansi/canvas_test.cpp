/*
 * Holds the text canvas to exact cursor positions, attributes, stored cells and row counts, then
 * checks that the counting pass reaches the same numbers without drawing. Each test or table case
 * starts from a fresh rig, sets cursor and attribute, sends codes through putChar or escape
 * sequences through the interpreter, and reads back the canvas fields and text memory. Columns and
 * rows count from 1, so a cell's character byte lies at (row - 1) * 160 + (column - 1) * 2, with
 * its attribute byte next.
 */
#include "ansi/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ansi/interpreter.h"
#include "ansi/row_counter.h"
#include "tests/support/art_rig.h"

namespace {

using test_support::ArtRig;

struct Position {
  uint16_t column;
  uint16_t row;
};

TEST(TextCanvas, ControlCharactersMoveTheCursorAndResetTheBackground) {
  struct Case {
    std::string name;
    Position start;
    uint8_t attribute;
    uint8_t code;
    Position expected;
    uint8_t expectedAttribute;
  };
  // Line feed, carriage return and form feed clear only the background bits 4-6: 1Eh becomes 0Eh,
  // while 9Eh becomes 8Eh because bit 7 stays. Vertical tab homes like form feed but leaves the
  // attribute alone.
  const std::vector<Case> cases = {
      {"line feed keeps the column", {3, 1}, 0x1E, 0x0A, {3, 2}, 0x0E},
      {"carriage return", {30, 7}, 0x1E, 0x0D, {1, 7}, 0x0E},
      {"form feed homes", {30, 7}, 0x9E, 0x0C, {1, 1}, 0x8E},
      {"vertical tab homes and keeps colour", {30, 7}, 0x1E, 0x0B, {1, 1}, 0x1E},
      {"backspace at the top left", {1, 1}, 0x1E, 0x08, {1, 1}, 0x1E},
      {"backspace at column 1 goes to the row above", {1, 5}, 0x1E, 0x08, {80, 4}, 0x1E},
      {"backspace inside a row", {10, 3}, 0x1E, 0x08, {9, 3}, 0x1E},
      {"glyph in column 80 wraps", {80, 4}, 0x1E, 'x', {1, 5}, 0x1E},
      {"code 0 is a glyph", {5, 4}, 0x1E, 0x00, {6, 4}, 0x1E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    rig.clearVideoMemory();
    rig.canvas.attribute().currentAttribute = c.attribute;
    rig.canvas.setCursor(static_cast<uint8_t>(c.start.column), static_cast<uint8_t>(c.start.row));
    rig.canvas.putChar(c.code);
    EXPECT_EQ(rig.canvas.cursorColumn, c.expected.column);
    EXPECT_EQ(rig.canvas.cursorRow, c.expected.row);
    EXPECT_EQ(rig.canvas.attribute().currentAttribute, c.expectedAttribute);
    // The backspace from row 5 to row 4 expects 4 here, so the row is counted after the move, and
    // setCursor alone counts nothing.
    EXPECT_EQ(rig.canvas.highestRow, c.expected.row);  // from 0, the row it ended on
  }
}

TEST(TextCanvas, BackspaceBlanksTheCellItMovesTo) {
  ArtRig rig;
  rig.canvas.attribute().currentAttribute = 0x4F;
  rig.canvas.setCursor(1, 5);
  rig.canvas.putChar(0x08);
  EXPECT_EQ(rig.character(80, 4), 0x20);
  EXPECT_EQ(rig.attribute(80, 4), 0x4F);
  rig.canvas.setCursor(1, 1);
  // Byte 0 is the character of the top left cell; the marker would turn into a space if a
  // backspace that cannot move still blanked.
  rig.pc.textMemory()[0] = 'Q';
  rig.canvas.putChar(0x08);
  EXPECT_EQ(rig.character(1, 1), 'Q');  // nothing moved, nothing blanked
}

TEST(TextCanvas, GlyphsFillRowsAndCountTheRowTheyWrapInto) {
  ArtRig rig;
  rig.clearVideoMemory();
  rig.canvas.attribute().currentAttribute = 0x1E;
  rig.canvas.setCursor(1, 3);
  for (int i = 0; i < 80; ++i) rig.canvas.putChar(static_cast<uint8_t>('0' + i % 10));
  EXPECT_EQ(rig.canvas.cursorColumn, 1);
  EXPECT_EQ(rig.canvas.cursorRow, 4);
  // The wrap alone counts row 4, although no glyph has been stored there yet.
  EXPECT_EQ(rig.canvas.highestRow, 4);
  EXPECT_EQ(rig.character(80, 3), '9');
  EXPECT_EQ(rig.attribute(80, 3), 0x1E);
  EXPECT_EQ(rig.character(1, 4), 0x00);

  // A B, line feed, C: C lands below, one column on.
  rig.canvas.setCursor(1, 10);
  // B leaves the cursor in column 3 and the line feed changes only the row, hence C at column 3 of
  // row 11.
  for (const uint8_t c : {uint8_t{'A'}, uint8_t{'B'}, uint8_t{0x0A}, uint8_t{'C'}}) rig.canvas.putChar(c);
  EXPECT_EQ(rig.character(3, 11), 'C');
}

TEST(TextCanvas, RowsBeyondTheProcessorWindowAreStoredAndRowsBeyond255Dropped) {
  ArtRig rig;
  rig.clearVideoMemory();
  rig.canvas.attribute().currentAttribute = 0x2A;
  rig.canvas.setCursor(80, 205);
  rig.canvas.putChar('a');
  // The offset is 204 * 160 + 158 = 32798, just past the 32768 bytes of the processor's window.
  EXPECT_EQ(rig.pc.textMemory()[204 * 160 + 79 * 2], 'a');
  rig.canvas.setCursor(80, 255);
  rig.canvas.putChar('z');
  EXPECT_EQ(rig.pc.textMemory()[254 * 160 + 79 * 2], 'z');
  // The cursor does step on to row 256, so it needs more than a byte, while the row count stops at
  // 255.
  EXPECT_EQ(rig.canvas.cursorRow, 256);
  EXPECT_EQ(rig.canvas.highestRow, 255);

  // Past the last row nothing is stored and the height stays 255.
  const std::vector<uint8_t> before(rig.pc.textMemory().begin(), rig.pc.textMemory().end());
  // Row 256 would begin at byte 40800, well inside the 131072 bytes of text memory, so a store
  // that was not dropped would show up in the comparison. The backspace and the erase are tried
  // there too, since both normally write blanks.
  for (int i = 0; i < 500; ++i) rig.canvas.putChar('#');
  rig.canvas.putChar(0x08);
  rig.canvas.eraseToLineEnd();
  EXPECT_EQ(rig.canvas.highestRow, 255);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), rig.pc.textMemory().begin()));
}

TEST(TextCanvas, BellSoundsTheSpeakerFor75MillisecondsAndCountsTheRow) {
  ArtRig rig;
  rig.clearVideoMemory();
  rig.canvas.setCursor(4, 9);
  const uint64_t before = rig.pc.nowNs();
  rig.canvas.putChar(0x07);
  const uint64_t elapsed = rig.pc.nowNs() - before;
  // Measured on the rig's own clock in nanoseconds; the millisecond of slack leaves room for the
  // machine time that port accesses cost.
  EXPECT_GE(elapsed, 75'000'000u);
  EXPECT_LT(elapsed, 76'000'000u);
  EXPECT_EQ(rig.pc.inb(platform::kSpeakerControlPort) & 0x03, 0);  // silenced again
  EXPECT_EQ(rig.canvas.cursorColumn, 4);
  EXPECT_EQ(rig.canvas.highestRow, 9);
  EXPECT_EQ(rig.character(4, 9), 0x00);
}

TEST(TextCanvas, EraseToLineEndBlanksFromTheCursorOn) {
  struct Case {
    std::string name;
    uint8_t column;
    int firstBlank;
  };
  for (const Case& c : std::vector<Case>{{"from column 80", 80, 80}, {"whole row", 1, 1}, {"middle", 33, 33}}) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    rig.clearVideoMemory();
    rig.canvas.attribute().currentAttribute = 0x5C;
    rig.canvas.setCursor(c.column, 7);
    rig.canvas.eraseToLineEnd();
    for (int column = 1; column <= 80; ++column) {
      // Cleared memory holds 00h and an erased cell 20h in the current attribute, which tells
      // blanked cells from untouched ones.
      const bool blank = column >= c.firstBlank;
      EXPECT_EQ(rig.character(column, 7), blank ? 0x20 : 0x00) << column;
      EXPECT_EQ(rig.attribute(column, 7), blank ? 0x5C : 0x00) << column;
    }
    EXPECT_EQ(rig.character(1, 8), 0x00);
    EXPECT_EQ(rig.canvas.cursorColumn, c.column);
    // Erasing stores cells but counts no row, so the height is still 0 after a write to row 7.
    EXPECT_EQ(rig.canvas.highestRow, 0);
  }
}

TEST(TextCanvas, ClearScreenBlanksOnlyTheFirstScreenAndHomes) {
  ArtRig rig;
  rig.clearVideoMemory();
  rig.canvas.setCursor(1, 40);
  rig.canvas.putChar('k');
  rig.canvas.setCursor(80, 25);
  rig.canvas.attribute().currentAttribute = 0x31;
  rig.canvas.clearScreen();
  EXPECT_EQ(rig.character(1, 1), 0x20);
  EXPECT_EQ(rig.attribute(80, 25), 0x31);
  // Row 26 is the first below the 25 rows cleared; it keeps its 00h, and the glyph on row 40
  // survives with the height it gave.
  EXPECT_EQ(rig.character(1, 26), 0x00);
  EXPECT_EQ(rig.character(1, 40), 'k');
  EXPECT_EQ(rig.canvas.cursorColumn, 1);
  EXPECT_EQ(rig.canvas.cursorRow, 1);
  EXPECT_EQ(rig.canvas.highestRow, 40);
}

TEST(TextCanvas, SaveAndRestoreTheCursor) {
  ArtRig rig;
  // Before any save the restore goes home.
  rig.canvas.setCursor(30, 12);
  rig.interpreter.feedText("\x1b[u");
  EXPECT_EQ(rig.canvas.cursorColumn, 1);
  EXPECT_EQ(rig.canvas.cursorRow, 1);

  rig.canvas.setCursor(17, 140);
  // The cursor goes from the saved (17, 140) to home, to (4, 1) after the three glyphs, to (9, 9),
  // and back. Row 140 shows that a saved row is not limited to the 25 rows of a screen.
  rig.interpreter.feedText("\x1b[s\x1b[Habc\x1b[9;9H\x1b[u");
  EXPECT_EQ(rig.canvas.cursorColumn, 17);
  EXPECT_EQ(rig.canvas.cursorRow, 140);
  EXPECT_EQ(rig.canvas.savedPosition().column(), 17);
  EXPECT_EQ(rig.canvas.savedPosition().row(), 140);
}

// The pass that only counts rows follows the canvas's cursor rules exactly,
// from the state the canvas had, and leaves the canvas as it was.
TEST(RowCounter, MovesAndCountsAsTheCanvasDoes) {
  struct Case {
    std::string name;
    std::string input;
  };
  // From column 5 of row 3, the 170 glyphs put 76 on row 3, 80 on row 4 and 14 on row 5, ending at
  // column 15. The control code string is split after 0Ch because the hex escape would otherwise
  // take in the letters e and f.
  const std::vector<Case> cases = {
      {"glyphs wrap at column 80", std::string(170, 'x')},
      {"control codes", "ab\b\b\b\ncd\r\x0B\x0C" "ef\n\n\x07"},
      {"cursor commands and tabs", "\x1b[10;70H\t\t\t\x1b[3A\x1b[5B\x1b[99C\x1b[4D"},
      {"save and restore", "\x1b[7;9H\x1b[s\x1b[Hzz\x1b[u!"},
      {"erase and colours", "\x1b[1;33;44mA\x1b[K\x1b[2JB\x1b[7m\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    rig.clearVideoMemory();
    rig.canvas.attribute().currentAttribute = 0x1E;
    rig.canvas.setCursor(5, 3);
    // Set by hand because setCursor does not count a row; the counter thus starts from a height
    // other than 0.
    rig.canvas.highestRow = 3;
    ansi::RowCounter counter(rig.canvas);
    // The counting pass must run before the real one, as both have to start from the same canvas
    // and interpreter state.
    ansi::AnsiInterpreter counting(rig.interpreter, counter);
    counting.feedText(c.input);
    // Some inputs erase as well as print, so even a stray blank would leave a 20h here.
    EXPECT_TRUE(std::all_of(rig.pc.textMemory().begin(), rig.pc.textMemory().end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(rig.canvas.cursorColumn, 5);
    EXPECT_EQ(rig.canvas.highestRow, 3);
    EXPECT_EQ(rig.canvas.attribute().currentAttribute, 0x1E);

    // The same input now goes through the real canvas, whose final state is the reference for the
    // counter's.
    rig.interpreter.feedText(c.input);
    EXPECT_EQ(counter.cursorColumn, rig.canvas.cursorColumn);
    EXPECT_EQ(counter.cursorRow, rig.canvas.cursorRow);
    EXPECT_EQ(counter.highestRow, rig.canvas.highestRow);
    EXPECT_EQ(counter.state().attribute, rig.canvas.attribute().currentAttribute);
  }
}

}  // namespace
