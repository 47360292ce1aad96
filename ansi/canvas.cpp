#include "ansi/canvas.h"

#include <algorithm>
#include <cstddef>

namespace ansi {

namespace {

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kVerticalTab = 0x0B;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kBlank = 0x20;

constexpr uint16_t kBellHz = 2000;
constexpr uint16_t kBellMs = 75;

}  // namespace

TextCanvas::TextCanvas(platform::Pc& pc, platform::Console& console)
    : console_(console), attribute_(console.attribute), cells_(pc.textMemory().data()) {
  // Every canvas's rows lie inside the adapter's 128 KiB of text memory (as
  // many as fit at its pitch), so the canvas never needs a bounds check
  // beyond its own.
  static_assert(std::size_t{kMaxCanvasRows} * kRowBytes <= platform::kTextMemoryBytes);
  static_assert(kAddressableCells * 2 <= platform::kTextMemoryBytes);
}

void TextCanvas::setColumns(uint16_t columns) {
  columns_ = std::clamp(columns, kCanvasColumns, kMaxCanvasColumns);
  rowPitch_ = rowPitchFor(columns_);
  applyRowLimit();
}

void TextCanvas::setRowLimit(uint16_t rows) {
  askedRows_ = rows;
  applyRowLimit();
}

void TextCanvas::applyRowLimit() {
  limit_ = std::clamp<uint16_t>(askedRows_, kScreenRows, rowsThatFit(rowPitch_));
  storeRows_ = countRows_ = limit_;
}

void TextCanvas::beginCounting() {
  storeRows_ = 0;
  countRows_ = UINT16_MAX;
}

void TextCanvas::endCounting() { storeRows_ = countRows_ = limit_; }

void TextCanvas::controlChar(uint8_t c) {
  switch (c) {
    case kBell:
      if (counting()) break;
      console_.sound(kBellHz);
      console_.waitMilliseconds(kBellMs);
      console_.noSound();
      break;
    case kBackspace:
      if (cursorColumn > 1) {
        --cursorColumn;
      } else if (cursorRow > 1) {
        cursorColumn = columns_;
        --cursorRow;
      } else {
        break;
      }
      blankCell();
      break;
    case kLineFeed:
      attribute_.setBackground(0);
      ++cursorRow;
      if (lineFeedReturns) cursorColumn = 1;
      break;
    case kVerticalTab:
      setCursor(1, 1);
      break;
    case kFormFeed:
      attribute_.setBackground(0);
      setCursor(1, 1);
      break;
    case kCarriageReturn:
      attribute_.setBackground(0);
      cursorColumn = 1;
      break;
    default:
      // The tab never comes here from the interpreter; on its own it is a
      // glyph like every other code.
      drawGlyph(c);
      break;
  }
}

const char* TextCanvas::putRun(const char* at, const char* end) {
  constexpr uint8_t kEscape = 0x1B;
  constexpr uint8_t kTab = 0x09;
  // Every code above ESC is a glyph, and almost every character of art is
  // one. The glyphs that fall on one row of the canvas are stored in a tight
  // loop; the cursor and the highest row stay in locals (byte stores into the
  // cells may alias the fields as far as the compiler knows) and are written
  // back before anything else looks at them. The row counts where each
  // character leaves the cursor, never where it stood before: within a row's
  // glyphs the row changes only at the wrap after column 80, so counting it
  // once after them is the same as counting it after each.
  uint16_t column = cursorColumn;
  uint16_t row = cursorRow;
  uint16_t highest = highestRow;
  uint8_t attribute = attribute_.currentAttribute;
  while (at < end) {
    if (column >= 1 && column <= columns_ && row >= 1 && row <= storeRows_) {
      uint8_t* const rowStart = cells_ + rowOffset(row);
      uint8_t* cell = rowStart + static_cast<std::size_t>(column - 1) * 2;
      uint8_t* const rowEnd = rowStart + static_cast<std::size_t>(columns_) * 2;
      const char* const stop = at + std::min<std::ptrdiff_t>(end - at, (rowEnd - cell) / 2);
      const char* const first = at;
      while (at < stop && static_cast<uint8_t>(*at) > kEscape) {
        cell[0] = static_cast<uint8_t>(*at++);
        cell[1] = attribute;
        cell += 2;
      }
      if (at != first) {
        column = static_cast<uint16_t>(column + (at - first));
        if (column == columns_ + 1) {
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
    cursorColumn = column;
    cursorRow = row;
    if (c >= kBell && c <= kCarriageReturn) {
      controlChar(c);
      attribute = attribute_.currentAttribute;
    } else {
      drawGlyph(c);
    }
    column = cursorColumn;
    row = cursorRow;
    highest = countedRow(highest, row);
  }
  cursorColumn = column;
  cursorRow = row;
  highestRow = highest;
  return at;
}

void TextCanvas::blankCell() {
  if (!inside()) return;
  uint8_t* cell = cells_ + offset();
  cell[0] = kBlank;
  cell[1] = attribute_.currentAttribute;
}

void TextCanvas::blankCells(uint16_t row, uint16_t firstColumn) {
  uint8_t* cell = cells_ + rowOffset(row) + static_cast<std::size_t>(firstColumn - 1) * 2;
  for (uint16_t column = firstColumn; column <= columns_; ++column, cell += 2) {
    cell[0] = kBlank;
    cell[1] = attribute_.currentAttribute;
  }
}

void TextCanvas::eraseToLineEnd() {
  if (cursorRow < 1 || cursorRow > storeRows_) return;
  blankCells(cursorRow, cursorColumn < 1 ? 1 : cursorColumn);
}

void TextCanvas::clearScreen() {
  if (counting()) {
    // Nothing is cleared while the rows are only counted.
  } else if (columns_ == kCanvasColumns) {
    console_.clearWindow();
  } else {
    // The BIOS window is 80 cells a row; the rows of a wide canvas are
    // blanked here, all of their columns, as the service blanks the screen.
    for (uint16_t row = 1; row <= kScreenRows; ++row) blankCells(row, 1);
  }
  setCursor(1, 1);
}

}  // namespace ansi
