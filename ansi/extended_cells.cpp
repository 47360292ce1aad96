/*
 * Drawn rows collect in a direct-mapped cache and reach extended memory when another row needs
 * their slot or when cells are read. reserve() and configure() set up block and cache, then
 * startOver() forgets the old rows before drawing. blockRows_ ties the paths together: up to it
 * the block holds defined cells, beyond it rows count as zero.
 */
#include "ansi/extended_cells.h"

#include <algorithm>
#include <utility>

namespace ansi {

namespace {

// The highest row a canvas in extended memory has: every row is changed
// after a start over.
constexpr uint32_t kMostRows = 65535;

}  // namespace

ExtendedMemoryCells::~ExtendedMemoryCells() {
  // Extended memory outlives a DOS program that does not give it back.
  if (handle_ != 0) pc_.xmsFree(handle_);
}

bool ExtendedMemoryCells::reserve(uint32_t bytes) {
  if (handle_ != 0 && blockBytes_ >= bytes) return true;
  // The old block goes before the new one is asked for, so its cells are lost and a failure leaves
  // no block.
  if (handle_ != 0) pc_.xmsFree(handle_);
  handle_ = 0;
  blockBytes_ = 0;
  const uint32_t kilobytes = (bytes + 1023) / 1024;
  uint16_t handle = 0;
  if (pc_.xmsAllocate(kilobytes, handle) != platform::xms_error::kNone) return false;
  handle_ = handle;
  blockBytes_ = kilobytes * 1024;
  return true;
}

void ExtendedMemoryCells::configure(uint16_t rowPitch) {
  rowPitch_ = rowPitch;
  cache_.assign(kCacheRows * rowBytes(), 0);
}

void ExtendedMemoryCells::startOver() {
  cachedRows_.fill(0);
  dirty_.fill(false);
  blockRows_ = 0;
  // The block itself is not cleared; with blockRows_ at 0 its old cells are never read.
  changed_ = {1, kMostRows};
}

uint8_t* ExtendedMemoryCells::rowForWriting(uint16_t row) {
  const std::size_t slot = (row - 1u) % kCacheRows;
  uint8_t* const cells = cache_.data() + slot * rowBytes();
  if (cachedRows_[slot] != row) {
    // This comes before the blockRows_ test because it can raise it: evicting row 65 for row 1
    // zeroes rows 1 to 64 in the block first.
    if (dirty_[slot]) writeBack(slot);
    const std::span<uint8_t> to(cells, rowBytes());
    if (row <= blockRows_) {
      pc_.xmsMoveFromBlock(handle_, static_cast<uint32_t>((row - 1u) * rowBytes()), to);
    } else {
      std::fill(to.begin(), to.end(), uint8_t{0});
    }
    cachedRows_[slot] = row;
  }
  // Marked before the caller writes; flush() clears the mark, so ask for the row again after
  // copyCells().
  dirty_[slot] = true;
  changed_.first = std::min<uint32_t>(changed_.first, row);
  changed_.last = std::max<uint32_t>(changed_.last, row);
  return cells;
}

void ExtendedMemoryCells::writeBack(std::size_t slot) {
  // Rows skipped between the last one written and this one get zero cells
  // first.
  static constexpr std::array<uint8_t, kCacheRows * 160> kZeroes{};
  const uint32_t row = cachedRows_[slot];
  const uint32_t end = (row - 1) * static_cast<uint32_t>(rowBytes());
  // With 160-byte rows, blockRows_ 2 and row 5, bytes 320 to 639 are zeroed. A row within
  // blockRows_ skips the loop, so slots may be flushed in any row order.
  for (uint32_t at = blockRows_ * static_cast<uint32_t>(rowBytes()); at < end;) {
    const uint32_t bytes = std::min<uint32_t>(end - at, kZeroes.size());
    pc_.xmsMoveToBlock(std::span<const uint8_t>(kZeroes.data(), bytes), handle_, at);
    at += bytes;
  }
  pc_.xmsMoveToBlock(std::span<const uint8_t>(cache_.data() + slot * rowBytes(), rowBytes()), handle_, end);
  blockRows_ = std::max(blockRows_, row);
  dirty_[slot] = false;
}

void ExtendedMemoryCells::flush() {
  for (std::size_t slot = 0; slot < kCacheRows; ++slot) {
    if (dirty_[slot]) writeBack(slot);
  }
}

void ExtendedMemoryCells::copyCells(uint32_t first, std::span<uint8_t> to) {
  flush();
  const uint32_t written = blockRows_ * rowPitch_;
  const std::size_t cells = to.size() / 2;
  // With 240 cells written, 80 cells from 200 take 40 from the block and 40 zeroes.
  const std::size_t fromBlock = first < written ? std::min<std::size_t>(cells, written - first) : 0;
  if (fromBlock != 0) pc_.xmsMoveFromBlock(handle_, first * 2, to.first(fromBlock * 2));
  std::fill(to.begin() + static_cast<std::ptrdiff_t>(fromBlock * 2), to.end(), uint8_t{0});
}

RowSpan ExtendedMemoryCells::takeChangedRows() { return std::exchange(changed_, RowSpan{}); }

}  // namespace ansi
