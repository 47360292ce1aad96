/*
 * Hands out zero-filled blocks of host memory under 16-bit handles, charged against a fixed budget
 * of kilobytes, and copies bytes in and out of them. Freeing and both copies look the handle up
 * through block(), and failures come back as xms_error codes with nothing changed.
 */
#include "platform/emulated/pc/extended_memory.h"

#include <algorithm>

#include "platform/pc.h"

namespace platform::emulated {

ExtendedMemory::ExtendedMemory(uint32_t totalKilobytes, std::size_t handles)
    : freeKilobytes_(totalKilobytes), blocks_(handles), used_(handles, false) {}

std::vector<uint8_t>* ExtendedMemory::block(uint16_t handle) {
  // Handles are the slot index plus one, so 0 names no block; it must be refused before the
  // subtraction.
  if (handle == 0 || handle > used_.size() || !used_[handle - 1u]) return nullptr;
  return &blocks_[handle - 1u];
}

uint8_t ExtendedMemory::allocate(uint32_t kilobytes, uint16_t& handle) {
  const auto unused = std::find(used_.begin(), used_.end(), false);
  if (unused == used_.end()) return xms_error::kOutOfHandles;
  if (kilobytes > freeKilobytes_) return xms_error::kOutOfMemory;
  const auto index = static_cast<std::size_t>(unused - used_.begin());
  // A request for 0 KiB passes too and uses up a handle with an empty block.
  blocks_[index].assign(std::size_t{kilobytes} * 1024, 0);
  used_[index] = true;
  freeKilobytes_ -= kilobytes;
  handle = static_cast<uint16_t>(index + 1);
  return xms_error::kNone;
}

uint8_t ExtendedMemory::free(uint16_t handle) {
  std::vector<uint8_t>* const b = block(handle);
  if (b == nullptr) return xms_error::kInvalidHandle;
  // The size must be read before clear() empties the block, or the budget would not get its
  // kilobytes back.
  freeKilobytes_ += static_cast<uint32_t>(b->size() / 1024);
  b->clear();
  b->shrink_to_fit();
  used_[handle - 1u] = false;
  return xms_error::kNone;
}

uint8_t ExtendedMemory::moveToBlock(std::span<const uint8_t> from, uint16_t handle, uint32_t offset) {
  if (from.size() % 2 != 0) return xms_error::kInvalidLength;
  std::vector<uint8_t>* const b = block(handle);
  if (b == nullptr) return xms_error::kInvalidDestinationHandle;
  // Testing the offset first keeps the subtraction from wrapping: in a 1024-byte block at offset
  // 1000, 24 bytes fit and 26 are refused.
  if (offset > b->size() || from.size() > b->size() - offset) return xms_error::kInvalidDestinationOffset;
  std::copy(from.begin(), from.end(), b->begin() + offset);
  return xms_error::kNone;
}

uint8_t ExtendedMemory::moveFromBlock(uint16_t handle, uint32_t offset, std::span<uint8_t> to) {
  if (to.size() % 2 != 0) return xms_error::kInvalidLength;
  std::vector<uint8_t>* const b = block(handle);
  if (b == nullptr) return xms_error::kInvalidSourceHandle;
  if (offset > b->size() || to.size() > b->size() - offset) return xms_error::kInvalidSourceOffset;
  std::copy_n(b->begin() + offset, to.size(), to.begin());
  return xms_error::kNone;
}

}  // namespace platform::emulated
