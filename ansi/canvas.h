// The text canvas: a virtual text screen of 80 columns (or as many as wide
// art declares, up to 510) by up to 255 rows (or as many as the settings
// give), drawn by the canvas operations with the drawing rules and kept in
// a cell store.
//
// Row r, column c (both from 1) is the cell (r - 1) * rowPitch + (c - 1).
// The row pitch is 80 cells for 80 columns; a wider canvas of W columns has
// rows 2 * ceil(W / 2) cells apart, a whole number of words, so that the CRT
// controller's offset register (13h, in words) steps from one row to the
// next.
//
// Up to the rows that the adapter's 64 Ki cells hold at the pitch (819 of 80
// columns) the cells are the colour text memory itself, laid out as the
// adapter scans it: rows 1-25 are the visible screen while the display
// origin is 0, so drawing shows as it happens, and the scroller shows any
// other 25 rows by moving the CRT start address. Rows beyond the processor's
// 32 KiB window at B800h (row 205 on, at 80 columns) live in the same text
// memory array at the offsets the start address reaches.
//
// A canvas taller than that (up to 65,535 rows) keeps its cells in an
// extended memory block instead (extended_cells.h), and the scroller streams
// the rows it shows into text memory. Without the extended memory for it the
// canvas has the rows that fit in text memory. What the operations do is the
// same in both places.
//
// The canvas owns the drawing cursor and `highestRow`; it draws with the
// console's `currentAttribute`.
//
// A clear costs what it changes. From one clear to the next the canvas notes
// which columns of the first screen's rows it writes; a clear in the same
// attribute as the last blanks only those again (a clear of a screen that
// nothing has touched since costs the noting), any other clear blanks rows
// 1-25 whole. What the cells hold afterwards is the same either way. The
// knowledge holds while only the canvas writes its cells, as while it draws
// a file: the reader's reset before each file, a new width or a new store
// forget it, and the next clear blanks the whole screen. The cursor may stand outside the canvas
// (past its last row at the end of a long file): nothing is then stored, and
// `highestRow` never goes beyond the last row.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ansi/canvas_cursor.h"
#include "ansi/canvas_operations.h"
#include "ansi/cell_store.h"
#include "ansi/extended_cells.h"
#include "platform/attribute.h"
#include "platform/console.h"
#include "platform/pc.h"

namespace ansi {

inline constexpr std::size_t kRowBytes = 160;
// The widest canvas: its row pitch of 510 cells is 255 words, the most the
// 8-bit offset register holds.
inline constexpr uint16_t kMaxCanvasColumns = 510;
// The cells the 16-bit start address reaches; a canvas row lies wholly
// below this.
inline constexpr uint32_t kAddressableCells = platform::kTextMemoryBytes / 2 - 1;
static_assert(kAddressableCells == 65535);

// The distance between two canvas rows in text memory for `columns`
// columns: 80 for the plain canvas, a whole number of words for a wider one.
constexpr uint16_t rowPitchFor(uint16_t columns) {
  return columns <= kCanvasColumns ? kCanvasColumns : static_cast<uint16_t>((columns + 1) / 2 * 2);
}
// The most rows a canvas of that pitch holds in text memory.
constexpr uint16_t rowsThatFit(uint16_t rowPitch) { return static_cast<uint16_t>(kAddressableCells / rowPitch); }
// The most rows of 80 columns that the text memory holds.
inline constexpr uint16_t kMaxCanvasRows = rowsThatFit(kCanvasColumns);
static_assert(kMaxCanvasRows == 819);
// The tallest canvas in extended memory: the range of `highestRow`.
inline constexpr uint16_t kMaxExtendedRows = 65535;

class TextCanvas final : public CanvasOperations, public CanvasCursor {
 public:
  TextCanvas(platform::Pc& pc, platform::Console& console);
  // A canvas whose cells are `cells` in place of the text memory (as many
  // cells as the text memory holds), at the pitch the canvas gives it: a
  // store that counts the canvas's work, say. Its clears blank the cells
  // themselves, as the BIOS service reaches only the text memory.
  TextCanvas(platform::Pc& pc, platform::Console& console, CellStore& cells);
  TextCanvas(const TextCanvas&) = delete;
  TextCanvas& operator=(const TextCanvas&) = delete;

