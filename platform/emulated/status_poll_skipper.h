// The skip of busy-wait loops on input status register 1 (port 3DAh).
//
// A program that waits for the retrace or for display enable reads 3DAh
// over and over, and every read costs one port access of machine time:
// stepped, a retrace wait is thousands of reads a frame. Once the reads in a
// row have seen the same value kPollRepeats times after the first, the
// polling counts as a wait loop, and the next read moves the clock, in whole
// port accesses, straight to the first read that sees a change in a bit the
// loop waits on. Every read skipped would have returned the same value in
// those bits and changed nothing, so the result is exactly that of stepping.
//
// Which bits a loop waits on: the skip knows the place in the program that
// reads (the return address of inb, as a CPU emulator would take the
// instruction pointer of an IN instruction). A poll that reads on at the
// same place after a bit changed does not wait on that bit; its skips go
// past that bit's changes straight to the next change of the others. A loop
// that counted the changes of a bit by reads at one place, with no other
// access between them, would be mis-taken; none of the programs does that.
//
// A skip never goes past `skipLimitNs` (the machine's next keyboard byte or
// the end of a frame's visible area, where the host may change what
// follows). Any other port access or service call ends a run of reads
// (otherAccess()); a change of the beam's rate drops the status held for
// the old rate (beamRetimed()).
#pragma once

#include <cstdint>

#include "platform/emulated/vga/crt_timing.h"

namespace platform::emulated {

class StatusPollSkipper {
 public:
  // Status reads in a row with the same value, after the first, before the
  // polling counts as a wait loop whose further reads may be skipped.
  // Programs do read the same value two or three times in a row for separate
  // tests (a wait for display disable that ends at once, a retrace test,
  // then the first read of the next loop, whose body writes the DAC): the
  // fourth read in a row is where a wait loop is the only likely reading.
  static constexpr int kPollRepeats = 3;
  // The bits of input status register 1 that the beam drives.
  static constexpr uint8_t kStatusBits = 0x09;
  static constexpr uint8_t kRetraceBit = 0x08;

  // `portCostNs`: the machine time of one port access (at least 1); with
  // `enabled` false every read is stepped.
  StatusPollSkipper(uint64_t portCostNs, bool enabled);

  void otherAccess() { lastWasStatusRead_ = false; }
  void beamRetimed() { statusUntilNs_ = 0; }

  // A read of input status at `now` from `site` in the program, with the
  // beam `beam`. A skip moves `now` and then calls `catchUp()`, which runs
  // the machine's events due by then; the value read is the status after
  // it. The caller pays the read's own cost afterwards.
  template <class CatchUp>
  uint8_t read(const void* site, uint64_t& now, const crt::BeamClock& beam, uint64_t skipLimitNs, CatchUp&& catchUp) {
    if (!lastWasStatusRead_ || site != site_) {
      site_ = site;
      ignoredBits_ = changedBits_ = 0;
    } else if (changedBits_ != 0) {
      // The poll went on past a change: it waits on other bits. A poll that
      // went on past changes of every bit waits on none that the skip knows.
      ignoredBits_ |= changedBits_;
      if (ignoredBits_ == kStatusBits) ignoredBits_ = 0;
      changedBits_ = 0;
    }
    uint8_t status = statusAt(now, beam);
    if (lastWasStatusRead_ && status == lastStatus_) {
      if (repeatedReads_ < kPollRepeats || !enabled_) {
        ++repeatedReads_;
        return status;
      }
      const uint64_t target = skipTarget(now, beam, skipLimitNs);
      if (target > now) {
        now += accessesSpanning(target - now) * portCostNs_;
        catchUp();
      }
      status = statusAt(now, beam);
      if (status == lastStatus_) {
        // The skip stopped early (the end of the visible area, a keyboard
        // byte): still the same run of reads.
        ++repeatedReads_;
        return status;
      }
    }
    changedBits_ = lastWasStatusRead_ ? static_cast<uint8_t>(status ^ lastStatus_) : 0;
    repeatedReads_ = 0;
    lastStatus_ = status;
    lastWasStatusRead_ = true;
    return status;
  }

  // The number of port accesses, ceil(span / portCostNs), without a
  // division: the reciprocal's estimate is off by at most one either way.
  uint64_t accessesSpanning(uint64_t span) const;

 private:
  // Input status at `now`. The value holds until statusUntilNs_; the clock
  // never runs backwards, so one beam computation serves every read up to
  // then.
  uint8_t statusAt(uint64_t now, const crt::BeamClock& beam) {
    if (now >= statusUntilNs_) {
      const uint64_t dot = beam.dotAt(now);
      statusValue_ = beam.statusAtDot(dot);
      statusUntilNs_ = beam.timeOfDot(beam.nextStatusChangeDot(dot));
    }
    return statusValue_;
  }

  // Where a skip from `now` ends: the next change of a watched bit, or the
  // limit when that comes first.
  uint64_t skipTarget(uint64_t now, const crt::BeamClock& beam, uint64_t skipLimitNs) const;

  uint64_t portCostNs_;
  // portCostNs_ as a reciprocal, for the number of accesses a skip spans.
  double portCostReciprocal_;
  bool enabled_;

  bool lastWasStatusRead_ = false;
  uint8_t lastStatus_ = 0;
  int repeatedReads_ = 0;  // status reads in a row that repeated the one before
  const void* site_ = nullptr;
  uint8_t ignoredBits_ = 0;
  uint8_t changedBits_ = 0;  // what the last read at site_ saw change
  uint8_t statusValue_ = 0;
  uint64_t statusUntilNs_ = 0;  // statusValue_ is the status before this time
};

}  // namespace platform::emulated
