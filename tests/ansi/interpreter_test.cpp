/*
 * Feeds escape sequences to the interpreter on an ArtRig and checks what they leave behind: cells
 * in video memory, the current attribute, the cursor, the parser state and the parameter text
 * still kept. Most tests are tables whose rows each get a fresh rig, put into a known start state
 * before the bytes are fed, so no row depends on another. Numeric limits get particular attention,
 * because parameters larger than 16 bits must neither wrap nor move the cursor off the canvas.
 */
#include "ansi/interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/art_rig.h"

namespace {

using ansi::ParserState;
using test_support::ArtRig;

const std::string kEsc = "\x1b";

// Feeds each piece with one feedText call.
void feed(ArtRig& rig, const std::vector<std::string>& pieces) {
  // Parser state and parameter text have to survive from one feedText call to the next, which is
  // what feeding in pieces exercises.
  for (const std::string& piece : pieces) rig.interpreter.feedText(piece);
}

TEST(AnsiInterpreter, SequencesSplitAnywhereActAsWhole) {
  const std::string whole = kEsc + "[1;31mX";
  // The bound is inclusive: the first and last cuts give one empty piece and one whole one, so an
  // empty feedText must also change nothing.
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    ArtRig rig;
    rig.canvas.attribute().currentAttribute = 0x07;
    rig.canvas.setCursor(1, 1);
    feed(rig, {whole.substr(0, cut), whole.substr(cut)});
    EXPECT_EQ(rig.character(1, 1), 'X');
    // From 07, parameter 1 sets the bright bit (0F), then 31 replaces the foreground with red,
    // which is 4 in an attribute byte: 0C.
    EXPECT_EQ(rig.attribute(1, 1), 0x0C);
    EXPECT_EQ(rig.canvas.cursorColumn, 2);
  }
}

