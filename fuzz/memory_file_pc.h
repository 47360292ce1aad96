// A Pc whose DOS file services serve one file held in memory, whatever name
// is opened, with failures that the fuzz input chooses: the open, a seek, or
// the n-th read can fail, and a read can deliver fewer bytes than it could.
// The file may be far larger than the bytes held: `size` says how long it
// is, the bytes held are its tail, and everything before them reads as 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_pc.h"

namespace fuzz {

class MemoryFilePc : public ForwardingPc {
 public:
  using ForwardingPc::ForwardingPc;

  std::vector<uint8_t> tail;  // the last tail.size() bytes of the file
  uint32_t size = 0;          // at least tail.size()

  uint16_t openError = 0;
  int failSeekNumber = -1;  // 0-based
  uint16_t seekError = 0;
  int failReadNumber = -1;  // 0-based
  uint16_t readError = 0;
  int shortReadNumber = -1;  // this read delivers one byte less than it could

  // What happened.
  int opens = 0;
  int closes = 0;
  int reads = 0;
  std::size_t largestRead = 0;
  std::size_t delivered = 0;

  static constexpr uint16_t kHandle = 5;

  uint8_t byteAt(uint64_t offset) const {
    const uint64_t tailStart = size - tail.size();
    return offset < tailStart ? 0 : tail[static_cast<std::size_t>(offset - tailStart)];
  }

  uint16_t dosOpen(std::string_view, uint8_t accessMode, uint16_t& handle) override {
    if (accessMode != platform::kOpenRead && accessMode != platform::kOpenReadWrite) return 12;
    if (openError != 0) return openError;
    if (open_) return platform::dos_error::kTooManyOpenFiles;
    ++opens;
    open_ = true;
    position_ = 0;
    handle = kHandle;
    return 0;
  }
  uint16_t dosRead(uint16_t handle, std::span<uint8_t> buffer, uint16_t& count) override {
    count = 0;
    if (!open_ || handle != kHandle) return platform::dos_error::kInvalidHandle;
    const int number = reads++;
    largestRead = std::max(largestRead, buffer.size());
    if (number == failReadNumber) return readError;
    std::size_t n =
        static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), size - std::min<uint64_t>(position_, size)));
    if (number == shortReadNumber && n > 0) --n;
    for (std::size_t i = 0; i < n; ++i) buffer[i] = byteAt(position_ + i);
    position_ += n;
    delivered += n;
    count = static_cast<uint16_t>(n);
    return 0;
  }
  uint16_t dosSeek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) override {
    if (!open_ || handle != kHandle) return platform::dos_error::kInvalidHandle;
    if (seeks_++ == failSeekNumber) return seekError;
    int64_t base = origin == platform::kSeekFromStart     ? 0
                   : origin == platform::kSeekFromCurrent ? static_cast<int64_t>(position_)
                                                          : static_cast<int64_t>(size);
    const int64_t target = base + offset;
    if (target < 0) return 131;  // DOS: negative seek
    position_ = static_cast<uint64_t>(target);
    position = static_cast<uint32_t>(position_);
    return 0;
  }
  uint16_t dosClose(uint16_t handle) override {
    if (!open_ || handle != kHandle) return platform::dos_error::kInvalidHandle;
    open_ = false;
    ++closes;
    return 0;
  }

 private:
  bool open_ = false;
  uint64_t position_ = 0;
  int seeks_ = 0;
};

}  // namespace fuzz
