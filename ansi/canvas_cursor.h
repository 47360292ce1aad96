// The drawing cursor and its rules, shared by every canvas that follows
// them: the canvas that stores cells and the pass that only counts rows.
//
// The cursor arithmetic is unsigned 16-bit. A glyph moves the cursor one
// column on and wraps after the line's last column; the control codes move
// it as the table in control() says; after every character `highestRow`
// follows the cursor, never beyond the last row that counts.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ansi/canvas_operations.h"
#include "platform/attribute.h"

namespace ansi {

inline constexpr uint16_t kCanvasColumns = 80;
inline constexpr uint16_t kCanvasRows = 255;
inline constexpr uint16_t kScreenRows = 25;

// The control codes a canvas acts on; every other code is a glyph.
inline constexpr uint8_t kBell = 0x07;
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kLineFeed = 0x0A;
inline constexpr uint8_t kVerticalTab = 0x0B;
inline constexpr uint8_t kFormFeed = 0x0C;
inline constexpr uint8_t kCarriageReturn = 0x0D;
constexpr bool isControlCode(uint8_t c) { return c >= kBell && c <= kCarriageReturn; }

// The position kept by a save of the cursor. The column is kept whole (a
// wide canvas has columns past 255); the row by its low 8 bits, as DOS
// programs kept it, and whole for a canvas taller than 255 rows.
class SavedPosition {
 public:
  void save(CursorPosition at) {
    column_ = at.column;
    row_ = static_cast<uint8_t>(at.row);
    tallRow_ = at.row;
  }
  // Where a restore puts the cursor on a canvas of `lastColumn` columns
  // whose cursor commands reach `lastRow`. Before any save the position is
  // (0, 0), outside the canvas: home. A column saved in a wider file stops
  // at this canvas's last.
  CursorPosition restored(uint16_t lastColumn, uint16_t lastRow) const {
    if (lastRow > kCanvasRows && column_ != 0) {
      return {std::clamp<uint16_t>(column_, 1, lastColumn), std::clamp<uint16_t>(tallRow_, 1, lastRow)};
    }
    return {column_ == 0 ? uint16_t{1} : std::clamp<uint16_t>(column_, 1, lastColumn),
            row_ == 0 ? uint16_t{1} : uint16_t{row_}};
  }
  uint16_t column() const { return column_; }
  uint8_t row() const { return row_; }

 private:
  uint16_t column_ = 0;
  uint8_t row_ = 0;
  uint16_t tallRow_ = 0;
};

class CanvasCursor {
 public:
  uint16_t cursorColumn = 0;
  uint16_t cursorRow = 0;
  // The highest row the cursor has stood on after a character, at most the
  // last row that counts.
  uint16_t highestRow = 0;

  // The line's last column: where glyphs wrap and the cursor commands stop.
  uint16_t lineColumns() const { return lineColumns_; }
  const SavedPosition& savedPosition() const { return saved_; }

  // Column 1 of the next row, as the art file reader does at a line end.
  void startNextRow() {
    ++cursorRow;
    cursorColumn = 1;
  }

 protected:
  // What a control code leaves for the canvas to do besides moving.
  enum class ControlEffect : uint8_t { None, Bell, BlankCell, Glyph };

  void advance() {
    if (++cursorColumn == lineColumns_ + 1) {
      cursorColumn = 1;
      ++cursorRow;
    }
  }
  void savePosition() { saved_.save({cursorColumn, cursorRow}); }
  // The saved position back, as a canvas whose cursor commands reach
  // `lastRow` restores it.
  void restorePosition(uint16_t lastRow) {
    const CursorPosition at = saved_.restored(lineColumns_, lastRow);
    cursorColumn = at.column;
    cursorRow = at.row;
  }
  void noteRow() { highestRow = countedRow(highestRow, cursorRow); }
  // `highest` once the cursor stands on `row` after a character: rows past
  // the last that counts count as it.
  uint16_t countedRow(uint16_t highest, uint16_t row) const {
    return row > highest ? (row > countRows_ ? countRows_ : row) : highest;
  }
  // The cursor and colour rules of the codes 07h-0Dh.
  ControlEffect control(uint8_t c, platform::ColourAttribute& attribute);

  uint16_t lineColumns_ = kCanvasColumns;
  uint16_t countRows_ = kCanvasRows;  // the last row that counts
  SavedPosition saved_;
};

}  // namespace ansi
