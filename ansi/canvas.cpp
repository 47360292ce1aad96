#include "ansi/canvas.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace ansi {

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kBlank = 0x20;

constexpr uint16_t kBellHz = 2000;
constexpr uint16_t kBellMs = 75;

}  // namespace

TextCanvas::TextCanvas(platform::Pc& pc, platform::Console& console)
    : console_(console), attribute_(console.attribute), textMemory_(pc.textMemory()), extendedMemory_(pc) {
  // Every canvas in text memory lies inside the adapter's 128 KiB (as many
  // rows as fit at its pitch), so the canvas never needs a bounds check
  // beyond its own.
  static_assert(std::size_t{kMaxCanvasRows} * kRowBytes <= platform::kTextMemoryBytes);
  static_assert(kAddressableCells * 2 <= platform::kTextMemoryBytes);
}

TextCanvas::TextCanvas(platform::Pc& pc, platform::Console& console, CellStore& cells) : TextCanvas(pc, console) {
  cells_ = &cells;
  store_ = &cells;
  cells.setRowPitch(rowPitch_);
}

void TextCanvas::setColumns(uint16_t columns) {
  lineColumns_ = std::max(columns, kCanvasColumns);
  columns_ = std::min(lineColumns_, kMaxCanvasColumns);
  rowPitch_ = rowPitchFor(columns_);
  textMemory_.setRowPitch(rowPitch_);
  cells_->setRowPitch(rowPitch_);
  forgetBlankScreen();
  applyRowLimit();
}

void TextCanvas::setRowLimit(uint16_t rows) {
  askedRows_ = rows;
  applyRowLimit();
}

void TextCanvas::applyRowLimit() {
  const uint16_t fit = rowsThatFit(rowPitch_);
  const std::size_t rowBytes = std::size_t{rowPitch_} * 2;
  rows_ = std::clamp<uint16_t>(askedRows_, kScreenRows, kMaxExtendedRows);
  // Up to 819 rows asked for, the canvas has what fits in text memory at
  // its pitch (fewer rows of wide art), as it always had; extended memory
  // is for the heights beyond.
  if (rows_ > fit && askedRows_ <= kMaxCanvasRows) rows_ = fit;
  // Without the extended memory for all the rows (65,535 rows of wide art
  // are more than the machine has), as many as it gives, halving the ask.
  while (rows_ > fit && !extendedMemory_.reserve(static_cast<uint32_t>(rows_ * rowBytes))) {
    rows_ = std::max<uint16_t>(fit, rows_ / 2);
  }
  const bool extended = rows_ > fit;
  if (extended != extended_ || (extended && !extendedMemory_.configuredFor(rowPitch_))) {
    extended_ = extended;
    extendedMemory_.configure(extended ? rowPitch_ : 0);
    store_ = extended ? static_cast<CellStore*>(&extendedMemory_) : cells_;
    resetHighestRow();
  }
  countRows_ = rows_;
}

void TextCanvas::resetHighestRow() {
  highestRow = 0;
  store_->startOver();
  // Before a file the cells are whatever the program left there.
  forgetBlankScreen();
}

void TextCanvas::controlChar(uint8_t c) {
  switch (control(c, attribute_)) {
    case ControlEffect::None: break;
    case ControlEffect::Bell:
      console_.sound(kBellHz);
      console_.waitMilliseconds(kBellMs);
      console_.noSound();
      break;
    case ControlEffect::BlankCell: blankCell(); break;
    case ControlEffect::Glyph: drawGlyph(c); break;
  }
}

