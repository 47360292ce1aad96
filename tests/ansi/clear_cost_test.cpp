// What a clear of the first screen costs and what it leaves: it writes only
// cells that can change (counted through a store that hands out its rows one
// at a time), and it leaves rows 1-25 blank in the attribute whatever was
// drawn since the last clear, on every kind of canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ansi/canvas.h"
#include "ansi/cell_store.h"
#include "ansi/interpreter.h"
#include "platform/console.h"
#include "platform/emulated/emulated_pc.h"
#include "tests/support/art_rig.h"

namespace {

// Cells as many as the text memory holds, reached only row by row: every
// write the canvas makes goes to a row it asked for.
class RowCountingCells final : public ansi::CellStore {
 public:
  uint8_t* rowForWriting(uint16_t row) override {
    ++rowsAskedFor;
    return memory_.data() + static_cast<std::size_t>(row - 1) * rowBytes();
  }
  void copyCells(uint32_t first, std::span<uint8_t> to) override {
    std::fill(to.begin(), to.end(), uint8_t{0});
    const std::size_t from = std::size_t{first} * 2;
    if (from < memory_.size()) std::copy_n(memory_.begin() + static_cast<std::ptrdiff_t>(from),
                                           std::min(to.size(), memory_.size() - from), to.begin());
  }
  ansi::RowSpan takeChangedRows() override { return {}; }
  void startOver() override {}

  uint64_t rowsAskedFor = 0;

 private:
  std::vector<uint8_t> memory_ = std::vector<uint8_t>(platform::kTextMemoryBytes);
};

// Feeds `text` in chunks of at most 255 characters, as the reader does.
void feedInChunks(ansi::AnsiInterpreter& interpreter, std::string_view text) {
  for (std::size_t at = 0; at < text.size(); at += 255) interpreter.feedText(text.substr(at, 255));
}

std::string repeated(std::string_view unit, std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  while (text.size() < bytes) text += unit;
  return text;
}

TEST(ClearCost, AStormOfClearsOnAWideCanvasWritesOnlyWhatChanges) {
  struct Case {
    std::string name;
    std::string text;
    uint64_t mostRows;  // rows asked for, each of 510 cells at most
  };
  constexpr std::size_t kStorm = 4 << 20;
  const std::vector<Case> cases = {
      // The first clear blanks the 25 rows; the others find them blank.
      {"ESC[2J only", repeated("\x1b[2J", kStorm), 25},
      // A glyph, then the clear blanks its one cell again: a row for each.
      {"a glyph before each clear", repeated("X\x1b[2J", kStorm / 8), 25 + 2 * (kStorm / 8 / 5 + 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::emulated::EmulatedPc pc;
    platform::Console console(pc);
    console.initialise();
    RowCountingCells cells;
    ansi::TextCanvas canvas(pc, console, cells);
    canvas.setColumns(510);
    ansi::AnsiInterpreter interpreter(canvas);
    canvas.attribute().currentAttribute = 0x1E;
    feedInChunks(interpreter, c.text);
    EXPECT_LE(cells.rowsAskedFor, c.mostRows);
    std::vector<uint8_t> screen(std::size_t{510} * 25 * 2);
    canvas.copyCells(0, screen);
    for (std::size_t cell = 0; cell < screen.size(); cell += 2) {
      ASSERT_EQ(screen[cell], 0x20) << "cell " << cell / 2;
      ASSERT_EQ(screen[cell + 1], 0x1E) << "cell " << cell / 2;
    }
  }
}

// Every way of writing a cell of the first screen, then a clear: rows 1-25
// must be blank in the clear's attribute, on an 80-column canvas (the BIOS
// service), a wide one and one in extended memory, and row 40 keeps what
// was drawn there.
TEST(ClearCost, AClearLeavesTheWholeFirstScreenBlankWhateverWasDrawnSince) {
  struct Case {
    std::string name;
    std::string text;  // after a first clear; a clear follows
  };
  const std::vector<Case> cases = {
      {"a run of glyphs", "\x1b[3;7Hhello"},
      {"glyphs wrapping from row 25 into 26", "\x1b[25;1H" + std::string(520, 'w')},
      {"a line longer than the kept columns", std::string(1200, 'L')},
      {"backspace blanks in another attribute", "\x1b[5;5HAB\x1b[44m\b\b\x1b[0m"},
      {"erase to the line end in another attribute", "\x1b[44m\x1b[10;3H\x1b[K\x1b[0m"},
      {"control codes inside one run", "A\nB\rC\x0b" "D\x0c" "E\x08" "F"},
      {"a tab between glyphs", "A\tB"},
      {"glyphs, a clear, glyphs elsewhere", "AAA\x1b[2J\x1b[20;70HBBB"},
      {"a clear in another attribute", "\x1b[41m\x1b[2J\x1b[12;12Hx\x1b[0m"},
      {"a saved position restored", "\x1b[7;9H\x1b[s\x1b[1;1Hq\x1b[uZ"},
      {"nothing", ""},
  };
  struct Shape {
    std::string name;
    uint16_t columns;
    uint16_t rows;
  };
  const std::vector<Shape> shapes = {{"80 columns", 80, 255}, {"510 columns", 510, 255}, {"extended", 80, 2000}};
  for (const Shape& shape : shapes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(shape.name + ": " + c.name);
      test_support::ArtRig rig;
      rig.clearVideoMemory();
      ansi::TextCanvas& canvas = rig.canvas;
      canvas.setColumns(shape.columns);
      canvas.setRowLimit(shape.rows);
      canvas.resetHighestRow();
      canvas.setCursor(1, 1);
      rig.interpreter.feedText("\x1b[25;2H" + std::string(15, '\n') + "#\x1b[0;33m\x1b[2J");
      feedInChunks(rig.interpreter, c.text);
      // The clear in the attribute of the first, which knows the screen
      // blank but for what was written since.
      rig.interpreter.feedText("\x1b[0;33m\x1b[2J");
      const uint8_t blank = canvas.attribute().currentAttribute;
      const std::size_t pitch = canvas.rowPitch();
      std::vector<uint8_t> cells(pitch * 40 * 2);
      canvas.copyCells(0, cells);
      for (std::size_t row = 0; row < 25; ++row) {
        for (std::size_t column = 0; column < canvas.columns(); ++column) {
          const std::size_t at = (row * pitch + column) * 2;
          ASSERT_EQ(cells[at], 0x20) << "row " << row + 1 << " column " << column + 1;
          ASSERT_EQ(cells[at + 1], blank) << "row " << row + 1 << " column " << column + 1;
        }
      }
      EXPECT_EQ(cells[(39 * pitch + 1) * 2], '#');
    }
  }
}

// The canvas's knowledge of its blank screen ends with the file: the
// program clears the text memory to zero cells between two files, and the
// next file's clear blanks the screen again.
TEST(ClearCost, EachFileClearsTheScreenAfresh) {
  test_support::ArtRig rig;
  rig.render("\x1b[2J");
  EXPECT_EQ(rig.character(40, 12), 0x20);
  rig.render("\x1b[2J");  // the text memory zeroed before it
  EXPECT_EQ(rig.character(40, 12), 0x20);
  EXPECT_EQ(rig.attribute(40, 12), 0x07);
}

}  // namespace
