// Extended memory as an XMS driver hands it out: numbered blocks in memory
// beyond the first megabyte, allocated in KiB, moved in whole words between
// a block and memory the processor reaches in real mode.
//
// Emulated: allocate (09h), free (0Ah) and the move (0Bh) with one end in a
// block and the other in real-mode memory (handle 0), with the driver's
// limits and error codes: a fixed amount of memory and of handles, the
// offset and length of a move checked against the block, odd lengths
// refused. The blocks are host memory, allocated when asked for and zeroed
// (a real driver leaves old contents; callers must not rely on either).
//
// Not emulated: moves between two blocks, locking (0Ch/0Dh), resizing (0Fh),
// the high memory area and upper memory blocks, the A20 line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::emulated {

class ExtendedMemory {
 public:
  // HIMEM.SYS's default number of handles.
  static constexpr std::size_t kDefaultHandles = 32;

  explicit ExtendedMemory(uint32_t totalKilobytes, std::size_t handles = kDefaultHandles);

  uint8_t allocate(uint32_t kilobytes, uint16_t& handle);
  uint8_t free(uint16_t handle);
  uint8_t moveToBlock(std::span<const uint8_t> from, uint16_t handle, uint32_t offset);
  uint8_t moveFromBlock(uint16_t handle, uint32_t offset, std::span<uint8_t> to);

  // KiB not allocated, as function 08h reports it.
  uint32_t freeKilobytes() const { return freeKilobytes_; }

 private:
  // The block of a handle (1-based), or nullptr for a handle not in use.
  std::vector<uint8_t>* block(uint16_t handle);

  uint32_t freeKilobytes_;
  std::vector<std::vector<uint8_t>> blocks_;
  std::vector<bool> used_;
};

}  // namespace platform::emulated
