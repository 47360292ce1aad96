// The text canvas: a virtual text screen of 80 columns (or as many as wide
// art declares, up to 510) by up to 255 rows (or as many as the settings
// give, up to the rows that the adapter's 64 Ki cells hold: 819 of 80
// columns), kept in the colour text memory itself, laid out as the adapter
// scans it.
//
// Row r, column c (both from 1) is the cell at byte (r - 1) * rowPitch * 2 +
// (c - 1) * 2. The row pitch is 80 cells for 80 columns; a wider canvas of W
// columns has rows 2 * ceil(W / 2) cells apart, a whole number of words, so
// that the CRT controller's offset register (13h, in words) steps from one
// row to the next. Rows 1-25 are the visible screen while the display origin
// is 0, so drawing shows as it happens; the scroller shows any other 25 rows
// by moving the CRT start address. Rows beyond the processor's 32 KiB window
// at B800h (row 205 on, at 80 columns) live in the same text memory array at
// the offsets the start address reaches; no canvas has more rows than fit
// in the 65,535 cells the start address reaches at its pitch.
//
// The canvas owns the drawing cursor and `highestRow`; it draws with the
// console's `currentAttribute`. The cursor arithmetic is unsigned 16-bit and
// the cursor may stand outside the canvas (past its last row at the end of a
// long file): nothing is then stored, and `highestRow` never goes beyond the
// last row.
//
// A canvas taller than the text memory holds at its pitch (more than 819
// rows of 80 columns; up to 65,535) keeps its cells in an extended memory
// block instead, row r at cell (r - 1) * rowPitch of it, the way a DOS
// program keeps a drawing larger than video memory: it draws through a small
// cache of rows in its own memory, which goes to the block row by row (an
// XMS move each), and the scroller copies the rows it is about to show from
// the block into the text memory (copyCells). The block is allocated when
// such a height is set and kept for the run; without the extended memory for
// it the canvas has the rows that fit in text memory. What the operations do
// is the same in both places.
//
// Counting: the art file reader may go on through a file that is taller than
// the canvas only to learn how tall it is. Then nothing is stored, sounded or
// cleared, and `highestRow` counts on up to 65,535.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/attribute.h"
#include "platform/console.h"
#include "platform/pc.h"

namespace ansi {

inline constexpr uint16_t kCanvasColumns = 80;
inline constexpr uint16_t kCanvasRows = 255;
inline constexpr uint16_t kScreenRows = 25;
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

class TextCanvas {
 public:
  TextCanvas(platform::Pc& pc, platform::Console& console);
  ~TextCanvas();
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
  // The line's last column: where glyphs wrap and the cursor commands stop.
  uint16_t lineColumns() const { return lineColumns_; }
  uint16_t rowPitch() const { return rowPitch_; }  // in cells
  // The canvas's height, kept while counting.
  uint16_t rows() const { return limit_; }

  // Stores the position as it is; the cells and `highestRow` stay.
  void setCursor(uint16_t column, uint16_t row) {
    cursorColumn = column;
    cursorRow = row;
  }

  // One character: control codes 07h, 08h, 0Ah-0Dh act, every other code is
  // a glyph; then `highestRow` follows the cursor.
  void putChar(uint8_t c) {
    if (c > 0x0D || c < 0x07) {
      drawGlyph(c);
    } else {
      controlChar(c);
    }
    noteRow();
  }

  // putChar for each character from `at` up to the first ESC or tab (or
  // `end`), with the cursor kept in registers between the glyphs; returns
  // where it stopped.
  const char* putRun(const char* at, const char* end);

  // Blanks from the cursor through the last column of the cursor's row.
  void eraseToLineEnd();
  // Blanks rows 1-25 through the console's clear-window service (all the
  // columns of a wide canvas directly, as the service knows only 80), then
  // homes the cursor. Rows 26 on and `highestRow` stay.
  void clearScreen();
  // Column 1 of the next row, as the art file reader does at a line end.
  void startNextRow() {
    ++cursorRow;
    cursorColumn = 1;
  }
  // The reader's reset before a file; a canvas in extended memory starts
  // over empty.
  void resetHighestRow();

  platform::ColourAttribute& attribute() { return attribute_; }