std::size_t TextCanvas::putRun(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  // Every code above ESC is a glyph, and almost every character of art is
  // one. The glyphs that fall on one row of the canvas are stored in a tight
  // loop; the cursor and the highest row stay in locals (byte stores into the
  // cells may alias the fields as far as the compiler knows) and are written
  // back before anything else looks at them. The row counts where each
  // character leaves the cursor, never where it stood before: within a row's
  // glyphs the row changes only at the wrap after column 80, so counting it
  // once after them is the same as counting it after each. The fields keep
  // the cursor where the tight loop took it over, so the cells it wrote are
  // those from there to the locals' position, noted once it hands over.
  uint16_t column = cursorColumn;
  uint16_t row = cursorRow;
  uint16_t highest = highestRow;
  uint8_t attribute = attribute_.currentAttribute;
  while (at < end) {
    if (column >= 1 && column <= columns_ && row >= 1 && row <= rows_) {
      uint8_t* const rowStart = rowCells(row);
      uint8_t* cell = rowStart + static_cast<std::size_t>(column - 1) * 2;
      uint8_t* const rowEnd = rowStart + static_cast<std::size_t>(columns_) * 2;
      const char* const stop = at + std::min<std::ptrdiff_t>(end - at, (rowEnd - cell) / 2);
      const char* const first = at;
      while (at < stop && (static_cast<uint8_t>(*at) > kEscape)) {
        cell[0] = static_cast<uint8_t>(*at++);
        cell[1] = attribute;
        cell += 2;
      }
      if (at != first) {
        column = static_cast<uint16_t>(column + (at - first));
        if (column == lineColumns_ + 1) {
          column = 1;
          ++row;
        }
        highest = countedRow(highest, row);
      }
      if (at == end) break;
      if (at == stop) continue;
    }
    const auto c = static_cast<uint8_t>(*at);
    if (c == kEscape || c == kTab) break;
    ++at;
    // A control code, a glyph below ESC, or a glyph with the cursor outside
    // the canvas: one character the way putChar handles it.
    noteGlyphsWritten(row, column);
    cursorColumn = column;
    cursorRow = row;
    if (isControlCode(c)) {
      controlChar(c);
      attribute = attribute_.currentAttribute;
    } else {
      drawGlyph(c);
    }
    column = cursorColumn;
    row = cursorRow;
    highest = countedRow(highest, row);
  }
  noteGlyphsWritten(row, column);
  cursorColumn = column;
  cursorRow = row;
  highestRow = highest;
  return static_cast<std::size_t>(at - text.data());
}

void TextCanvas::noteGlyphsWrittenOnScreen(uint16_t toRow, uint16_t toColumn) {
  const uint16_t fromRow = cursorRow;
  const uint16_t fromColumn = cursorColumn;
  if (toRow == fromRow) {
    if (toColumn > fromColumn) noteWritten(fromRow, fromColumn, static_cast<uint16_t>(toColumn - 1));
    return;
  }
  // The glyphs wrapped: the rest of the first row, the rows between whole,
  // and the last row up to the cursor.
  if (fromRow >= 1) noteWritten(fromRow, fromColumn, lineColumns_);
  for (uint16_t row = std::max<uint16_t>(fromRow + 1, 1); row < toRow && row <= kScreenRows; ++row) {
    noteWritten(row, 1, lineColumns_);
  }
  if (toColumn > 1) noteWritten(toRow, 1, static_cast<uint16_t>(toColumn - 1));
}

void TextCanvas::blankCell() {
  if (!inside()) return;
  uint8_t* cell = cursorCell();
  cell[0] = kBlank;
  cell[1] = attribute_.currentAttribute;
  noteWritten(cursorRow, cursorColumn, cursorColumn);
}

void TextCanvas::blankCells(uint16_t row, uint16_t firstColumn, uint16_t lastColumn) {
  lastColumn = std::min(lastColumn, columns_);
  if (firstColumn > lastColumn) return;
  // The blank cell as the bytes lie in memory, character then attribute,
  // stored a cell at a time.
  const std::array<uint8_t, 2> blank{kBlank, attribute_.currentAttribute};
  uint16_t pattern = 0;
  std::memcpy(&pattern, blank.data(), sizeof pattern);
  uint8_t* cell = rowCells(row) + static_cast<std::size_t>(firstColumn - 1) * 2;
  for (uint16_t column = firstColumn; column <= lastColumn; ++column, cell += 2) std::memcpy(cell, &pattern, 2);
  noteWritten(row, firstColumn, lastColumn);
}

void TextCanvas::eraseToLineEnd() {
  if (cursorRow < 1 || cursorRow > rows_) return;
  blankCells(cursorRow, cursorColumn < 1 ? 1 : cursorColumn);
}

void TextCanvas::clearScreen() {
  const uint8_t attribute = attribute_.currentAttribute;
  // Rows 1-25 already hold blanks in this attribute but for the cells
  // written since the last clear: only those can change.
  const bool onlyWritten = screenBlank_ && attribute == blankAttribute_;
  screenBlank_ = false;  // the blanking itself is not noted
  if (onlyWritten && rowsWritten_ == 0) {
    // Nothing to blank; the cursor is all that moves.
  } else if (columns_ == kCanvasColumns && store_ == &textMemory_) {
    console_.clearWindow();
  } else {
    // The BIOS window is 80 cells a row of text memory; the rows of a wide
    // canvas, or of one in extended memory, are blanked here, all of their
    // columns, as the service blanks the screen (or the columns written
    // since the last clear, when the rest is blank already).
    for (uint16_t row = 1; row <= kScreenRows; ++row) {
      const ColumnSpan span = onlyWritten ? screenWrites_[row - 1] : ColumnSpan{1, columns_};
      if (span.first <= span.last) blankCells(row, span.first, span.last);
    }
  }
  screenBlank_ = true;
  blankAttribute_ = attribute;
  rowsWritten_ = 0;
  screenWrites_.fill(ColumnSpan{});
  setCursor(1, 1);
}

}  // namespace ansi
