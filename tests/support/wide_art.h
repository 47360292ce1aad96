// Art wider than 80 columns for tests: rows of glyphs whose colour says
// where each cell belongs, and a SAUCE record that declares the width.
// Header only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace test_support {

// A SAUCE 00 record of 128 bytes with the data type, file type and width
// (TInfo1) given; everything else zero.
inline std::string sauceDeclaringWidth(uint16_t width, uint8_t dataType = 1, uint8_t fileType = 1) {
  std::string record(128, '\0');
  record.replace(0, 7, "SAUCE00");
  record[94] = static_cast<char>(dataType);
  record[95] = static_cast<char>(fileType);
  record[96] = static_cast<char>(width & 0xFF);
  record[97] = static_cast<char>(width >> 8);
  return record;
}

// The SGR sequence that gives the attribute of VGA foreground colour 0-15
// on black (ANSI numbers red 1 and blue 4 where the VGA has them the other
// way round).
inline std::string foregroundSgr(int colour) {
  constexpr int kAnsiOfVga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return "\x1b[0;" + std::string(colour >= 8 ? "1;" : "") + "3" + std::to_string(kAnsiOfVga[colour % 8]) + "m";
}

// `rows` rows of exactly `columns` glyphs without line ends (each row wraps
// into the next by itself), the glyph and colour of 0-based (column, row)
// from `cell`, then Ctrl-Z and a SAUCE record declaring `columns`.
struct WideCell {
  uint8_t glyph;
  int colour;
};
inline std::string wideArt(int columns, int rows, const std::function<WideCell(int, int)>& cell,
                           int declaredWidth = -1) {
  std::string art;
  int current = -1;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const WideCell c = cell(column, row);
      if (c.colour != current) art += foregroundSgr(c.colour);
      current = c.colour;
      art += static_cast<char>(c.glyph);
    }
  }
  art += '\x1a';
  return art + sauceDeclaringWidth(static_cast<uint16_t>(declaredWidth < 0 ? columns : declaredWidth));
}

}  // namespace test_support
