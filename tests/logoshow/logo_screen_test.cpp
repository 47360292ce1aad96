/*
 * Checks the logo's compiled-in text screen cell by cell, and the renderer that turns its ANSI
 * source into such a screen. The layout tests read the shared constant logoScreen through cellAt
 * and between them cover all 25 rows: blank rows, logo rows and text lines, then the colours of
 * the whole screen. The source tests call renderLogoSource, first on the art in the tree, which
 * must give exactly the compiled-in bytes, then on small strings that pin down what it accepts and
 * how it reports errors.
 */
#include "logoshow/logo_screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "logoshow/logo_source.h"

namespace {

using logoshow::logoScreen;

struct Cell {
  uint8_t character;
  uint8_t attribute;
  int foreground() const { return attribute & 0x0F; }
  // Three bits only: bit 7 is the blink flag, so 0x7C gives background 7 and foreground 12. The
  // colour test checks blink separately, on the raw attribute.
  int background() const { return (attribute >> 4) & 0x07; }
};

// Row and column from 1.
Cell cellAt(int column, int row) {
  // Two bytes a cell, character first: column 3 of row 2 is (80 + 2) * 2 = 164. Nothing is
  // range-checked, so callers must stay within 1..80 and 1..25.
  const std::size_t offset = static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2;
  return {logoScreen[offset], logoScreen[offset + 1]};
}

// Code page 437: B0h-B2h are the shades, DBh-DFh the full and half blocks, FEh the small square.
bool isBlockOrShade(uint8_t c) { return (c >= 0xB0 && c <= 0xB2) || (c >= 0xDB && c <= 0xDF) || c == 0xFE; }

TEST(LogoScreen, BlankRowsAreWhiteOnBlackSpaces) {
  // The end-to-end test treats these same rows as blank and expects one colour per scan line
  // there, so the two lists must change together.
  for (const int row : {1, 2, 3, 18, 19, 23, 24, 25}) {
    for (int column = 1; column <= 80; ++column) {
      const Cell cell = cellAt(column, row);
      ASSERT_EQ(cell.character, ' ') << "column " << column << " row " << row;
      ASSERT_EQ(cell.attribute, 0x0F) << "column " << column << " row " << row;
    }
  }
}

TEST(LogoScreen, LogoRowsUseOnlyBlocksAndShadesMostlyInTheMiddleWithOneWideRow) {
  int inMiddle = 0;
  int drawn = 0;
  int wideRows = 0;
  for (int row = 4; row <= 17; ++row) {
    // Starting values no column can reach; a row with nothing drawn keeps them and does not count
    // as wide.
    int first = 81;
    int last = 0;
    for (int column = 1; column <= 80; ++column) {
      const Cell cell = cellAt(column, row);
      if (cell.character == ' ') continue;
      ASSERT_TRUE(isBlockOrShade(cell.character))
          << "column " << column << " row " << row << " code " << int{cell.character};
      ++drawn;
      if (column >= 17 && column <= 63) ++inMiddle;
      first = std::min(first, column);
      last = std::max(last, column);
    }
    if (first < 17 || last > 63) {
      ++wideRows;
      EXPECT_EQ(first, 3) << "row " << row;
      EXPECT_EQ(last, 75) << "row " << row;
    }
  }
  EXPECT_EQ(wideRows, 1);
  EXPECT_GT(drawn, 300);  // a logo, not a sketch
  EXPECT_GT(inMiddle, drawn * 8 / 10);
}

TEST(LogoScreen, ThreeShortCentredTextLines) {
  for (int row = 20; row <= 22; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    int first = 81;
    int last = 0;
    for (int column = 1; column <= 80; ++column) {
      const Cell cell = cellAt(column, row);
      if (cell.character == ' ') continue;
      ASSERT_GE(cell.character, 0x21);
      ASSERT_LE(cell.character, 0x7E);
      first = std::min(first, column);
      last = std::max(last, column);
    }
    // Fails on an empty row, where first is still 81 and last 0.
    ASSERT_LE(first, last);
    EXPECT_LE(last - first + 1, 50);                    // short
    // Compares the left and right margins: text in columns 20 to 60 leaves 19 and 20, a difference
    // of 1.
    EXPECT_LE(std::abs((first - 1) - (80 - last)), 2);  // centred
  }
}

TEST(LogoScreen, ColoursAndTheThirtyNineCellsThatHideTheBars) {
  const std::set<int> allowed{15, 12, 8, 7, 4};
  int red = 0;
  int grey = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell cell = cellAt(column, row);
      SCOPED_TRACE("column " + std::to_string(column) + " row " + std::to_string(row));
      ASSERT_EQ(cell.attribute & 0x80, 0) << "blink";
      ASSERT_TRUE(allowed.count(cell.foreground())) << "foreground " << cell.foreground();
      if (cell.background() == 0) continue;
      ASSERT_TRUE(row >= 7 && row <= 14);
      ASSERT_TRUE(isBlockOrShade(cell.character));  // inside the logo
      if (cell.background() == 4) {
        ++red;
      } else if (cell.background() == 7) {
        ++grey;
      } else {
        ADD_FAILURE() << "background " << cell.background();
      }
    }
  }
  EXPECT_EQ(red, 29);
  EXPECT_EQ(grey, 10);
}

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(LogoSource, TheSourceInTheTreeIsTheImageCompiledIn) {
  // The path is relative, so the working directory matters.
  std::ifstream in("art/logo/logo.ans", std::ios::binary);
  ASSERT_TRUE(in) << "run from the source root";
  const std::vector<uint8_t> source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  const auto image = logoshow::renderLogoSource(source, error);
  ASSERT_TRUE(image) << error;
  // Every character and attribute must match, so an edit to the art needs the compiled-in image
  // updated too.
  EXPECT_TRUE(*image == logoScreen);
}

