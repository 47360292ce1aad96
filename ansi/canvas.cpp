#include "ansi/canvas.h"

#include <algorithm>
#include <cstddef>
#include <utility>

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
    : pc_(pc), console_(console), attribute_(console.attribute), cells_(pc.textMemory().data()) {
  // Every canvas in text memory lies inside the adapter's 128 KiB (as many
  // rows as fit at its pitch), so the canvas never needs a bounds check
  // beyond its own.
  static_assert(std::size_t{kMaxCanvasRows} * kRowBytes <= platform::kTextMemoryBytes);
  static_assert(kAddressableCells * 2 <= platform::kTextMemoryBytes);
}

void TextCanvas::setColumns(uint16_t columns) {
  lineColumns_ = std::max(columns, kCanvasColumns);
  columns_ = std::min(lineColumns_, kMaxCanvasColumns);
  rowPitch_ = rowPitchFor(columns_);
  applyRowLimit();
}

void TextCanvas::setRowLimit(uint16_t rows) {
  askedRows_ = rows;
  applyRowLimit();
}

TextCanvas::~TextCanvas() {
  // Extended memory outlives a DOS program that does not give it back.
  if (xmsHandle_ != 0) pc_.xmsFree(xmsHandle_);
}

void TextCanvas::applyRowLimit() {
  const uint16_t fit = rowsThatFit(rowPitch_);
  limit_ = std::clamp<uint16_t>(askedRows_, kScreenRows, kMaxExtendedRows);
  // Up to 819 rows asked for, the canvas has what fits in text memory at
  // its pitch (fewer rows of wide art), as it always had; extended memory
  // is for the heights beyond.
  if (limit_ > fit && askedRows_ <= kMaxCanvasRows) limit_ = fit;
  // Without the extended memory for all the rows (65,535 rows of wide art
  // are more than the machine has), as many as it gives, halving the ask.
  while (limit_ > fit && !reserveExtendedMemory(static_cast<uint32_t>(limit_ * rowBytes()))) {
    limit_ = std::max<uint16_t>(fit, limit_ / 2);
  }
  const bool extended = limit_ > fit;
  if (extended != extended_ || (extended && cache_.size() != kCacheRows * rowBytes())) {
    extended_ = extended;
    cache_.assign(extended ? kCacheRows * rowBytes() : 0, 0);
    resetHighestRow();
  }
  storeRows_ = countRows_ = limit_;
}

void TextCanvas::resetHighestRow() {
  highestRow = 0;
  if (!extended_) return;
  cachedRows_.fill(0);
  dirty_.fill(false);
  blockRows_ = 0;
  changed_ = {1, kMaxExtendedRows};
}

bool TextCanvas::reserveExtendedMemory(uint32_t bytes) {
  if (xmsHandle_ != 0 && xmsBytes_ >= bytes) return true;
  if (xmsHandle_ != 0) pc_.xmsFree(xmsHandle_);
  xmsHandle_ = 0;
  xmsBytes_ = 0;
  const uint32_t kilobytes = (bytes + 1023) / 1024;
  uint16_t handle = 0;
  if (pc_.xmsAllocate(kilobytes, handle) != platform::xms_error::kNone) return false;
  xmsHandle_ = handle;
  xmsBytes_ = kilobytes * 1024;
  return true;
}

uint8_t* TextCanvas::cachedRow(uint16_t row) {
  const std::size_t slot = (row - 1u) % kCacheRows;
  uint8_t* const cells = cache_.data() + slot * rowBytes();
  if (cachedRows_[slot] != row) {
    if (dirty_[slot]) writeBack(slot);
    const std::span<uint8_t> to(cells, rowBytes());
    if (row <= blockRows_) {
      pc_.xmsMoveFromBlock(xmsHandle_, static_cast<uint32_t>((row - 1u) * rowBytes()), to);
    } else {
      std::fill(to.begin(), to.end(), uint8_t{0});
    }
    cachedRows_[slot] = row;
  }
  dirty_[slot] = true;
  changed_.first = std::min<uint32_t>(changed_.first, row);
  changed_.last = std::max<uint32_t>(changed_.last, row);
  return cells;
}

void TextCanvas::writeBack(std::size_t slot) {
  // The block's contents are undefined until written: rows skipped between
  // the last one written and this one get zero cells first.
  static constexpr std::array<uint8_t, kCacheRows * kRowBytes> kZeroes{};
  const uint32_t row = cachedRows_[slot];
  const uint32_t end = (row - 1) * static_cast<uint32_t>(rowBytes());
  for (uint32_t at = blockRows_ * static_cast<uint32_t>(rowBytes()); at < end;) {
    const uint32_t bytes = std::min<uint32_t>(end - at, kZeroes.size());
    pc_.xmsMoveToBlock(std::span<const uint8_t>(kZeroes.data(), bytes), xmsHandle_, at);
    at += bytes;
  }
  pc_.xmsMoveToBlock(std::span<const uint8_t>(cache_.data() + slot * rowBytes(), rowBytes()), xmsHandle_, end);
  blockRows_ = std::max(blockRows_, row);
  dirty_[slot] = false;
}

void TextCanvas::flush() {
  for (std::size_t slot = 0; slot < kCacheRows; ++slot) {
    if (dirty_[slot]) writeBack(slot);
  }
}

void TextCanvas::copyCells(uint32_t first, std::span<uint8_t> to) {
  if (!extended_) return;
  flush();
  const uint32_t written = blockRows_ * rowPitch_;
  const std::size_t cells = to.size() / 2;
  const std::size_t fromBlock = first < written ? std::min<std::size_t>(cells, written - first) : 0;
  if (fromBlock != 0) pc_.xmsMoveFromBlock(xmsHandle_, first * 2, to.first(fromBlock * 2));
  std::fill(to.begin() + static_cast<std::ptrdiff_t>(fromBlock * 2), to.end(), uint8_t{0});
}

TextCanvas::RowSpan TextCanvas::takeChangedRows() { return std::exchange(changed_, RowSpan{}); }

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
        cursorColumn = lineColumns_;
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
    case kVerticalTab: setCursor(1, 1); break;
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
  uint8_t* cell = cursorCell();
  cell[0] = kBlank;
  cell[1] = attribute_.currentAttribute;
}

void TextCanvas::blankCells(uint16_t row, uint16_t firstColumn) {
  uint8_t* cell = rowCells(row) + static_cast<std::size_t>(firstColumn - 1) * 2;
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
  } else if (columns_ == kCanvasColumns && !extended_) {
    console_.clearWindow();
  } else {
    // The BIOS window is 80 cells a row of text memory; the rows of a wide
    // canvas, or of one in extended memory, are blanked here, all of their
    // columns, as the service blanks the screen.
    for (uint16_t row = 1; row <= kScreenRows; ++row) blankCells(row, 1);
  }
  setCursor(1, 1);
}

}  // namespace ansi
