// Wide art: a canvas of the SAUCE width, its rows a row pitch apart in text
// memory, and the drawing rules at W columns instead of 80.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ansi/art_facts.h"
#include "ansi/canvas.h"
#include "ansi/canvas_width.h"
#include "frontend/host_channel.h"
#include "tests/support/art_rig.h"
#include "tests/support/wide_art.h"

namespace {

using test_support::ArtRig;
using test_support::WideCell;

// Draws `bytes` as the viewer does: the width from the file's SAUCE record
// (or the settings), then the file.
ansi::DrawnArt renderWide(ArtRig& rig, const std::string& bytes, const ansi::Settings& settings = {}) {
  // Clearing text memory first makes each cell the drawing leaves alone read 0/0, which is what
  // the checks on padding cells and on the space past the last row compare against. The returned
  // DrawnArt carries the width and row counts that artFileHints turns into hint texts.
  rig.folder.write("WIDE.ANS", bytes);
  rig.clearVideoMemory();
  return ansi::drawDeclaredArt(rig.pc, rig.reader, "WIDE.ANS", settings);
}

// The cell at 0-based (column, row) of a canvas `pitch` cells a row.
uint8_t glyphAt(ArtRig& rig, int pitch, int column, int row) {
  // A cell is two bytes, glyph then attribute. At pitch 102, column 89 of row 26 is cell 26 * 102
  // + 89 = 2741, so its glyph is byte 5482 and its attribute byte 5483. The pitch has to be the
  // canvas's row pitch, not its column count, or rows after the first are read from the wrong
  // place.
  return rig.pc.textMemory()[static_cast<std::size_t>(row * pitch + column) * 2];
}
uint8_t attributeAt(ArtRig& rig, int pitch, int column, int row) {
  return rig.pc.textMemory()[static_cast<std::size_t>(row * pitch + column) * 2 + 1];
}

// The glyph changes with each step right or down, so a cell that lands one place off shows up.
// Column 131 of row 29 gives 160 % 26 = 4, an 'E', in colour (13 + 29) % 16 = 10. Glyphs are never
// 0, which keeps drawn cells distinct from untouched ones.
WideCell pattern(int column, int row) {
  return {static_cast<uint8_t>('A' + (column + row) % 26), (column / 10 + row) % 16};
}

TEST(WideCanvas, EveryColumnLandsAtItsPlaceInTextMemory) {
  struct Case {
    int columns;
    int kept;  // the columns the canvas keeps: a longer line is cut there, and wraps where it ends
    // Cells from one row's start to the next. The odd widths here take one padding cell, 81 to 82
    // and 101 to 102; the even ones have none.
    int pitch;
  };
  for (const Case& c : std::vector<Case>{
           {132, 132, 132}, {101, 101, 102}, {160, 160, 160}, {81, 81, 82}, {510, 510, 510}, {700, 510, 510}}) {
    SCOPED_TRACE(c.columns);
    ArtRig rig;
    constexpr int kRows = 30;
    renderWide(rig, test_support::wideArt(c.columns, kRows, pattern));
    ASSERT_EQ(rig.canvas.columns(), c.kept);
    // The file's own width survives the cut: at 700 declared, 510 columns are kept but a line
    // still counts 700 before it wraps, so columns 511 to 700 must not spill onto the next row.
    ASSERT_EQ(rig.canvas.lineColumns(), c.columns);
    ASSERT_EQ(rig.canvas.rowPitch(), c.pitch);
    EXPECT_EQ(rig.canvas.highestRow, kRows + 1);  // the last glyph wraps onto the next row
    int misplaced = 0;
    // Runs one row past the art and out to the pitch, so that both the row the cursor wrapped onto
    // and the padding cells are checked to be still zero.
    for (int row = 0; row < kRows + 1; ++row) {
      for (int column = 0; column < c.pitch; ++column) {
        const bool drawn = row < kRows && column < c.kept;
        const WideCell want = drawn ? pattern(column, row) : WideCell{0, 0};
        const auto attribute = static_cast<uint8_t>(drawn ? want.colour : 0);
        if (glyphAt(rig, c.pitch, column, row) != want.glyph || attributeAt(rig, c.pitch, column, row) != attribute) {
          // Reports only the first four misplaced cells, since a wrong pitch would misplace
          // thousands; the total is still checked after the loops.
          if (++misplaced < 5) ADD_FAILURE() << "column " << column + 1 << " row " << row + 1;
        }
      }
    }
    EXPECT_EQ(misplaced, 0);
  }
}

TEST(WideCanvas, CursorRulesUseTheLastColumnOfTheCanvas) {
  struct Case {
    std::string name;
    uint16_t column, row;
    std::string input;
    uint16_t expectedColumn, expectedRow;
  };
  // Columns and rows are 1-based. On 132 columns, forward 50 from 100 would be 150 and stops at
  // 132; a tab from 129 would reach 136 by steps of eight and stops at 132 too.
  const std::vector<Case> cases = {
      {"forward stops at the last column", 100, 3, "\x1b[50C", 132, 3},
      {"forward passes column 80", 70, 3, "\x1b[20C", 90, 3},
      {"positioning clamps to the last column", 1, 1, "\x1b[5;300H", 132, 5},
      {"a glyph in column 80 goes on to 81", 80, 2, "x", 81, 2},
      {"a glyph in the last column wraps", 132, 2, "x", 1, 3},
      {"tab from 120 stops at 128", 120, 4, "\t", 128, 4},
      {"tab from 129 stops at the last column", 129, 4, "\t", 132, 4},
      {"tab from the last column goes to the next row", 132, 4, "\t", 1, 5},
      {"backspace at column 1 goes to the last column above", 1, 5, "\b", 132, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case, so no cursor position or width carries over from the one before.
    ArtRig rig;
    rig.canvas.setColumns(132);
    rig.canvas.setCursor(c.column, c.row);
    rig.interpreter.feedText(c.input);
    EXPECT_EQ(rig.canvas.cursorColumn, c.expectedColumn);
    EXPECT_EQ(rig.canvas.cursorRow, c.expectedRow);
  }
}

TEST(WideCanvas, EraseCommandsBlankEveryColumnAndNoPadding) {
  ArtRig rig;
  renderWide(rig, test_support::wideArt(101, 30, pattern));
  constexpr int kPitch = 102;
  // Set after the drawing: the pattern's colours are 0 to 15, so 1Eh in a cell can only come from
  // the erase.
  rig.canvas.attribute().currentAttribute = 0x1E;
  // Row 27 is below the 25 rows the screen erase clears, so the two erasures are checked on
  // separate cells.
  rig.canvas.setCursor(90, 27);
  rig.interpreter.feedText("\x1b[K");
  for (int column = 0; column < kPitch; ++column) {
    SCOPED_TRACE(column + 1);
    // The 1-based cursor column 90 is index 89, so 12 cells, 89 to 100, turn to spaces. Index 101
    // is padding and has to stay 0.
    const bool blanked = column >= 89 && column < 101;
    const uint8_t want = blanked ? 0x20 : column >= 101 ? 0 : pattern(column, 26).glyph;
    EXPECT_EQ(glyphAt(rig, kPitch, column, 26), want);
  }
  rig.interpreter.feedText("\x1b[2J");
  EXPECT_EQ(rig.canvas.cursorColumn, 1);
  EXPECT_EQ(rig.canvas.cursorRow, 1);
  for (int row = 0; row < 26; ++row) {
    for (int column = 0; column < kPitch; ++column) {
      // The screen erase covers 25 rows however many the canvas holds; the loop's 26th row must
      // still show the art.
      const bool blanked = row < 25 && column < 101;
      const uint8_t want = blanked ? 0x20 : column >= 101 ? 0 : pattern(column, row).glyph;
      ASSERT_EQ(glyphAt(rig, kPitch, column, row), want) << "column " << column + 1 << " row " << row + 1;
      if (blanked) {
        ASSERT_EQ(attributeAt(rig, kPitch, column, row), 0x1E);
      }
    }
  }
}

TEST(WideCanvas, RowsStopWhereTextMemoryEnds) {
  ArtRig rig;
  const ansi::DrawnArt drawn = renderWide(rig, test_support::wideArt(510, 200, pattern));
  EXPECT_EQ(rig.canvas.rows(), 128);  // 65,535 cells / 510
  EXPECT_EQ(rig.canvas.highestRow, 128);
  EXPECT_EQ(frontend::hintTexts(ansi::artFileHints("WIDE.ANS", {}, drawn)),
            std::vector<std::string>{"WIDE.ANS: 201 rows, showing 128 (--rows=all shows all)"});
  // Nothing lies past the last row's cells.
  const auto memory = rig.pc.textMemory();
  // Starts at byte 130,560, just behind the cells of row 128.
  for (std::size_t i = std::size_t{128} * 510 * 2; i < memory.size(); ++i) ASSERT_EQ(memory[i], 0) << i;

  // The next file is 80 columns again, and one that ends is not cut.
  const ansi::DrawnArt plain = renderWide(rig, "short\r\n");
  // The same rig draws this file, so the 510 columns and the 128-row limit of the last one must
  // not linger.
  EXPECT_EQ(rig.canvas.columns(), 80);
  EXPECT_EQ(rig.canvas.rowPitch(), 80);
  EXPECT_EQ(rig.canvas.rows(), 255);
  EXPECT_EQ(plain.rowsInFile, plain.rowsShown);
}

TEST(WideCanvas, RowLimitIsTheSettingOrWhatFitsAtThePitchAndTheHintNamesWhich) {
  struct Case {
    std::string name;
    int columns;
    uint32_t rowLimit;
    // The smaller of the setting and 65,535 cells / pitch, rounded down: at 160 columns 409 rows
    // fit, so 255 holds but 819 gives way to 409; at 132 columns 496 fit and 100 holds.
    uint16_t rows;
    std::string hint;
  };
  // 500 rows of glyphs end with the cursor on row 501.
  const std::vector<Case> cases = {
      {"the setting, more fit", 160, 255, 255, "WIDE.ANS: 501 rows, showing 255 (--rows=all shows all)"},
      {"text memory before the setting", 160, 819, 409, "WIDE.ANS: 501 rows, showing 409 (--rows=all shows all)"},
      {"a short setting", 132, 100, 100, "WIDE.ANS: 501 rows, showing 100 (--rows=all shows all)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    ansi::Settings settings;
    settings.rowLimit = c.rowLimit;
    const ansi::DrawnArt drawn = renderWide(rig, test_support::wideArt(c.columns, 500, pattern), settings);
    EXPECT_EQ(rig.canvas.rows(), c.rows);
    EXPECT_EQ(rig.canvas.highestRow, c.rows);
    EXPECT_EQ(frontend::hintTexts(ansi::artFileHints("WIDE.ANS", settings, drawn)), std::vector<std::string>{c.hint});
  }
}

TEST(WideCanvas, SavedColumnsPast255AreKeptAndStopAtANarrowerCanvas) {
  ArtRig rig;
  rig.canvas.setColumns(300);
  // The cursor goes home between save and restore, so 290 can only come from the saved position;
  // it is also too large for one byte.
  rig.interpreter.feedText("\x1b[3;290H\x1b[s\x1b[H\x1b[u");
  EXPECT_EQ(rig.canvas.cursorColumn, 290);
  EXPECT_EQ(rig.canvas.cursorRow, 3);
  // Narrowing the canvas keeps the saved position, and the restore then clamps 290 to 80.
  rig.canvas.setColumns(80);
  rig.interpreter.feedText("\x1b[u");
  EXPECT_EQ(rig.canvas.cursorColumn, 80);
}

TEST(CanvasWidth, FromTheSauceWidthOrTheSettings) {
  struct Case {
    std::string name;
    std::optional<uint16_t> declared;
    std::optional<uint16_t> setting;
    uint16_t columns;
    // Whether declaredBeyond is set, which happens only where the declared width exceeds the 510
    // columns the canvas holds.
    bool cut;
  };
  const std::vector<Case> cases = {
      {"no SAUCE", std::nullopt, std::nullopt, 80, false}, {"width 0", 0, std::nullopt, 80, false},
      {"width 40", 40, std::nullopt, 80, false},           {"width 80", 80, std::nullopt, 80, false},
      {"width 81", 81, std::nullopt, 81, false},           {"width 160", 160, std::nullopt, 160, false},
      {"width 510", 510, std::nullopt, 510, false},        {"width 700 is cut", 700, std::nullopt, 510, true},
      {"--width=80 over a wide file", 160, 80, 80, false}, {"--width over a plain file", std::nullopt, 132, 132, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ansi::Settings settings;
    settings.width = c.setting;
    const ansi::CanvasWidth width = ansi::canvasWidthFor(c.declared, settings);
    EXPECT_EQ(width.columns, c.columns);
    EXPECT_EQ(width.declaredBeyond.has_value(), c.cut);
  }
  // Nothing is drawn here: the width alone has to be enough to produce the hint.
  ansi::DrawnArt declaredWide;
  declaredWide.width = ansi::canvasWidthFor(700, {});
  EXPECT_EQ(frontend::hintTexts(ansi::artFileHints("WZ.ANS", {}, declaredWide)),
            std::vector<std::string>{
                "WZ.ANS: SAUCE declares 700 columns; the canvas holds 510, the rest of each row is cut"});
}

TEST(CanvasWidth, ReadsTheWidthOfCharacterFilesOnly) {
  using test_support::sauceDeclaringWidth;
  struct Case {
    std::string name;
    std::string bytes;
    std::optional<uint16_t> width;
  };
  // The optional arguments of sauceDeclaringWidth tell the kinds of file apart. The broken id
  // swaps the record's first five bytes for others and keeps its length, so only the id can be
  // what rejects it.
  const std::vector<Case> cases = {
      {"ANSi", "art\x1a" + sauceDeclaringWidth(160), 160},
      {"ASCII", "art\x1a" + sauceDeclaringWidth(132, 1, 0), 132},
      {"a width above 255", "art\x1a" + sauceDeclaringWidth(700), 700},
      // The SAUCE parse takes no record from a file that is nothing else.
      {"the record alone", sauceDeclaringWidth(200), std::nullopt},
      {"ANSiMation", "art\x1a" + sauceDeclaringWidth(160, 1, 2), std::nullopt},
      {"binary text", "art\x1a" + sauceDeclaringWidth(160, 5, 80), std::nullopt},
      {"no SAUCE", std::string(300, 'x'), std::nullopt},
      {"shorter than a record", "art", std::nullopt},
      {"a broken id", "art\x1aSAUCY" + sauceDeclaringWidth(160).substr(5), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    rig.folder.write("ART.ANS", c.bytes);
    EXPECT_EQ(ansi::declaredWidth(ansi::examineArtFile(rig.dos, "ART.ANS").sauce), c.width);
    EXPECT_EQ(rig.dos.pendingIoError, 0);
  }
  // A file that cannot be opened leaves no error for the drawing to find
  // first, and a pending one stays as it was.
  ArtRig rig;
  EXPECT_EQ(ansi::declaredWidth(ansi::examineArtFile(rig.dos, "NOSUCH.ANS").sauce), std::nullopt);
  EXPECT_EQ(rig.dos.pendingIoError, 0);
  rig.folder.write("ART.ANS", "art\x1a" + sauceDeclaringWidth(160));
  // The file would give 160, as the first case shows, so no width here is due to the pending error
  // alone.
  rig.dos.pendingIoError = 100;
  EXPECT_EQ(ansi::declaredWidth(ansi::examineArtFile(rig.dos, "ART.ANS").sauce), std::nullopt);
  EXPECT_EQ(rig.dos.pendingIoError, 100);
}

}  // namespace
