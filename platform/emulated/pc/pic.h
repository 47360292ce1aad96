// The 8259 programmable interrupt controller, as far as IRQ 0 (the timer)
// and the interrupt mask register (port 21h) go.
//
// Emulated: the mask register, read back as written; IRQ 0's request: while
// masked, the timer's periods do not reach the BIOS and one request is held,
// to be serviced as soon as the mask bit is cleared (the rest are lost, as
// the 8259 has one request latch per line).
//
// Not emulated: the initialisation and operation command words (port 20h),
// priorities, the other IRQ lines' sources, the slave controller.
#pragma once

#include <cstdint>

namespace platform::emulated {

class InterruptController {
 public:
  void reset();

  uint8_t readMask() const { return mask_; }
  // Returns the number of IRQ 0 requests serviced by the write (0 or 1: a
  // held request when IRQ 0 is unmasked).
  uint32_t writeMask(uint8_t value);
  // The timer raised `count` IRQ 0 requests; returns how many are serviced.
  uint64_t raiseTimer(uint64_t count);

 private:
  uint8_t mask_ = 0;
  bool timerPending_ = false;
};

}  // namespace platform::emulated
