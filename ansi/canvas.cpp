#include "ansi/canvas.h"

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
