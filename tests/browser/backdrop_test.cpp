// The geometry of the backdrop that the browser draws its list over.
#include "browser/backdrop.h"

#include <gtest/gtest.h>

namespace {

// Rows and columns count from 1, with 160 bytes a row and two a cell: row 16, column 2 is byte 15
// * 160 + 2 = 2402, and its attribute is the byte after.
uint8_t character(int row, int column) {
  return browser::backdropScreen[static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2)];
}
uint8_t attribute(int row, int column) {
  return browser::backdropScreen[static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2 + 1)];
}
// Code page 437 has its shades at 0xB0 to 0xB2 and its full and half blocks at 0xDB to 0xDF.
bool isBlock(uint8_t c) { return (c >= 0xB0 && c <= 0xB2) || (c >= 0xDB && c <= 0xDF); }

TEST(Backdrop, LeavesTheListWindowAndTheBottomRowsBlank) {
  for (int row = 16; row <= 22; ++row) {
    for (int column = 2; column <= 79; ++column) {
      SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
      EXPECT_EQ(character(row, column), 0x20);
      // A space shows only its background, so the foreground bits may hold any colour.
      EXPECT_EQ(attribute(row, column) & 0x70, 0);  // black background
    }
    // Decorations at both sides.
    EXPECT_NE(character(row, 1), 0x20) << row;
    EXPECT_NE(character(row, 80), 0x20) << row;
  }
  for (int column = 1; column <= 80; ++column) {
    SCOPED_TRACE(testing::Message() << "column " << column);
    EXPECT_TRUE(isBlock(character(23, column)));
    EXPECT_EQ(attribute(23, column), 0x08);
    for (int row = 24; row <= 25; ++row) {
      EXPECT_EQ(character(row, column), 0x20);
      EXPECT_EQ(attribute(row, column) & 0x70, 0);
    }
  }
}

TEST(Backdrop, HasATitlePicture) {
  int drawn = 0;
  for (int row = 1; row <= 15; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // Both 0x20 and 0 appear blank on the screen, so neither counts as part of the picture.
      if (character(row, column) != 0x20 && character(row, column) != 0) ++drawn;
      EXPECT_EQ(attribute(row, column) & 0x80, 0) << "no blinking cells";
    }
  }
  EXPECT_GT(drawn, 300);
}

}  // namespace
