// The frame as terminal cells, and the painter's escape sequences read back
// by a small model of a terminal.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "frontend/terminal_glyphs.h"
#include "frontend/terminal_screen.h"
#include "platform/pc.h"
#include "platform/emulated/vga/vga_tables.h"

namespace {

using frontend::TerminalCell;
using frontend::TerminalPainter;
using frontend::TerminalPicture;
using platform::emulated::ScannedFrame;

// Two halves are tested here: a scanned frame and text memory resolved into a picture of cells,
// and a picture painted as escape sequences. The painted bytes are fed to a model terminal, whose
// grid must then match the picture, and its count of glyphs written shows how much was sent.
// Painter and terminal both remember the last picture, so every paint has to be fed, in order, to
// the same terminal; the output string is cleared between paints so that no bytes are fed twice.
// The last tests cover the choice of colours for terminals of different depth.
constexpr int kColumns = 80, kRows = 25;

// Each scan line carries its own DAC entry 0. All are set to the palette's first entry, so
// background 0 is the same down the whole frame until a test changes a line.
ScannedFrame defaultFrame() {
  ScannedFrame frame;
  frame.palette = platform::emulated::defaultTextDac();
  for (auto& line : frame.dac0) line = frame.palette[0];
  return frame;
}

// A text colour, 0 to 15, goes through two tables: attribute to DAC entry, then DAC entry to RGB.
// Colour 6 becomes entry 20 and so 0xAA5500. Using the number directly as a DAC entry would give
// the wrong brown.
uint32_t colour(int textColour) {
  return platform::emulated::dacToRgb(
      platform::emulated::defaultTextDac()[platform::emulated::kAttributeToDac[static_cast<std::size_t>(textColour)]]);
}

// The terminal as far as the painter drives it: cursor positioning, SGR
// with 24-bit colours and underline, UTF-8 glyphs, clear, a scroll region
// scrolled up and down (the lines brought in erased in the current
// background, as xterm and tmux do).
class ModelTerminal {
 public:
  struct Cell {
    char32_t glyph = U' ';
    uint32_t foreground = 0, background = 0;
    bool underline = false;
  };
  // The scroll region starts as the whole screen; its top and bottom are zero-based rows, both
  // inclusive.
  ModelTerminal(int columns, int rows)
      : columns_(columns), rows_(rows), bottom_(rows - 1), cells_(static_cast<std::size_t>(columns * rows)) {}

