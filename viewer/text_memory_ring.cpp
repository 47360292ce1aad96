#include "viewer/text_memory_ring.h"

#include <algorithm>

#include "ansi/canvas_cursor.h"
#include "platform/pc.h"

namespace viewer {

namespace {

// The text memory's 64 Ki cells, which the ring spans.
constexpr uint32_t kRingCells = platform::kTextMemoryBytes / 2;

}  // namespace

void TextMemoryRing::bringIn(ansi::CellStore& cells, uint32_t topRow, uint32_t screenRows, uint32_t lastRow) {
  // Rows drawn into since they were copied are copied again.
  const ansi::RowSpan changed = cells.takeChangedRows();
  if (changed.first <= changed.last) copy(cells, std::max(changed.first, first_), std::min(changed.last, last_));
  // The ring holds this many whole rows without overlap.
  const uint32_t ringRows = kRingCells / cells.rowPitch();
  const uint32_t first = topRow > kMargin ? topRow - kMargin : 1;
  const uint32_t last = std::min<uint32_t>(topRow + screenRows + kMargin, lastRow);
  if (first_ > last_ || last + 1 < first_ || first > last_ + 1) {
    copy(cells, first, last);
    first_ = first;
    last_ = last;
    return;
  }
  // Only the rows that came into range; those at the far end that they
  // overwrite leave it.
  if (first < first_) {
    copy(cells, first, first_ - 1);
    first_ = first;
    last_ = std::min(last_, first + ringRows - 1);
  }
  if (last > last_) {
    copy(cells, last_ + 1, last);
    last_ = last;
    first_ = std::max(first_, last + 1 > ringRows ? last + 1 - ringRows : 1);
  }
}

void TextMemoryRing::copy(ansi::CellStore& cells, uint32_t first, uint32_t last) {
  // Canvas cells [from, end) to ring cells from mod 65,536: one move up to
  // the wrap and one after it.
  uint32_t from = (first - 1) * cells.rowPitch();
  const uint32_t end = last * cells.rowPitch();
  while (from < end) {
    const uint32_t cell = from % kRingCells;
    const uint32_t count = std::min(end - from, kRingCells - cell);
    cells.copyCells(from, textMemory_.subspan(std::size_t{cell} * 2, std::size_t{count} * 2));
    from += count;
  }
}

}  // namespace viewer