  // The canvas's width for the next file: its lines are `columns` long (80
  // at least), and up to 510 of their columns are kept (the widest row the
  // CRT controller's offset register can step over); the glyphs of a longer
  // line past column 510 are cut, and the line still wraps where it ends.
  // Sets the row pitch, and the row limit to the rows asked for or the rows
  // that fit at that pitch, whichever is less.
  void setColumns(uint16_t columns);
  // The columns kept in the cells.
  uint16_t columns() const { return columns_; }
  uint16_t rowPitch() const { return rowPitch_; }  // in cells
  // The canvas's height.
  uint16_t rows() const { return rows_; }
  // The last row the cursor commands and `highestRow` reach.
  uint16_t rowLimit() const { return rows_; }

  // The canvas's height: 25 up to kMaxExtendedRows (clamped); kCanvasRows
  // at first. Up to kMaxCanvasRows, at most the rows that fit in text memory
  // at the row pitch (fewer than asked for wide art); beyond, a canvas
  // taller than what fits has its cells in extended memory, as many rows as
  // it gives (halving the ask), at least the rows that fit. The rows asked
  // for stay for a later setColumns.
  void setRowLimit(uint16_t rows);
  // True while the cells live in extended memory rather than text memory.
  bool extended() const { return extended_; }
  // Where the cells are: the text memory, or the extended memory block.
  CellStore& store() { return *store_; }
  // The canvas's cells from cell `first` on (row-major, rowPitch() a row,
  // cell 0 is row 1 column 1) into `to`; cells never drawn are zero.
  void copyCells(uint32_t first, std::span<uint8_t> to) { store_->copyCells(first, to); }

  // The reader's reset before a file; a canvas in extended memory starts
  // over empty.
  void resetHighestRow();

  platform::ColourAttribute& attribute() { return attribute_; }
  const platform::ColourAttribute& attribute() const { return attribute_; }

  // One character: control codes 07h, 08h, 0Ah-0Dh act, every other code is
  // a glyph; then `highestRow` follows the cursor.
  void putChar(uint8_t c) override {
    if (isControlCode(c)) {
      controlChar(c);
    } else {
      drawGlyph(c);
    }
    noteRow();
  }
  // putChar for each character up to the first ESC or tab, with the cursor
  // kept in registers between the glyphs.
  std::size_t putRun(std::string_view text) override;

  CursorPosition cursor() const { return {cursorColumn, cursorRow}; }
  uint8_t currentAttribute() const override { return attribute_.currentAttribute; }
  CanvasState state() const override {
    return {cursor(), lineColumns_, rows_, attribute_.currentAttribute};
  }
  void setCursor(uint16_t column, uint16_t row) override {
    cursorColumn = column;
    cursorRow = row;
  }
  uint16_t rowsReached() const override { return highestRow; }

  // Blanks from the cursor through the last column of the cursor's row.
  void eraseToLineEnd() override;
  // Blanks rows 1-25 through the console's clear-window service (all the
  // columns of a wide canvas, or one in extended memory, directly, as the
  // service knows only 80 columns of text memory), then homes the cursor.
  // Rows 26 on and `highestRow` stay. Cells already blank in the attribute
  // since the last clear are not written again; with none written since,
  // the service is not called.
  void clearScreen() override;

  void setAttribute(uint8_t attribute) override { attribute_.currentAttribute = attribute; }

  void saveCursor() override { savePosition(); }
  void restoreCursor() override { restorePosition(rows_); }

  Cell cellAt(uint16_t column, uint16_t row) override {
    if (column < 1 || column > columns_ || row < 1 || row > rows_) return {};
    const uint8_t* cell = rowCells(row) + static_cast<std::size_t>(column - 1) * 2;
    return {cell[0], cell[1]};
  }
  void putCellAt(uint16_t column, uint16_t row, Cell cell) override {
    if (column < 1 || column > columns_ || row < 1 || row > rows_) return;
    uint8_t* at = rowCells(row) + static_cast<std::size_t>(column - 1) * 2;
    at[0] = cell.character;
    at[1] = cell.attribute;
  }
  // The highest row, set by a decoder that writes cells itself.
  void setRowsReached(uint16_t rows) { highestRow = std::min(rows, rows_); }

