#include "platform/emulated/status_poll_skipper.h"

#include <algorithm>

namespace platform::emulated {

StatusPollSkipper::StatusPollSkipper(uint64_t portCostNs, bool enabled)
    : portCostNs_(std::max<uint64_t>(portCostNs, 1)),
      portCostReciprocal_(1.0 / static_cast<double>(portCostNs_)),
      enabled_(enabled) {}

uint64_t StatusPollSkipper::accessesSpanning(uint64_t span) const {
  auto steps = static_cast<uint64_t>(static_cast<double>(span) * portCostReciprocal_);
  if (steps * portCostNs_ < span) ++steps;
  if (steps > 0 && (steps - 1) * portCostNs_ >= span) --steps;
  if (steps * portCostNs_ < span) ++steps;
  return steps;
}

// The next change of a status bit outside ignoredBits_ (any change when none
// is ignored: the status held, which statusAt() has just brought up to now).
uint64_t StatusPollSkipper::skipTarget(uint64_t now, const crt::BeamClock& beam, uint64_t skipLimitNs) const {
  if (ignoredBits_ == 0) return std::min(statusUntilNs_, skipLimitNs);
  uint64_t dot = beam.dotAt(now);
  if ((ignoredBits_ & kRetraceBit) == 0) {
    return std::min(beam.timeOfDot(beam.nextRetraceChangeDot(dot)), skipLimitNs);
  }
  // Bit 0 with bit 3 ignored: bit 0 changes at all but two of the status
  // changes of a frame.
  const uint8_t watched = static_cast<uint8_t>(kStatusBits & ~ignoredBits_);
  const uint8_t from = beam.statusAtDot(dot) & watched;
  do {
    dot = beam.nextStatusChangeDot(dot);
  } while ((beam.statusAtDot(dot) & watched) == from);
  return std::min(beam.timeOfDot(dot), skipLimitNs);
}

}  // namespace platform::emulated
