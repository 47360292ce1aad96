#include "frontend/stop_signal.h"

#include <atomic>
#include <signal.h>

namespace frontend {
namespace {

std::atomic<int> pendingSignals{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onStopSignal(int) { pendingSignals.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

void installStopSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed terminal or a lost session: end in order, as for the others.
  sigaction(SIGHUP, &action, nullptr);
}

int takeStopSignals() { return pendingSignals.exchange(0, std::memory_order_relaxed); }

bool stopRequested() { return pendingSignals.load(std::memory_order_relaxed) > 0; }

}  // namespace frontend