TEST(AnsiInterpreter, StateMachineDropsWhatEndsASequence) {
  struct Case {
    std::string name;
    std::string input;
    std::string drawn;  // the glyphs of row 1 from column 1
    ParserState state;
    std::string parameterText;
  };
  // A byte that ends a sequence early is itself swallowed, and what follows is drawn as text: in
  // ESC [ = 7 h the equals sign goes and "7h" appears. A question mark is skipped without ending
  // anything, so "12;?4" keeps "12;4".
  const std::vector<Case> cases = {
      {"ESC x drops both", kEsc + "xAB", "AB", ParserState::Ground, ""},
      {"equals ends the sequence", kEsc + "[=7h", "7h", ParserState::Ground, ""},
      {"private marker is ignored", kEsc + "[?7hZ", "Z", ParserState::Ground, ""},
      {"lower-case finals end without effect", kEsc + "[2M" + kEsc + "[1S" + kEsc + "[5lQ", "Q", ParserState::Ground,
       ""},
      {"ESC inside a sequence ends it and starts nothing", kEsc + "[3" + kEsc + "[A", "[A", ParserState::Ground, ""},
      {"CR inside a sequence is dropped", "ab" + kEsc + "[1\rc", "abc", ParserState::Ground, ""},
      {"tab inside a sequence is dropped", "ab" + kEsc + "[\tc", "abc", ParserState::Ground, ""},
      {"open escape", "a" + kEsc, "a", ParserState::Escape, ""},
      {"open sequence keeps its parameters", kEsc + "[12;?4", "", ParserState::ControlSequence, "12;4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    // The read-back below stops at the first zero cell, so row 1 must hold nothing before the
    // input is drawn.
    rig.clearVideoMemory();
    rig.canvas.setCursor(1, 1);
    rig.interpreter.feedText(c.input);
    std::string drawn;
    for (int column = 1; column <= 80 && rig.character(column, 1) != 0; ++column) {
      drawn += static_cast<char>(rig.character(column, 1));
    }
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_EQ(rig.interpreter.parserState, c.state);
    EXPECT_EQ(rig.interpreter.parameterText(), c.parameterText);
  }
}

// Each sequence is left without a final byte, so its parameters stay in the text for nextParameter
// to take off one by one.
TEST(AnsiInterpreter, NextParameterTakesNumbersOffTheFront) {
  struct Case {
    std::string text;
    std::vector<int16_t> values;  // successive results
    std::string left;
  };
  // A number goes together with the semicolon after it: "12;5" gives 12 and leaves "5". An empty
  // parameter or an exhausted text gives 0, and anything above 32767 is held at 32767.
  const std::vector<Case> cases = {
      {"12;5", {12}, "5"},    {"12;5", {12, 5}, ""},
      {";5", {0}, "5"},       {"1;", {1}, ""},
      {"", {0, 0}, ""},       {";;", {0}, ";"},
      {"007", {7}, ""},       {"32767", {32767}, ""},
      {"32768", {32767}, ""}, {"99999999999;3", {32767, 3}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    ArtRig rig;
    rig.interpreter.feedText(kEsc + "[" + c.text);
    for (const int16_t expected : c.values) EXPECT_EQ(rig.interpreter.nextParameter(), expected);
    EXPECT_EQ(rig.interpreter.parameterText(), c.left);
  }
}

TEST(AnsiInterpreter, CursorCommandsClampToTheCanvasAndTheFirstScreen) {
  struct Case {
    std::string name;
    uint8_t column, row;
    std::string sequence;
    uint16_t expectedColumn, expectedRow;
  };
  // Down is limited to row 25 even when the cursor starts lower, so 40 becomes 25, while up only
  // stops at row 1 and 200 less 20 stays at 180. In the huge position 65537 would wrap to 1 in 16
  // bits; the expected 80,25 shows that it is limited instead.
  const std::vector<Case> cases = {
      {"position", 1, 1, "[5;10H", 10, 5},
      {"position, row only", 7, 7, "[5H", 1, 5},
      {"position, column only", 7, 7, "[;10H", 10, 1},
      {"position home", 7, 7, "[H", 1, 1},
      {"position with f", 7, 7, "[3;4f", 4, 3},
      {"position zeros count as 1", 7, 7, "[0;0H", 1, 1},
      {"position beyond the screen", 7, 7, "[40;100H", 80, 25},
      {"position further parameters ignored", 7, 7, "[2;3;4;5H", 3, 2},
      {"down from row 40 goes up to 25", 5, 40, "[B", 5, 25},
      {"down by default one", 5, 3, "[B", 5, 4},
      {"up stops at 1", 5, 3, "[5A", 5, 1},
      {"up below the screen", 5, 200, "[20A", 5, 180},
      {"forward stops at 80", 70, 2, "[20C", 80, 2},
      {"forward 0 is one", 70, 2, "[0C", 71, 2},
      {"back stops at 1", 5, 2, "[10D", 1, 2},
      {"only the first parameter counts", 10, 10, "[2;9A", 10, 8},
      {"huge up", 5, 9, "[40000A", 5, 1},
      {"huge down", 5, 9, "[40000B", 5, 25},
      {"huge forward", 5, 9, "[65535C", 80, 9},
      {"huge back", 5, 9, "[99999D", 1, 9},
      {"huge position", 5, 9, "[65537;65537H", 80, 25},
      {"erase screen homes", 40, 20, "[2J", 1, 1},
      {"erase line stays", 40, 20, "[K", 40, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    rig.canvas.setCursor(c.column, c.row);
    rig.interpreter.feedText(kEsc + c.sequence);
    EXPECT_EQ(rig.canvas.cursorColumn, c.expectedColumn);
    EXPECT_EQ(rig.canvas.cursorRow, c.expectedRow);
    EXPECT_EQ(rig.canvas.highestRow, 0);  // cursor commands draw nothing
    EXPECT_EQ(rig.interpreter.parserState, ParserState::Ground);
  }
}

// A tab goes to the next multiple of eight, never staying put: from 7 to 8, but from 8 to 16. From
// 80 there is no further stop, so the cursor goes to column 1 of the next row. The tab draws
// nothing and keeps the attribute.
TEST(AnsiInterpreter, TabStopsAreMultiplesOfEight) {
  struct Case {
    uint8_t column;
    uint16_t expectedColumn, expectedRow;
  };
  const std::vector<Case> cases = {{1, 8, 3}, {7, 8, 3}, {8, 16, 3}, {15, 16, 3}, {72, 80, 3}, {79, 80, 3}, {80, 1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("from column " + std::to_string(c.column));
    ArtRig rig;
    rig.clearVideoMemory();
    rig.canvas.attribute().currentAttribute = 0x1E;
    rig.canvas.setCursor(c.column, 3);
    rig.interpreter.feedChar('\t');
    EXPECT_EQ(rig.canvas.cursorColumn, c.expectedColumn);
    EXPECT_EQ(rig.canvas.cursorRow, c.expectedRow);
    EXPECT_EQ(rig.canvas.highestRow, 0);
    EXPECT_EQ(rig.character(c.column, 3), 0x00);
    EXPECT_EQ(rig.canvas.attribute().currentAttribute, 0x1E);
  }
}

TEST(AnsiInterpreter, SelectGraphicRenditionAppliesEveryParameter) {
  struct Case {
    std::string name;
    uint8_t start;
    std::string sequence;
    uint8_t expected;
  };
  // Parameters apply from left to right, so ";1" first resets 4C to 07 and then brightens it to
  // 0F. Reverse swaps the colours without the bright bit: 1E has foreground E and background 1,
  // giving 61. The code 65567 is 65536 + 31 and would turn the text red if it wrapped.
  const std::vector<Case> cases = {
      {"no parameters reset", 0x1E, "[m", 0x07},
      {"zero resets", 0x9E, "[0m", 0x07},
      {"bright yellow on blue", 0x07, "[1;33;44m", 0x1E},
      {"trailing semicolon adds nothing", 0x14, "[1;m", 0x1C},
      {"leading empty parameter resets", 0x4C, "[;1m", 0x0F},
      {"reverse", 0x1E, "[7m", 0x61},
      {"huge code changes nothing", 0x1E, "[40000m", 0x1E},
      {"huge code wraps to nothing", 0x1E, "[65567m", 0x1E},
      {"300 semicolons each reset", 0x1E, "[" + std::string(300, ';') + "m", 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    rig.canvas.attribute().currentAttribute = c.start;
    rig.interpreter.feedText(kEsc + c.sequence);
    EXPECT_EQ(rig.canvas.attribute().currentAttribute, c.expected);
    EXPECT_EQ(rig.interpreter.parserState, ParserState::Ground);
  }
}

TEST(AnsiInterpreter, ParameterTextKeeps255Characters) {
  ArtRig rig;
  // The characters past the 255th are dropped while the sequence stays open; they neither end it
  // nor push out earlier ones.
  rig.interpreter.feedText(kEsc + "[" + std::string(300, ';'));
  EXPECT_EQ(rig.interpreter.parameterText(), std::string(255, ';'));
}

TEST(AnsiInterpreter, SaveAndRestoreTheCursor) {
  ArtRig rig;
  // Before any save the restore goes home.
  rig.canvas.setCursor(30, 12);
  rig.interpreter.feedText(kEsc + "[u");
  EXPECT_EQ(rig.canvas.cursorColumn, 1);
  EXPECT_EQ(rig.canvas.cursorRow, 1);

  // Row 140 lies below the first screen, where a position command would stop at 25; save and
  // restore must keep the row unlimited.
  rig.canvas.setCursor(17, 140);
  rig.interpreter.feedText(kEsc + "[s" + kEsc + "[H" + "abc" + kEsc + "[9;9H" + kEsc + "[u");
  EXPECT_EQ(rig.canvas.cursorColumn, 17);
  EXPECT_EQ(rig.canvas.cursorRow, 140);
  // Restoring does not use up the saved position, so it still holds the same place afterwards.
  EXPECT_EQ(rig.canvas.savedPosition().column(), 17);
  EXPECT_EQ(rig.canvas.savedPosition().row(), 140);
}

}  // namespace
