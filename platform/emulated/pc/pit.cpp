/*
 * Keeps the timer and speaker registers and derives the square wave from them, either as a status
 * bit at a given time or as audio samples. Command and data writes together build divisor_, which
 * readSpeakerControl and mixSpeaker both use; the status bit follows machine time, while the
 * samples follow speakerPhase_, carried from call to call. mutex_ guards the shared registers and
 * is not recursive, hence the separate speakerOnLocked.
 */
#include "platform/emulated/pc/pit.h"

#include <algorithm>
#include <cmath>

#include "platform/pc.h"

namespace platform::emulated {
namespace {

__extension__ using Uint128 = unsigned __int128;

constexpr uint8_t kChannel2 = 2;
constexpr uint8_t kAccessLatch = 0;
constexpr uint8_t kAccessLow = 1;
constexpr uint8_t kAccessHigh = 2;
constexpr uint8_t kSpeakerStorageBits = 0x0F;
constexpr uint8_t kRefreshBit = 0x10;
constexpr uint8_t kChannel2OutputBit = 0x20;

// DRAM refresh toggles bit 4 of port 61h every 15.085 us.
constexpr uint64_t kRefreshToggleNs = 15085;

uint64_t pitCyclesAt(uint64_t ns, uint64_t divisor) {
  // The product passes 64 bits after about 4.3 hours of nanoseconds, hence the 128-bit step; one
  // second at divisor 65536 gives 1193182 / 65536 = 18 whole periods.
  return static_cast<uint64_t>(Uint128{ns} * kPitClockHz / (divisor * 1'000'000'000));
}

}  // namespace

void Pit::reset() {
  std::lock_guard lock(mutex_);
  speakerControl_ = 0;
  divisor_ = 65536;
  accessMode_ = 3;
  lowNext_ = true;
  lowByte_ = 0;
}

uint64_t Pit::channel0PeriodsAt(uint64_t ns) { return pitCyclesAt(ns, 65536); }

void Pit::writeCommand(uint8_t value) {
  if ((value >> 6) != kChannel2) return;
  const uint8_t access = (value >> 4) & 3;
  if (access == kAccessLatch) return;
  std::lock_guard lock(mutex_);
  accessMode_ = access;
  lowNext_ = true;
}

void Pit::writeChannel2(uint8_t value) {
  std::lock_guard lock(mutex_);
  uint32_t divisor = divisor_ & 0xFFFF;
  switch (accessMode_) {
    case kAccessLow: divisor = value; break;
    case kAccessHigh: divisor = static_cast<uint32_t>(value) << 8; break;
    default:
      if (lowNext_) {
        // The old divisor stays in force until the high byte arrives: A9h then 04h gives 04A9h,
        // 1193, about 1000 Hz.
        lowByte_ = value;
        lowNext_ = false;
        return;
      }
      lowNext_ = true;
      divisor = static_cast<uint32_t>(value) << 8 | lowByte_;
      break;
  }
  // Zero stands for 65536, the full 16-bit count, which also keeps later divisions by divisor_
  // valid.
  divisor_ = divisor == 0 ? 65536 : divisor;
}

uint32_t Pit::channel2Divisor() const {
  std::lock_guard lock(mutex_);
  return divisor_;
}

void Pit::writeSpeakerControl(uint8_t value) {
  std::lock_guard lock(mutex_);
  speakerControl_ = value & kSpeakerStorageBits;
}

uint8_t Pit::readSpeakerControl(uint64_t ns) const {
  std::lock_guard lock(mutex_);
  uint8_t v = speakerControl_;
  if ((ns / kRefreshToggleNs) & 1) v |= kRefreshBit;
  // Rounding up gives an odd divisor the longer high half: 5 is high for counts 0 to 2 and low for
  // 3 and 4.
  if ((speakerControl_ & kSpeakerGate) && pitCyclesAt(ns, 1) % divisor_ < (divisor_ + 1) / 2) {
    v |= kChannel2OutputBit;
  }
  return v;
}

bool Pit::speakerOnLocked() const {
  return (speakerControl_ & (kSpeakerGate | kSpeakerData)) == (kSpeakerGate | kSpeakerData);
}

bool Pit::speakerOn() const {
  std::lock_guard lock(mutex_);
  return speakerOnLocked();
}

void Pit::mixSpeaker(std::span<int16_t> out, uint32_t sampleRate) {
  std::lock_guard lock(mutex_);
  if (!speakerOnLocked()) return;
  const double frequency = static_cast<double>(kPitClockHz) / divisor_;
  const double step = frequency / sampleRate;
  if (step >= 0.5) return;               // above the Nyquist limit: nothing audible
  constexpr double kAmplitude = 4096.0;  // an eighth of full scale
  // The integral over one period of +1 for the first half, -1 for the second.
  const auto integral = [](double x) {
    const double f = x - std::floor(x);
    return f < 0.5 ? f : 1.0 - f;
  };
  for (int16_t& sample : out) {
    // Phase 0 with step 0.25 gives 0.25 / 0.25 = 1; phase 0.375 straddles the falling edge evenly
    // and gives 0.
    const double mean = (integral(speakerPhase_ + step) - integral(speakerPhase_)) / step;
    speakerPhase_ += step;
    // One subtraction is enough, since step is below 0.5 here.
    if (speakerPhase_ >= 1.0) speakerPhase_ -= 1.0;
    const int mixed = sample + static_cast<int>(std::lround(mean * kAmplitude));
    sample = static_cast<int16_t>(std::clamp(mixed, -32768, 32767));
  }
}

}  // namespace platform::emulated