TEST(LogoSource, RendersTheSubsetAndRejectsEverythingElse) {
  struct Case {
    std::string name;
    std::string source;
    bool ok;
    // Offsets count from 0, and a bad escape sequence is reported at its ESC, not where parsing
    // stopped.
    std::string errorStart;
  };
  const Case cases[] = {
      {"colours, line end, cursor forward", "\x1b[0;1;31;47mA\r\n\x1b[2CB", true, ""},
      {"Ctrl-Z ends the text, SAUCE after it is ignored", "A\x1aSAUCE00\x1b[9Z", true, ""},
      {"80 columns fit", std::string(80, 'x'), true, ""},
      {"the 81st column does not", std::string(81, 'x'), false, "byte 80:"},
      {"a 26th row", std::string(25, '\n') + "x", false, "byte 25:"},
      {"cursor positioning is not ours", "\x1b[5;5H", false, "byte 0: unsupported"},
      {"a lone ESC", "ab\x1b", false, "byte 2:"},
      {"unterminated sequence", "\x1b[1;3", false, "byte 0: unterminated"},
      {"tab", "a\tb", false, "byte 1:"},
      {"huge parameter", "\x1b[1234567m", false, "byte 0: parameter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto image = logoshow::renderLogoSource(bytes(c.source), error);
    EXPECT_EQ(image.has_value(), c.ok) << error;
    if (!c.ok) {
      // A search allowed to match only at position 0, so just the start of the message is fixed.
      EXPECT_EQ(error.rfind(c.errorStart, 0), 0U) << error;
    }
  }

  std::string error;
  const auto image = logoshow::renderLogoSource(bytes(cases[0].source), error);
  ASSERT_TRUE(image);
  EXPECT_EQ((*image)[0], 'A');
  EXPECT_EQ((*image)[1], 0x7C);       // bright red on light grey
  EXPECT_EQ((*image)[160 + 4], 'B');  // row 2, column 3
  // The colours set before A carry over the line end and the cursor move: bold adds 8 to red 4,
  // giving Ch, over background 7.
  EXPECT_EQ((*image)[160 + 5], 0x7C);
  EXPECT_EQ((*image)[2], ' ');  // undrawn cells are blanks in 0Fh
  EXPECT_EQ((*image)[3], 0x0F);
}

}  // namespace
