// The skip of status polls on its own, against the beam of mode 3: a poll
// program run read by read and run with the skip must see the same values at
// the same machine times, and reach the machine's events at the same times.
#include "platform/emulated/status_poll_skipper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine_helpers.h"

namespace platform::emulated {
namespace {

using testing::lineStart;

constexpr uint8_t kDisplayDisabled = 0x01;
constexpr uint8_t kRetrace = 0x08;

// A wait loop: read until (status & mask) == want.
struct Wait {
  uint8_t mask;
  uint8_t want;
};

// What a run saw: for each wait, the machine time after its last read and
// the value that ended it; and the time of every machine event.
struct PollRun {
  std::vector<uint64_t> waitEnds;
  std::vector<uint8_t> values;
  std::vector<uint64_t> events;
};

// The program polls at one place in its code per wait (`sites` apart) or at
// one place for all; before every read the machine runs its events, as
// EmulatedPc does, here an event every `eventEveryNs` (the skip's limit).
PollRun runWaits(bool skip, uint64_t cost, const std::vector<Wait>& waits, bool oneSite, uint64_t eventEveryNs) {
  StatusPollSkipper skipper(cost, skip);
  const crt::BeamClock beam;
  uint64_t now = 0;
  uint64_t nextEvent = eventEveryNs;
  PollRun run;
  auto catchUp = [&] {
    while (now >= nextEvent) {
      run.events.push_back(now);
      nextEvent += eventEveryNs;
    }
  };
  static const char sites[8] = {};
  for (std::size_t w = 0; w < waits.size(); ++w) {
    const void* site = oneSite ? &sites[0] : &sites[w % 8];
    uint8_t status = 0;
    do {
      catchUp();
      status = skipper.read(site, now, beam, nextEvent, catchUp);
      now += cost;
    } while ((status & waits[w].mask) != waits[w].want);
    run.waitEnds.push_back(now);
    run.values.push_back(status);
  }
  return run;
}

TEST(StatusPollSkipper, SkippingGivesExactlyWhatSteppingGives) {
  const Wait retraceStart{kRetrace, kRetrace};
  const Wait retraceEnd{kRetrace, 0};
  const Wait blanking{kDisplayDisabled, kDisplayDisabled};
  const Wait display{kDisplayDisabled, 0};
  std::vector<Wait> lines;
  for (int line = 0; line < 50; ++line) {
    lines.push_back(blanking);
    lines.push_back(display);
  }
  struct Case {
    const char* name;
    std::vector<Wait> waits;
    bool oneSite;  // every wait reads at the same place in the program
  };
  const std::vector<Case> cases = {
      {"retrace waits", {retraceStart, retraceEnd, retraceStart, retraceEnd}, false},
      // Fifty lines of raster: blanking, then display enable, line by line.
      {"per-line waits", lines, false},
      {"display after the retrace", {retraceStart, display, blanking, display}, false},
      // Bit 0 changes under a wait for bit 3 read at one place: the skip
      // must learn to look past it.
      {"retrace waits at one site", {retraceStart, retraceEnd, retraceStart}, true},
      {"display waits at one site", {retraceStart, display, retraceStart, display}, true},
  };
  for (const Case& c : cases) {
    for (uint64_t cost : {1000u, 333u, 7u}) {
      for (uint64_t eventEvery : {uint64_t{1} << 40, uint64_t{2'500'000}, uint64_t{77'777}}) {
        SCOPED_TRACE(std::string(c.name) + ", cost " + std::to_string(cost) + ", events every " +
                     std::to_string(eventEvery));
        const PollRun stepped = runWaits(false, cost, c.waits, c.oneSite, eventEvery);
        const PollRun skipped = runWaits(true, cost, c.waits, c.oneSite, eventEvery);
        EXPECT_EQ(stepped.waitEnds, skipped.waitEnds);
        EXPECT_EQ(stepped.values, skipped.values);
        EXPECT_EQ(stepped.events, skipped.events);
      }
    }
  }
}

// A retrace wait from power-on ends with the first read on line 414, the
// first after the retrace, which the beam model of the tests gives on its
// own.
TEST(StatusPollSkipper, RetraceWaitEndsAtTheFirstReadAfterTheRetrace) {
  const PollRun run = runWaits(true, 1000, {{kRetrace, kRetrace}, {kRetrace, 0}}, false, uint64_t{1} << 40);
  ASSERT_EQ(run.waitEnds.size(), 2u);
  EXPECT_GE(run.waitEnds[0], lineStart(0, 412) + 1000);
  EXPECT_LT(run.waitEnds[0], lineStart(0, 412) + 2000);
  EXPECT_GE(run.waitEnds[1], lineStart(0, 414) + 1000);
  EXPECT_LT(run.waitEnds[1], lineStart(0, 414) + 2000);
}

TEST(StatusPollSkipper, AccessesSpanningIsTheCeilingOfTheDivision) {
  for (uint64_t cost : {1u, 7u, 333u, 1000u, 4096u, 999'983u}) {
    SCOPED_TRACE(cost);
    const StatusPollSkipper skipper(cost, true);
    for (uint64_t span : {uint64_t{1}, cost - 1, cost, cost + 1, 3 * cost, 3 * cost + 1, uint64_t{14'285'714},
                          uint64_t{1} << 40, (uint64_t{1} << 40) + 1}) {
      if (span == 0) continue;
      EXPECT_EQ(skipper.accessesSpanning(span), (span + cost - 1) / cost) << "span " << span;
    }
  }
}

}  // namespace
}  // namespace platform::emulated