  // Reads one escape sequence or one UTF-8 glyph at a time. Nothing half-read is kept between
  // calls, so the bytes must hold whole sequences, while cursor, colours and scroll region carry
  // over. A failed ASSERT leaves only this method; the calling test goes on.
  void feed(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        std::size_t j = i + 2;
        // Starting with one zero means a sequence without numbers still has a parameter: ESC [ m
        // reads as {0}, a reset, and ESC [ r as a single value, which the region command takes as
        // the whole screen.
        std::vector<int> parameters{0};
        while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';')) {
          if (bytes[j] == ';') {
            parameters.push_back(0);
          } else {
            parameters.back() = parameters.back() * 10 + (bytes[j] - '0');
          }
          ++j;
        }
        ASSERT_LT(j, bytes.size());
        command(bytes[j], parameters);
        i = j + 1;
        continue;
      }
      // The lead byte gives the length and the top bits, and each following byte adds six more. E2
      // 96 88 starts as 0x2, becomes 0x96 and then 0x2588, the full block.
      char32_t c = 0;
      int length = 1;
      if (b < 0x80) {
        c = b;
      } else if (b < 0xE0) {
        c = b & 0x1F;
        length = 2;
      } else if (b < 0xF0) {
        c = b & 0x0F;
        length = 3;
      } else {
        c = b & 0x07;
        length = 4;
      }
      for (int k = 1; k < length; ++k)
        c = c << 6 | (static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]) & 0x3F);
      i += static_cast<std::size_t>(length);
      ++glyphsWritten;
      // An index outside the grid makes at() throw, which fails the test instead of writing over
      // other memory.
      Cell& cell = cells_.at(static_cast<std::size_t>(row_ * columns_ + column_));
      cell = Cell{c, foreground_, background_, underline_};
      ++column_;
    }
  }
  const Cell& at(int row, int column) const { return cells_.at(static_cast<std::size_t>(row * columns_ + column)); }
  // Counts glyphs drawn, spaces included, but not cells moved or blanked by a scroll or a clear.
  // Tests set it to zero before the paint they measure.
  int glyphsWritten = 0;

 private:
  void command(char final, const std::vector<int>& p) {
    if (final == 'H') {
      // The sequence counts rows and columns from 1, the model from 0. Both numbers must be given,
      // as at(1) throws without the second.
      row_ = p.at(0) - 1;
      column_ = p.at(1) - 1;
    } else if (final == 'J') {
      for (Cell& cell : cells_) cell = Cell{};
    } else if (final == 'r') {
      // Setting or resetting the region also moves the cursor to the top left, as real terminals
      // do, so the painter has to position it again before it writes.
      top_ = p.size() == 2 ? p[0] - 1 : 0;
      bottom_ = p.size() == 2 ? p[1] - 1 : rows_ - 1;
      row_ = column_ = 0;
    } else if (final == 'S' || final == 'T') {
      // The count must be written out: with no number the parameter is 0 and nothing scrolls.
      for (int n = 0; n < p.at(0); ++n) scrollOnce(final == 'S');
    } else if (final == 'm') {
      for (std::size_t k = 0; k < p.size(); ++k) {
        if (p[k] == 0) {
          foreground_ = background_ = 0;
          underline_ = false;
        } else if (p[k] == 4) {
          underline_ = true;
        } else if (p[k] == 24) {
          underline_ = false;
        } else if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
          const uint32_t rgb = static_cast<uint32_t>(p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4]);
          (p[k] == 38 ? foreground_ : background_) = rgb;
          // A colour takes five parameters: 38;2;170;0;0 sets the foreground to 0xAA0000. The four
          // after the 38 are skipped here, or the zeros among them would be read as resets and a 4
          // as underline.
          k += 4;
        }
      }
    }
  }
  void scrollOnce(bool up) {
    const auto line = [this](int row) { return cells_.begin() + row * columns_; };
    if (up) {
      std::copy(line(top_ + 1), line(bottom_ + 1), line(top_));
    } else {
      // Moving lines down overlaps towards the end, so the copy runs from the last line backwards;
      // a forward copy would repeat the top line. Moving up, the forward copy is the right one.
      std::copy_backward(line(top_), line(bottom_), line(bottom_ + 1));
    }
    // The line brought in spans the full width of the terminal in the current background. A
    // painter that scrolls with a colour still set therefore leaves a stripe beside the picture.
    std::fill(line(up ? bottom_ : top_), line(up ? bottom_ : top_) + columns_, Cell{U' ', 0, background_, false});
  }
  int columns_, rows_;
  int top_ = 0, bottom_;
  std::vector<Cell> cells_;
  int row_ = 0, column_ = 0;
  uint32_t foreground_ = 0, background_ = 0;
  bool underline_ = false;
};

// Top and left are zero-based, one less than the viewport's numbers. The picture is indexed by its
// full width of 80 even when fewer columns are compared. Glyphs are looked up in code page 437, so
// this does not suit a painter given another font.
void expectShows(const ModelTerminal& terminal, const TerminalPicture& picture, int top, int left, int rows = kRows,
                 int columns = kColumns) {
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const TerminalCell& want = picture[static_cast<std::size_t>(row * kColumns + column)];
      const ModelTerminal::Cell& got = terminal.at(top + row, left + column);
      ASSERT_EQ(static_cast<uint32_t>(got.glyph), static_cast<uint32_t>(frontend::terminalGlyph(want.code)))
          << "row " << row << " column " << column;
      ASSERT_EQ(got.foreground, want.foreground) << "row " << row << " column " << column;
      ASSERT_EQ(got.background, want.background) << "row " << row << " column " << column;
      ASSERT_EQ(got.underline, want.underline) << "row " << row << " column " << column;
    }
  }
}