  // The canvas's height: 25 up to kMaxExtendedRows (clamped); kCanvasRows
  // at first. Up to kMaxCanvasRows, at most the rows that fit in text memory
  // at the row pitch (fewer than asked for wide art); beyond, a canvas
  // taller than what fits has its cells in extended memory, as many rows as
  // it gives (halving the ask), at least the rows that fit. The rows asked
  // for stay for a later setColumns.
  void setRowLimit(uint16_t rows);
  // True while the cells live in extended memory rather than text memory.
  bool extended() const { return extended_; }
  // The canvas's cells from cell `first` on (row-major, rowPitch() a row,
  // cell 0 is row 1 column 1) into `to` (text memory or a buffer, whole
  // cells), for a canvas in extended memory; cells never drawn are zero.
  void copyCells(uint32_t first, std::span<uint8_t> to);
  // The rows drawn into since the last call, as [first, last] (first > last
  // when none), for the scroller to bring those it shows up to date; every
  // row after a reset.
  struct RowSpan {
    uint32_t first = 1;
    uint32_t last = 0;
  };
  RowSpan takeChangedRows();
  // The last row the cursor commands and `highestRow` reach.
  uint16_t rowLimit() const { return countRows_; }
  // Counting a file beyond the canvas (see above), and back.
  void beginCounting();
  void endCounting();
  bool counting() const { return storeRows_ == 0; }

  // LF also returns to column 1, for files whose line ends are bare LFs.
  bool lineFeedReturns = false;

  uint16_t cursorColumn = 0;
  uint16_t cursorRow = 0;
  // The highest row the cursor has stood on after a character, at most the
  // row limit.
  uint16_t highestRow = 0;

 private:
  bool inside() const {
    return cursorColumn >= 1 && cursorColumn <= columns_ && cursorRow >= 1 && cursorRow <= storeRows_;
  }
  std::size_t rowOffset(uint16_t row) const { return static_cast<std::size_t>(row - 1) * rowPitch_ * 2; }
  // The cells of row `row` (1 to the stored rows) for writing.
  uint8_t* rowCells(uint16_t row) { return extended_ ? cachedRow(row) : cells_ + rowOffset(row); }
  uint8_t* cursorCell() { return rowCells(cursorRow) + static_cast<std::size_t>(cursorColumn - 1) * 2; }
  void drawGlyph(uint8_t c) {
    if (inside()) {
      uint8_t* cell = cursorCell();
      cell[0] = c;
      cell[1] = attribute_.currentAttribute;
    }
    if (++cursorColumn == lineColumns_ + 1) {
      cursorColumn = 1;
      ++cursorRow;
    }
  }
  void noteRow() { highestRow = countedRow(highestRow, cursorRow); }
  // `highest` once the cursor stands on `row` after a character: rows past
  // the canvas count as its last.
  uint16_t countedRow(uint16_t highest, uint16_t row) const {
    return row > highest ? (row > countRows_ ? countRows_ : row) : highest;
  }
  void controlChar(uint8_t c);
  void blankCell();
  // Blanks `row` from `firstColumn` through the last column.
  void blankCells(uint16_t row, uint16_t firstColumn);
  // The row limit from the rows asked for and the pitch.
  void applyRowLimit();

  // Extended memory: the block, and the cache of rows drawn into.
  bool reserveExtendedMemory(uint32_t bytes);
  uint8_t* cachedRow(uint16_t row);
  void writeBack(std::size_t slot);
  void flush();
  std::size_t rowBytes() const { return std::size_t{rowPitch_} * 2; }
  static constexpr std::size_t kCacheRows = 64;

  platform::Pc& pc_;
  platform::Console& console_;
  platform::ColourAttribute& attribute_;
  uint8_t* cells_;
  uint16_t columns_ = kCanvasColumns;
  uint16_t lineColumns_ = kCanvasColumns;
  uint16_t rowPitch_ = kCanvasColumns;
  uint16_t askedRows_ = kCanvasRows;  // the last setRowLimit's
  uint16_t storeRows_ = kCanvasRows;  // rows that take cells; 0 while counting
  uint16_t countRows_ = kCanvasRows;  // the last row that counts
  uint16_t limit_ = kCanvasRows;      // the canvas's height, kept while counting

  bool extended_ = false;
  uint16_t xmsHandle_ = 0;                         // 0: no block
  uint32_t xmsBytes_ = 0;                          // the block's size
  uint32_t blockRows_ = 0;                         // rows 1 to this are written in the block; the rest are zero
  std::vector<uint8_t> cache_;                     // kCacheRows rows, row r in slot (r - 1) % kCacheRows
  std::array<uint16_t, kCacheRows> cachedRows_{};  // the row in each slot, 0 for none
  std::array<bool, kCacheRows> dirty_{};
  RowSpan changed_;
};

}  // namespace ansi
