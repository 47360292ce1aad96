// A canvas's cells in an extended memory block, the way a DOS program keeps
// a drawing larger than video memory: row r at cell (r - 1) * rowPitch of the
// block. Drawing goes through a cache of 64 rows in the program's own
// memory, which goes to the block row by row (an XMS move each); reading
// (the scroller's ring, the export) writes the cache back first and moves
// cells from the block. The block's contents are undefined until written,
// so rows never drawn read as zero cells, and rows skipped over are zeroed
// when a row beyond them is written back.
//
// The block is allocated when a canvas that tall is asked for and kept for
// the run, grown when a taller one is asked for; it is freed at the end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ansi/cell_store.h"
#include "platform/pc.h"

namespace ansi {

class ExtendedMemoryCells final : public CellStore {
 public:
  explicit ExtendedMemoryCells(platform::Pc& pc) : pc_(pc) {}
  ~ExtendedMemoryCells() override;
  ExtendedMemoryCells(const ExtendedMemoryCells&) = delete;
  ExtendedMemoryCells& operator=(const ExtendedMemoryCells&) = delete;

  // A block of at least `bytes`; false (and no block) when the extended
  // memory does not have it.
  bool reserve(uint32_t bytes);
  // Rows `rowPitch` cells apart, with a cache for them; 0 gives the cache
  // back while the canvas lives in text memory. Keeps the cells.
  void configure(uint16_t rowPitch);
  // The cache's size for rows of this pitch: whether configure(rowPitch)
  // would change anything.
  bool configuredFor(uint16_t rowPitch) const { return cache_.size() == kCacheRows * std::size_t{rowPitch} * 2; }

  uint8_t* rowForWriting(uint16_t row) override;
  void copyCells(uint32_t first, std::span<uint8_t> to) override;
  RowSpan takeChangedRows() override;
  void startOver() override;

 private:
  static constexpr std::size_t kCacheRows = 64;

  void writeBack(std::size_t slot);
  void flush();

  platform::Pc& pc_;
  uint16_t handle_ = 0;                            // 0: no block
  uint32_t blockBytes_ = 0;                        // the block's size
  uint32_t blockRows_ = 0;                         // rows 1 to this are written in the block; the rest are zero
  std::vector<uint8_t> cache_;                     // kCacheRows rows, row r in slot (r - 1) % kCacheRows
  std::array<uint16_t, kCacheRows> cachedRows_{};  // the row in each slot, 0 for none
  std::array<bool, kCacheRows> dirty_{};
  RowSpan changed_;
};

}  // namespace ansi
