// Ties machine time to real time for the front ends that show frames as
// they happen: the first frame anchors the two clocks, every later frame is
// due when real time has moved on as far as machine time has, and a machine
// that falls too far behind (a slow host, a stopped process) carries on from
// the present instead of racing through the frames it missed.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace frontend {

class RealTimePacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RealTimePacer(Clock::duration resyncLag) : resyncLag_(resyncLag) {}

  // When the machine's `machineNs` is due in real time; nothing for the
  // first frame and after a resynchronisation, which are due now.
  std::optional<Clock::time_point> due(uint64_t machineNs, Clock::time_point now) {
    if (started_) {
      const Clock::time_point at =
          realAnchor_ + std::chrono::nanoseconds(static_cast<int64_t>(machineNs - machineAnchorNs_));
      if (now - at <= resyncLag_) return at;
    }
    started_ = true;
    realAnchor_ = now;
    machineAnchorNs_ = machineNs;
    return std::nullopt;
  }

 private:
  Clock::duration resyncLag_;
  bool started_ = false;
  Clock::time_point realAnchor_;
  uint64_t machineAnchorNs_ = 0;
};

}  // namespace frontend
