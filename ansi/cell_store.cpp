/*
 * Copies cells out of a plain memory block, counted in bytes at two per cell, with zeros for
 * whatever lies past its end.
 */
#include "ansi/cell_store.h"

#include <algorithm>

namespace ansi {

void MemoryCells::copyCells(uint32_t first, std::span<uint8_t> to) {
  const std::size_t from = std::size_t{first} * 2;
  const std::size_t bytes = from < memory_.size() ? std::min(to.size(), memory_.size() - from) : 0;
  std::copy_n(memory_.begin() + static_cast<std::ptrdiff_t>(from), bytes, to.begin());
  std::fill(to.begin() + static_cast<std::ptrdiff_t>(bytes), to.end(), uint8_t{0});
}

}  // namespace ansi