 private:
  bool inside() const {
    return cursorColumn >= 1 && cursorColumn <= columns_ && cursorRow >= 1 && cursorRow <= rows_;
  }
  // The cells of row `row` for writing: addressed here when the store's
  // rows lie in one block, so that a run of glyphs costs no call.
  uint8_t* rowCells(uint16_t row) {
    uint8_t* const direct = store_->directCells();
    return direct != nullptr ? direct + static_cast<std::size_t>(row - 1) * rowPitch_ * 2 : store_->rowForWriting(row);
  }
  uint8_t* cursorCell() { return rowCells(cursorRow) + static_cast<std::size_t>(cursorColumn - 1) * 2; }
  void drawGlyph(uint8_t c) {
    if (inside()) {
      uint8_t* cell = cursorCell();
      cell[0] = c;
      cell[1] = attribute_.currentAttribute;
      noteWritten(cursorRow, cursorColumn, cursorColumn);
    }
    advance();
  }
  // Columns `first` to `last` of `row` (inside the canvas) have been
  // written: noted when the row is one that clears blank, while the screen
  // is known to be blank but for the cells noted. Once every row of it has
  // been written the next clear blanks them all, and noting stops.
  void noteWritten(uint16_t row, uint16_t first, uint16_t last) {
    if (!screenBlank_ || row > kScreenRows) return;
    ColumnSpan& span = screenWrites_[row - 1];
    if (span.first > span.last && ++rowsWritten_ == kScreenRows) {
      screenBlank_ = false;
      return;
    }
    span.first = std::min(span.first, first);
    span.last = std::max(span.last, last);
  }
  // putRun's tight loop has stored glyphs from the cursor's position (the
  // fields) up to (`toColumn`, `toRow`), wrapping at the line's end: noted
  // when they began on the first screen (rows only grow in that loop).
  void noteGlyphsWritten(uint16_t toRow, uint16_t toColumn) {
    if (screenBlank_ && cursorRow <= kScreenRows) noteGlyphsWrittenOnScreen(toRow, toColumn);
  }
  void noteGlyphsWrittenOnScreen(uint16_t toRow, uint16_t toColumn);
  // The next clear blanks the whole first screen.
  void forgetBlankScreen() { screenBlank_ = false; }
  void controlChar(uint8_t c);
  void blankCell();
  // Blanks `row` from `firstColumn` through `lastColumn` (the last column
  // when none is given).
  void blankCells(uint16_t row, uint16_t firstColumn, uint16_t lastColumn = 0xFFFF);
  // The row limit from the rows asked for and the pitch.
  void applyRowLimit();

  // Columns first to last of a row; none while first > last.
  struct ColumnSpan {
    uint16_t first = 0xFFFF;
    uint16_t last = 0;
  };

  platform::Console& console_;
  platform::ColourAttribute& attribute_;
  MemoryCells textMemory_;
  ExtendedMemoryCells extendedMemory_;
  CellStore* cells_ = &textMemory_;  // where the rows live up to what text memory holds
  CellStore* store_ = &textMemory_;
  // While screenBlank_, rows 1-25 hold blanks in blankAttribute_ but for
  // the columns screenWrites_ notes (any at all when rowsWritten_ is not 0).
  bool screenBlank_ = false;
  uint8_t blankAttribute_ = 0;
  uint16_t rowsWritten_ = 0;  // rows with a span in screenWrites_
  std::array<ColumnSpan, kScreenRows> screenWrites_{};
  uint16_t columns_ = kCanvasColumns;
  uint16_t rowPitch_ = kCanvasColumns;
  uint16_t askedRows_ = kCanvasRows;  // the last setRowLimit's
  uint16_t rows_ = kCanvasRows;
  bool extended_ = false;
};

}  // namespace ansi
