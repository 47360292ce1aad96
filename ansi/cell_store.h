// Where a canvas keeps its cells: one interface over the places a drawing
// can live, and the plain one, cells row after row in a block of memory
// (the adapter's text memory, or any buffer).
//
// Row r, column c (both from 1) is cell (r - 1) * rowPitch + c - 1; a cell
// is two bytes, character code then attribute byte, as text memory holds
// them. The canvas asks for a row's cells once per run of glyphs on it, so
// a store may fetch and cache rows (extended_cells.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ansi {

// Rows [first, last]; none when first > last.
struct RowSpan {
  uint32_t first = 1;
  uint32_t last = 0;
};

class CellStore {
 public:
  virtual ~CellStore() = default;

  // The cells of row `row` (from 1, a row the store holds) for writing:
  // rowPitch() cells.
  virtual uint8_t* rowForWriting(uint16_t row) = 0;
  // The cells from cell `first` on into `to` (whole cells); cells never
  // drawn, and cells past the store's end, are zero.
  virtual void copyCells(uint32_t first, std::span<uint8_t> to) = 0;
  // The rows written since the last call; every row after startOver().
  virtual RowSpan takeChangedRows() = 0;
  // Before a new drawing: a store of its own starts from zero cells (text
  // memory is cleared by the program itself).
  virtual void startOver() = 0;

  // The first cell when every row lies in one block of memory, row after
  // row, and may be written there directly without rowForWriting (a canvas
  // addresses its cells itself then, between two glyphs); null otherwise.
  uint8_t* directCells() const { return directCells_; }

  uint16_t rowPitch() const { return rowPitch_; }  // in cells
  // Rows `rowPitch` cells apart from now on (a canvas of a new width).
  void setRowPitch(uint16_t rowPitch) { rowPitch_ = rowPitch; }
  std::size_t rowBytes() const { return std::size_t{rowPitch_} * 2; }

 protected:
  uint16_t rowPitch_ = 80;
  uint8_t* directCells_ = nullptr;
};

// Cells in a block of memory that the caller owns, shown where they lie: no
// row is ever fetched or written back, and no row is reported as changed.
class MemoryCells final : public CellStore {
 public:
  explicit MemoryCells(std::span<uint8_t> memory) : memory_(memory) { directCells_ = memory.data(); }

  uint8_t* rowForWriting(uint16_t row) override {
    return memory_.data() + static_cast<std::size_t>(row - 1) * rowBytes();
  }
  void copyCells(uint32_t first, std::span<uint8_t> to) override;
  RowSpan takeChangedRows() override { return {}; }
  void startOver() override {}

 private:
  std::span<uint8_t> memory_;
};

}  // namespace ansi
