// A canvas taller than the text memory holds: its cells in extended memory,
// the same operations as in text memory, the hint, the export of every row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ansi/art_facts.h"
#include "ansi/canvas.h"
#include "ansi/cell_store.h"
#include "frontend/export.h"
#include "frontend/host_channel.h"
#include "platform/emulated/vga/vga_tables.h"
#include "tests/support/art_rig.h"
#include "tests/support/sauce_fixture.h"

namespace {

using test_support::ArtRig;

ansi::Settings allRows() {
  ansi::Settings settings;
  settings.rowLimit = ansi::kAllRows;
  return settings;
}

// The canvas's cells of `rows` rows from cell 0 on, as copyCells gives them.
std::vector<uint8_t> canvasCells(ansi::TextCanvas& canvas, uint32_t rows) {
  std::vector<uint8_t> cells(rows * ansi::kRowBytes);
  canvas.copyCells(0, cells);
  return cells;
}

// The characters of a row of `cells` up to the first zero cell.
std::string rowText(const std::vector<uint8_t>& cells, uint32_t row) {
  std::string text;
  for (std::size_t at = (row - 1) * ansi::kRowBytes; at < row * ansi::kRowBytes && cells[at] != 0; at += 2) {
    text += static_cast<char>(cells[at]);
  }
  return text;
}

ansi::DrawnArt drawWith(ArtRig& rig, const std::string& bytes, const ansi::Settings& settings) {
  rig.folder.write("ART.ANS", bytes);
  rig.clearVideoMemory();
  return ansi::drawDeclaredArt(rig.pc, rig.reader, "ART.ANS", settings);
}

TEST(ExtendedCanvas, DrawsEveryRowAndMovesBackUpAcrossItsCache) {
  ArtRig rig;
  // 3,000 numbered rows, then back up 2,000 rows (past the 64-row cache and
  // the text memory's 819) to overwrite the start of a row and erase to its
  // end, then down again by line feeds (the cursor-down command stops at
  // row 25) for two backspaces from column 2: the second one wraps to
  // column 80 of the row above.
  std::string file = test_support::numberedRows(3000);
  file += "\x1b[2000A\x1b[1;31mX\x1b[K";
  file += std::string(1999, '\n') + "\b\b";
  const ansi::DrawnArt drawn = drawWith(rig, file, allRows());
  ASSERT_TRUE(rig.canvas.extended());
  EXPECT_EQ(drawn.rowsShown, 3000);
  EXPECT_EQ(drawn.rowsInFile, 3000u);
  const std::vector<uint8_t> cells = canvasCells(rig.canvas, 3002);
  EXPECT_EQ(rowText(cells, 1), "row 1");
  EXPECT_EQ(rowText(cells, 819), "row 819");
  EXPECT_EQ(rowText(cells, 820), "row 820");
  EXPECT_EQ(rowText(cells, 1001), "X" + std::string(79, ' '));
  EXPECT_EQ(cells[1000 * ansi::kRowBytes + 1], 0x0C);  // row 1001 column 1: bright red
  EXPECT_EQ(rowText(cells, 3000), " ow 3000");
  EXPECT_EQ(cells[2998 * ansi::kRowBytes + 79 * 2], ' ');  // row 2999 column 80
  EXPECT_EQ(cells[2998 * ansi::kRowBytes + 79 * 2 + 1], 0x0C);
  EXPECT_EQ(rowText(cells, 3002), "");  // never drawn: zero cells
  // The text memory is not the canvas here: the drawing left it as cleared.
  EXPECT_EQ(rig.character(1, 1), 0);
  EXPECT_TRUE(frontend::hintTexts(ansi::artFileHints("ART.ANS", allRows(), drawn)).empty());
}

TEST(ExtendedCanvas, ClearScreenBlanksRowsOneToTwentyFiveWhereTheyLive) {
  ArtRig rig;
  std::string file = test_support::numberedRows(900);
  file += "\x1b[44m\x1b[2Jtop";
  drawWith(rig, file, allRows());
  const std::vector<uint8_t> cells = canvasCells(rig.canvas, 901);
  EXPECT_EQ(rowText(cells, 1), "top" + std::string(77, ' '));
  EXPECT_EQ(cells[1], 0x17);
  EXPECT_EQ(rowText(cells, 25), std::string(80, ' '));
  EXPECT_EQ(rowText(cells, 26), "row 26");
  EXPECT_EQ(rowText(cells, 900), "row 900");
}

TEST(ExtendedCanvas, ANewFileStartsFromZeroCells) {
  ArtRig rig;
  drawWith(rig, test_support::numberedRows(2000), allRows());
  drawWith(rig, std::string(1500, '\n') + "end", allRows());
  const std::vector<uint8_t> cells = canvasCells(rig.canvas, 2000);
  EXPECT_EQ(rowText(cells, 1), "");
  EXPECT_EQ(rowText(cells, 1000), "");
  EXPECT_EQ(rowText(cells, 1501), "end");
  EXPECT_EQ(rowText(cells, 1800), "");
}

TEST(ExtendedCanvas, TheRowLimitsBelowAllStayInTextMemory) {
  struct Case {
    const char* name;
    uint32_t rows;
    bool extendedMemoryTaken;
    uint16_t shown;
    std::vector<std::string> hints;
  };
  const Case cases[] = {
      {"default", 255, false, 255, {"ART.ANS: 3000 rows, showing 255 (--rows=all shows all)"}},
      {"--rows=819", 819, false, 819, {"ART.ANS: 3000 rows, showing 819 (--rows=all shows all)"}},
      {"--rows=all without the extended memory",
       ansi::kAllRows,
       true,
       819,
       {"ART.ANS: 3000 rows, showing 819 (not enough extended memory for more)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    uint16_t handle = 0;
    if (c.extendedMemoryTaken) {
      ASSERT_EQ(rig.pc.xmsAllocate(16384, handle), 0);
    }
    ansi::Settings settings;
    settings.rowLimit = c.rows;
    const ansi::DrawnArt drawn = drawWith(rig, test_support::numberedRows(3000), settings);
    EXPECT_FALSE(rig.canvas.extended());
    EXPECT_EQ(drawn.rowsShown, c.shown);
    // Rows up to the last in text memory ("row 818" in row 818).
    EXPECT_EQ(rig.character(1, c.shown - 1), 'r');
    EXPECT_EQ(rig.character(5, c.shown - 1), '0' + (c.shown - 1) / 100);
    EXPECT_EQ(frontend::hintTexts(ansi::artFileHints("ART.ANS", settings, drawn)), c.hints);
  }
}

TEST(ExtendedCanvas, TheExportShowsEveryRowAsDrawn) {
  test_support::TempFolder folder;
  folder.write("ART.ANS", test_support::numberedRows(3000));
  frontend::ExportSettings settings;
  settings.drives = {{'C', "/"}};
  settings.currentDirectory = folder.path();
  settings.art = allRows();
  frontend::ArtImage image;
  std::string error;
  ASSERT_TRUE(frontend::drawArtFile(folder.path() / "ART.ANS", settings, image, error)) << error;
  ASSERT_EQ(image.height, 3000 * 16);

  // The same rows made by hand: "row N" in light grey, zero cells after it.
  std::vector<uint8_t> cells(3000 * ansi::kRowBytes, 0);
  for (int row = 1; row <= 3000; ++row) {
    const std::string text = "row " + std::to_string(row);
    for (std::size_t i = 0; i < text.size(); ++i) {
      cells[static_cast<std::size_t>(row - 1) * ansi::kRowBytes + i * 2] = static_cast<uint8_t>(text[i]);
      cells[static_cast<std::size_t>(row - 1) * ansi::kRowBytes + i * 2 + 1] = 0x07;
    }
  }
  platform::emulated::ScannedFrame frame;
  frame.palette = platform::emulated::defaultTextDac();
  frontend::ArtImage expected;
  ansi::MemoryCells store(cells);
  frontend::drawCanvasImage(store, 3000, frame, expected);
  ASSERT_EQ(expected.height, image.height);
  EXPECT_TRUE(expected.scanlines == image.scanlines);
}

}  // namespace
