/*
 * Holds at most one timer request while IRQ 0 is masked and passes the requests through otherwise.
 */
#include "platform/emulated/pc/pic.h"

namespace platform::emulated {
namespace {

constexpr uint8_t kIrq0Bit = 0x01;

}  // namespace

void InterruptController::reset() {
  mask_ = 0;
  timerPending_ = false;
}

uint32_t InterruptController::writeMask(uint8_t value) {
  const bool wasMasked = (mask_ & kIrq0Bit) != 0;
  mask_ = value;
  // Only the change from masked to unmasked releases the held request; rewriting an unmasked value
  // returns 0.
  if (wasMasked && (value & kIrq0Bit) == 0 && timerPending_) {
    timerPending_ = false;
    return 1;
  }
  return 0;
}

uint64_t InterruptController::raiseTimer(uint64_t count) {
  if (count == 0) return 0;
  if (mask_ & kIrq0Bit) {
    timerPending_ = true;
    return 0;
  }
  return count;
}

}  // namespace platform::emulated
