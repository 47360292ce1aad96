/*
 * One colour table with two separate positions, for writing and for reading, each an entry index
 * and a component count. Setting an index restarts its count, so a colour left unfinished is
 * dropped.
 */
#include "platform/emulated/vga/video_dac.h"

#include "platform/emulated/vga/register_fields.h"

namespace platform::emulated {

void VideoDac::reset() {
  entries_ = defaultTextDac();
  writeIndex_ = readIndex_ = 0;
  writeComponent_ = readComponent_ = 0;
}

void VideoDac::writeWriteIndex(uint8_t value) {
  writeIndex_ = value;
  writeComponent_ = 0;
  readMode_ = false;
}

void VideoDac::writeReadIndex(uint8_t value) {
  readIndex_ = value;
  readComponent_ = 0;
  readMode_ = true;
}

std::optional<uint8_t> VideoDac::writeData(uint8_t value) {
  pending_[writeComponent_] = field::DacComponent::bits(value);
  if (++writeComponent_ < 3) return std::nullopt;
  writeComponent_ = 0;
  // The 8-bit index wraps, so after entry 255 the next colour goes to entry 0.
  const uint8_t index = writeIndex_++;
  entries_[index] = pending_;
  return index;
}

uint8_t VideoDac::readData() {
  const uint8_t value = entries_[readIndex_][readComponent_];
  if (++readComponent_ == 3) {
    readComponent_ = 0;
    ++readIndex_;
  }
  return value;
}

}  // namespace platform::emulated