TEST(TerminalScreenTest, CellsOfTheFrame) {
  std::vector<uint8_t> memory(platform::kTextMemoryBytes, 0);
  // A cell is two bytes, the code and then the attribute, so cell 80, the start of the second row,
  // lies at byte 160.
  const auto put = [&memory](uint32_t cell, uint8_t code, uint8_t attribute) {
    memory[cell * 2] = code;
    memory[cell * 2 + 1] = attribute;
  };
  put(0, 'A', 0x1E);        // yellow on blue
  put(1, 0x01, 0x06);       // brown: DAC entry 20, not 6
  put(2, 'B', 0xCF);        // blinking, background 4 (red)
  put(80, 'C', 0x07);       // row 2
  put(80 * 25, 'D', 0x07);  // row 26, shown once the origin moves a row

  struct Case {
    const char* name;
    uint16_t startAddress;
    uint8_t presetRowScan;
    bool blinkOn;
    char topLeft;
  };
  // With cells 16 lines high, a preset of 8 or more moves the origin on by a row. Start address 80
  // with preset 15 therefore begins at cell 160, which was never written and holds code 0.
  const Case cases[] = {
      {"origin 0", 0, 0, true, 'A'},
      {"preset 7 rounds down", 0, 7, true, 'A'},
      {"preset 8 rounds up to the next row", 0, 8, true, 'C'},
      {"start address one row on", 80, 0, true, 'C'},
      {"start address one row on, preset 15", 80, 15, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScannedFrame frame = defaultFrame();
    frame.startAddress = c.startAddress;
    frame.presetRowScan = c.presetRowScan;
    frame.blinkPhaseOn = c.blinkOn;
    TerminalPicture picture{};
    frontend::resolveTerminalPicture(frame, memory, picture);
    EXPECT_EQ(picture[0].code, static_cast<uint8_t>(c.topLeft));
  }

  ScannedFrame frame = defaultFrame();
  TerminalPicture picture{};
  frontend::resolveTerminalPicture(frame, memory, picture);
  EXPECT_EQ(picture[0].foreground, colour(14));
  EXPECT_EQ(picture[0].background, colour(1));
  EXPECT_EQ(picture[1].foreground, 0xAA5500u);  // the EGA brown
  // In 0xCF the top bit is blink, the next three give background 4 and the low four foreground 15.
  // Blink is not part of the background, which would otherwise be 12.
  EXPECT_EQ(picture[2].foreground, colour(15));
  EXPECT_EQ(picture[2].background, colour(4));
  frame.blinkPhaseOn = false;
  frontend::resolveTerminalPicture(frame, memory, picture);
  EXPECT_EQ(picture[2].foreground, colour(4)) << "the off phase hides the foreground";
  EXPECT_EQ(picture[0].foreground, colour(14)) << "cells without blink stay";

  // The row shows the DAC entry 0 of its middle scan line, so bars become bands.
  frame = defaultFrame();
  frame.dac0[3 * 16 + 8] = {0x3F, 0x00, 0x00};
  frame.dac0[3 * 16 + 2] = {0x00, 0x3F, 0x00};
  frontend::resolveTerminalPicture(frame, memory, picture);
  EXPECT_EQ(picture[3 * kColumns + 5].background, 0xFF0000u);
  EXPECT_EQ(picture[4 * kColumns + 5].background, 0x000000u);
  EXPECT_EQ(picture[0 * kColumns + 1].background, 0x000000u);
}

TEST(TerminalScreenTest, TheCursorShowsInItsPhase) {
  std::vector<uint8_t> memory(platform::kTextMemoryBytes, 0);
  memory[2 * 2] = 'x';
  memory[2 * 2 + 1] = 0x0A;
  ScannedFrame frame = defaultFrame();
  frame.cursorVisible = true;
  frame.cursorAddress = 2;
  frame.cursorStart = 14;
  frame.cursorEnd = 15;
  TerminalPicture picture{};
  frontend::resolveTerminalPicture(frame, memory, picture);
  EXPECT_TRUE(picture[2].underline);
  EXPECT_EQ(picture[2].code, 'x');
  frame.cursorStart = 0;  // a block
  frontend::resolveTerminalPicture(frame, memory, picture);
  EXPECT_EQ(picture[2].code, 0xDB);
  EXPECT_EQ(picture[2].foreground, colour(10));
  // The same picture is resolved again, so the block left in it by the call before has to give way
  // to the character in memory.
  frame.cursorPhaseOn = false;
  frontend::resolveTerminalPicture(frame, memory, picture);
  EXPECT_EQ(picture[2].code, 'x');
  EXPECT_FALSE(picture[2].underline);
}

// The picture has the rows the mode has: its lines over the cell height.
TEST(TerminalScreenTest, ThePictureHasTheRowsOfTheMode) {
  std::vector<uint8_t> memory(platform::kTextMemoryBytes, 0);
  // Each row is marked in its first column with a character of its own, repeating after 40 rows,
  // so a wrong row length shows up as a wrong mark.
  for (uint32_t row = 0; row < 60; ++row) memory[row * kColumns * 2] = static_cast<uint8_t>('0' + row % 40);
  struct Case {
    const char* name;
    uint16_t lines;
    uint8_t maxScanLine;
    int rows;
  };
  // The highest scan line is the cell height less one, and a row that does not fit whole is left
  // out: 350 lines with a highest line of 7 give 350 / 8 = 43 rows, and 480 / 19 gives 25.
  const Case cases[] = {
      {"mode 3", 400, 15, 25},       {"8x8 at 400 lines", 400, 7, 50}, {"8x8 at 350 lines", 350, 7, 43},
      {"8x14 at 350 lines", 350, 13, 25}, {"8x19 at 480 lines", 480, 18, 25}, {"8x8 at 480 lines", 480, 7, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScannedFrame frame = defaultFrame();
    frame.visibleLines = c.lines;
    frame.maxScanLine = c.maxScanLine;
    TerminalPicture picture{};
    frontend::resolveTerminalPicture(frame, memory, picture);
    ASSERT_EQ(picture.rows, c.rows);
    for (int row = 0; row < c.rows; ++row) {
      EXPECT_EQ(picture[static_cast<std::size_t>(row * kColumns)].code, static_cast<uint8_t>('0' + row % 40))
          << "row " << row;
    }
  }
}

// A 50-row picture fills a terminal tall enough; a shorter one shows its top
// rows, as it shows the top of 25 rows in fewer.
TEST(TerminalScreenTest, FiftyRowsShowWhereTheTerminalHasThem) {
  std::mt19937 random(50);
  TerminalPicture picture{};
  picture.rows = 50;
  for (TerminalCell& cell : picture) {
    cell.code = static_cast<uint8_t>(random());
    cell.foreground = colour(static_cast<int>(random() % 16));
    cell.background = colour(static_cast<int>(random() % 8));
  }
  struct Case {
    const char* name;
    int terminalRows;
    int top;
    int rowsShown;
  };
  const Case cases[] = {{"52 rows, centred", 52, 2, 50}, {"50 rows", 50, 1, 50}, {"40 rows, the top 40", 40, 1, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelTerminal terminal(kColumns, c.terminalRows);
    TerminalPainter painter;
    // The viewport is the top row and left column, counted from 1, then the rows and columns
    // available. With 52 rows and top 2 that is 51 rows, one more than the picture needs.
    painter.setViewport(c.top, 1, c.terminalRows - c.top + 1, kColumns);
    std::string out;
    painter.paint(picture, out);
    terminal.feed(out);
    expectShows(terminal, picture, c.top - 1, 0, c.rowsShown);

    // Back to 25 rows: all painted again.
    TerminalPicture fewer = picture;
    fewer.rows = kRows;
    out.clear();
    painter.paint(fewer, out);
    terminal.feed(out);
    expectShows(terminal, fewer, c.top - 1, 0, kRows);
    EXPECT_EQ(terminal.at(c.top - 1 + kRows, 0).glyph, U' ') << "the rows below are cleared";
  }
}

// The painter writes each code as the loaded font's character; a change of
// font paints every cell again. The cursor's block stays a block.
TEST(TerminalScreenTest, CodesShowAsTheLoadedFontsCharacters) {
  TerminalPicture picture{};
  for (TerminalCell& cell : picture) cell.code = ' ';
  picture[0].code = 0xE9;
  picture[1].code = 0xDB;
  picture[2].code = 0xDB;
  // Cells 1 and 2 have the same code, but this text takes the place of the font's character. After
  // the change to Latin-1, cell 1 turns into Û and cell 2 is still a block.
  picture[2].text = U'\u2588';  // the cursor
  ModelTerminal terminal(kColumns, kRows);
  TerminalPainter painter;
  painter.setViewport(1, 1, kRows, kColumns);
  std::string out;
  painter.paint(picture, out);
  terminal.feed(out);
  EXPECT_EQ(terminal.at(0, 0).glyph, U'\u0398');  // CP437's theta
  EXPECT_EQ(terminal.at(0, 1).glyph, U'\u2588');

  // The picture itself stays the same, so only the change of font can make the painter send these
  // cells again.
  painter.setGlyphs(frontend::latin1Glyphs());
  out.clear();
  painter.paint(picture, out);
  terminal.feed(out);
  EXPECT_EQ(terminal.at(0, 0).glyph, U'\u00E9');
  EXPECT_EQ(terminal.at(0, 1).glyph, U'\u00DB');
  EXPECT_EQ(terminal.at(0, 2).glyph, U'\u2588');
}

TEST(TerminalScreenTest, ThePainterSendsOnlyWhatChanged) {
  std::mt19937 random(7);
  TerminalPicture picture{};
  for (TerminalCell& cell : picture) {
    cell.code = static_cast<uint8_t>(random());
    cell.foreground = colour(static_cast<int>(random() % 16));
    cell.background = colour(static_cast<int>(random() % 8));
  }
  ModelTerminal terminal(100, 30);
  TerminalPainter painter;
  // An 80x25 picture centred on 100x30 has 10 columns to its left and 2 rows above, so it starts
  // at row 3, column 11, counted from 1.
  painter.setViewport(3, 11, kRows, kColumns);
  std::string out;
  painter.paint(picture, out);
  terminal.feed(out);
  expectShows(terminal, picture, 2, 10);

  // Nothing changed: nothing is sent.
  out.clear();
  painter.paint(picture, out);
  EXPECT_TRUE(out.empty());

  // A few scattered changes, then a whole row: only those cells are sent.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const int changes = round == 10 ? 80 : 1 + static_cast<int>(random() % 6);
    for (int k = 0; k < changes; ++k) {
      // Random picks can hit the same cell twice, so fewer cells may differ than changes were
      // made; the count of glyphs is therefore an upper bound. Round 10 changes each cell of row
      // 12 once.
      const std::size_t index = round == 10 ? static_cast<std::size_t>(12 * kColumns + k) : random() % picture.size();
      picture[index].code = static_cast<uint8_t>(picture[index].code + 1);
      if (k % 2 == 0) picture[index].background = colour(static_cast<int>(random() % 8));
      if (k % 3 == 0) picture[index].underline = !picture[index].underline;
    }
    out.clear();
    terminal.glyphsWritten = 0;
    painter.paint(picture, out);
    terminal.feed(out);
    expectShows(terminal, picture, 2, 10);
    EXPECT_LE(terminal.glyphsWritten, changes);
  }

  // After invalidate (a resize), everything again.
  out.clear();
  terminal.glyphsWritten = 0;
  painter.invalidate();
  painter.paint(picture, out);
  // The count moves only when the terminal is fed, so it is still zero after the paint; feeding
  // then brings all 2000 glyphs.
  EXPECT_EQ(terminal.glyphsWritten, 0);
  terminal.feed(out);
  EXPECT_EQ(terminal.glyphsWritten, kColumns * kRows);
}

// A picture of distinct rows: row r holds `rows[r]`'s code in every cell,
// in colours of its own.
TerminalPicture rowsPicture(const std::vector<int>& rows) {
  TerminalPicture picture{};
  for (int row = 0; row < kRows; ++row) {
    const int tag = rows[static_cast<std::size_t>(row)];
    for (int column = 0; column < kColumns; ++column) {
      TerminalCell& cell = picture[static_cast<std::size_t>(row * kColumns + column)];
      cell.code = static_cast<uint8_t>('0' + tag % 64);
      cell.foreground = colour(tag % 16);
      cell.background = colour((tag + column) % 8);
    }
  }
  return picture;
}

TEST(TerminalScreenTest, ThePainterScrollsRowsThatMoved) {
  // The art's rows as numbers; the last row a status line that stays.
  const auto view = [](int first, bool statusLine) {
    std::vector<int> rows;
    for (int row = 0; row < kRows; ++row) rows.push_back(first + row);
    if (statusLine) rows.back() = 999;
    return rows;
  };
  struct Case {
    const char* name;
    std::vector<int> before, after;
    int rowsSent;  // at most, of kColumns cells each
  };
  std::vector<int> shuffled = view(0, false);
  std::swap(shuffled[3], shuffled[20]);
  // The last number is the rows that cannot come from what is already shown. Under the status
  // line, rows 1 to 23 move up and only row 24 is new, provided the scroll region leaves the last
  // line out. For the swapped rows a scroll would disturb the others, so just those two are sent.
  const Case cases[] = {
      {"one row down the art", view(0, false), view(1, false), 1},
      {"three rows down the art", view(0, false), view(3, false), 3},
      {"two rows back up", view(5, false), view(3, false), 2},
      {"under a status line that stays", view(0, true), view(1, true), 1},
      {"a page on: nothing to keep", view(0, false), view(25, false), kRows},
      {"two rows swapped: no scroll", view(0, false), shuffled, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelTerminal terminal(100, 30);
    TerminalPainter painter;
    painter.setViewport(3, 11, kRows, kColumns);
    std::string out;
    painter.paint(rowsPicture(c.before), out);
    terminal.feed(out);
    // Something beside the picture, which scrolling must leave blank.
    const TerminalPicture after = rowsPicture(c.after);
    out.clear();
    terminal.glyphsWritten = 0;
    painter.paint(after, out);
    terminal.feed(out);
    expectShows(terminal, after, 2, 10);
    EXPECT_LE(terminal.glyphsWritten, c.rowsSent * kColumns);
    for (int row = 0; row < 30; ++row) {
      // Column 5 lies left of the picture, which starts at column 10 here. A scroll moves whole
      // lines of the terminal, so a background left set while scrolling would show in this column.
      EXPECT_EQ(terminal.at(row, 5).glyph, U' ') << row;
      EXPECT_EQ(terminal.at(row, 5).background, 0u) << row;
    }
  }
}

TEST(TerminalScreenTest, ASmallTerminalShowsTheTopLeftPart) {
  std::vector<int> rows;
  for (int row = 0; row < kRows; ++row) rows.push_back(row);
  ModelTerminal terminal(50, 15);
  TerminalPainter painter;
  painter.setViewport(1, 1, 15, 50);
  std::string out;
  painter.paint(rowsPicture(rows), out);
  terminal.feed(out);  // the model refuses writes outside its cells
  expectShows(terminal, rowsPicture(rows), 0, 0, 15, 50);
  EXPECT_EQ(terminal.glyphsWritten, 15 * 50);
  // Scrolled by a row within what shows.
  rows.erase(rows.begin());
  rows.push_back(25);
  out.clear();
  terminal.glyphsWritten = 0;
  painter.paint(rowsPicture(rows), out);
  terminal.feed(out);
  expectShows(terminal, rowsPicture(rows), 0, 0, 15, 50);
  EXPECT_LE(terminal.glyphsWritten, 50);
}

}  // namespace

namespace {

TEST(TerminalScreenTest, ColoursFollowTheTerminalsDepth) {
  struct Case {
    const char* name;
    const char* colorTerm;
    const char* term;
    frontend::TerminalColours expected;
  };
  // COLORTERM decides first, so screen-256color still gets direct colours. Without it, a name with
  // 256color gives indexed ones, except for tmux. A null pointer stands for a variable that is not
  // set.
  const Case cases[] = {
      {"COLORTERM truecolor", "truecolor", "xterm-256color", frontend::TerminalColours::Direct},
      {"COLORTERM 24bit", "24bit", "screen-256color", frontend::TerminalColours::Direct},
      {"a 256-colour terminal without it", nullptr, "xterm-256color", frontend::TerminalColours::Indexed256},
      {"tmux, which converts for its own terminal", nullptr, "tmux-256color", frontend::TerminalColours::Direct},
      {"anything else", nullptr, "xterm", frontend::TerminalColours::Direct},
      {"no environment at all", nullptr, nullptr, frontend::TerminalColours::Direct},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frontend::terminalColoursFor(c.colorTerm, c.term), c.expected);
  }
}

TEST(TerminalScreenTest, TheNearestXtermColoursOfTheVgaPalette) {
  struct Case {
    uint32_t rgb;
    int expected;
  };
  // The cube's levels are 0, 95, 135, 175, 215 and 255. For 0xAA0000 the red, 170, is nearest to
  // 175, level 3, which gives 16 + 36 * 3 = 124. For 0x555555 the ramp's 88 is closer to 85 than
  // the cube's 95.
  const Case cases[] = {
      {0x000000, 16},   // black: the cube's corner
      {0xFFFFFF, 231},  // white
      {0xAA0000, 124},  // VGA red: (135, 0, 0)
      {0xAA5500, 130},  // VGA brown: (135, 95, 0)
      {0x555555, 240},  // dark grey: on the grey ramp (88)
      {0xAAAAAA, 248},  // light grey: (168)
      {0x5555FF, 63},   // light blue: (95, 95, 255)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rgb);
    EXPECT_EQ(frontend::nearestXtermColour(c.rgb), c.expected);
  }
  // In 256-colour mode the painter names colours by index.
  frontend::TerminalPainter painter;
  painter.setColours(frontend::TerminalColours::Indexed256);
  frontend::TerminalPicture picture{};
  for (auto& cell : picture) cell = {'A', false, 0xAA0000, 0x000000};
  std::string out;
  painter.paint(picture, out);
  // The bytes are searched directly because the model terminal reads only colours given as 38;2 or
  // 48;2.
  EXPECT_NE(out.find("38;5;124;48;5;16m"), std::string::npos);
  EXPECT_EQ(out.find("38;2;"), std::string::npos);
}

}  // namespace
