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
  // 255 rows of 160 bytes lie well inside the adapter's 128 KiB of text
  // memory, so the canvas never needs a bounds check beyond its own.
  static_assert(kCanvasRows * kRowBytes <= platform::kTextMemoryBytes);
}

void TextCanvas::controlChar(uint8_t c) {
  switch (c) {
    case kBell:
      console_.sound(kBellHz);
      console_.waitMilliseconds(kBellMs);
      console_.noSound();
      break;
    case kBackspace:
      if (cursorColumn > 1) {
        --cursorColumn;
      } else if (cursorRow > 1) {
        cursorColumn = kCanvasColumns;
        --cursorRow;
      } else {
        break;
      }
      blankCell();
      break;
    case kLineFeed:
      attribute_.setBackground(0);
      ++cursorRow;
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

void TextCanvas::putText(std::string_view run) {
  const char* at = run.data();
  const char* const end = at + run.size();
  // ESC and tab are glyphs here like every other code but the controls.
  while ((at = putRun(at, end)) != end) putChar(static_cast<uint8_t>(*at++));
}

const char* TextCanvas::putRun(const char* at, const char* end) {
  constexpr uint8_t kEscape = 0x1B;
  constexpr uint8_t kTab = 0x09;
  // Every code above ESC is a glyph, and almost every character of art is
  // one. The glyphs that fall on one row of the canvas are stored in a tight
  // loop; the cursor stays in locals (byte stores into the cells may alias
  // the cursor fields as far as the compiler knows) and is written back
  // before anything else looks at it.
  const char* const begin = at;
  uint16_t column = cursorColumn;
  uint16_t row = cursorRow;
  uint8_t attribute = attribute_.currentAttribute;
  while (at < end) {
    if (column >= 1 && column <= kCanvasColumns && row >= 1 && row <= kCanvasRows) {
      uint8_t* const rowStart = cells_ + static_cast<std::size_t>(row - 1) * kRowBytes;
      uint8_t* cell = rowStart + static_cast<std::size_t>(column - 1) * 2;
      uint8_t* const rowEnd = rowStart + kRowBytes;
      const char* const stop = at + std::min<std::ptrdiff_t>(end - at, (rowEnd - cell) / 2);
      const char* const first = at;
      while (at < stop && static_cast<uint8_t>(*at) > kEscape) {
        cell[0] = static_cast<uint8_t>(*at++);
        cell[1] = attribute;
        cell += 2;
      }
      column = static_cast<uint16_t>(column + (at - first));
      if (column == kCanvasColumns + 1) {
        column = 1;
        ++row;
      }
      if (at == end) break;
      if (at == stop) continue;
    }
    const auto c = static_cast<uint8_t>(*at);
    if (c == kEscape || c == kTab) break;
    ++at;
    if (c >= kBell && c <= kCarriageReturn) {
      cursorColumn = column;
      cursorRow = row;
      noteRow();
      putChar(c);
      column = cursorColumn;
      row = cursorRow;
      attribute = attribute_.currentAttribute;
      continue;
    }
    // A glyph below ESC, or one with the cursor outside the canvas.
    if (column >= 1 && column <= kCanvasColumns && row >= 1 && row <= kCanvasRows) {
      uint8_t* cell = cells_ + static_cast<std::size_t>(row - 1) * kRowBytes +
                      static_cast<std::size_t>(column - 1) * 2;
      cell[0] = c;
      cell[1] = attribute;
    }
    if (++column == kCanvasColumns + 1) {
      column = 1;
      ++row;
    }
  }
  // Between control codes the row only grows, so its last value is its
  // highest. Only characters move `highestRow`: an empty run leaves it.
  cursorColumn = column;
  cursorRow = row;
  if (at != begin) noteRow();
  return at;
}

void TextCanvas::blankCell() {
  if (!inside()) return;
  uint8_t* cell = cells_ + offset();
  cell[0] = kBlank;
  cell[1] = attribute_.currentAttribute;
}

void TextCanvas::eraseToLineEnd() {
  if (cursorRow < 1 || cursorRow > kCanvasRows) return;
  const uint16_t first = cursorColumn < 1 ? 1 : cursorColumn;
  for (uint16_t column = first; column <= kCanvasColumns; ++column) {
    uint8_t* cell = cells_ + static_cast<std::size_t>(cursorRow - 1) * kRowBytes +
                    static_cast<std::size_t>(column - 1) * 2;
    cell[0] = kBlank;
    cell[1] = attribute_.currentAttribute;
  }
}

void TextCanvas::clearScreen() {
  console_.clearWindow();
  setCursor(1, 1);
}

}  // namespace ansi
