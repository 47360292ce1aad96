#include "frontend/stop_signal.h"

#include <errno.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/exit_codes.h"

namespace frontend {
namespace {

std::atomic<int> pendingSignals{0};
std::atomic<int> requests{0};
std::atomic<int> firstExitCode{0};
std::atomic<const char*> firstMessage{nullptr};
std::atomic<void (*)()> restoreHook{nullptr};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);
// The temporary files of outputs being written, for the watchdog to remove.
// A slot is claimed (1) while its path is copied in, then kept (2).
constexpr std::size_t kTemporarySlots = 256;
constexpr std::size_t kTemporaryPathBytes = 4096;
struct TemporarySlot {
  std::atomic<int> state{0};
  char path[kTemporaryPathBytes];
};
TemporarySlot temporaries[kTemporarySlots];

void removeTemporaryFiles() {
  for (TemporarySlot& slot : temporaries) {
    if (slot.state.load() == 2) ::unlink(slot.path);
  }
}

sem_t wake;  // posted once per request; sem_post is async-signal-safe

void noteRequest(int exitCode, const char* message) {
  int none = 0;
  if (firstExitCode.compare_exchange_strong(none, exitCode, std::memory_order_relaxed)) {
    firstMessage.store(message, std::memory_order_relaxed);
  }
  requests.fetch_add(1, std::memory_order_relaxed);
  sem_post(&wake);
}

extern "C" void onStopSignal(int signal) {
  const int savedErrno = errno;
  pendingSignals.fetch_add(1, std::memory_order_relaxed);
  noteRequest(platform::exitCodeForSignal(signal), nullptr);
  errno = savedErrno;
}

void writeError(const char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Waits for the first request, then for the bound or a second request, and
// ends the process unless it has ended by then.
void watch() {
  while (sem_wait(&wake) != 0) {
  }
  struct timespec deadline {};
  clock_gettime(CLOCK_REALTIME, &deadline);
  const uint64_t ns = static_cast<uint64_t>(deadline.tv_nsec) + kStopBoundNs;
  deadline.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
  deadline.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  for (;;) {
    if (sem_timedwait(&wake, &deadline) == 0) break;  // a second request
    if (errno == ETIMEDOUT) break;
  }
  removeTemporaryFiles();
  if (void (*restore)() = restoreHook.load()) restore();
  if (const char* message = firstMessage.load(std::memory_order_relaxed)) {
    writeError(program_invocation_short_name);
    writeError(": ");
    writeError(message);
    writeError("\n");
  }
  _exit(firstExitCode.load(std::memory_order_relaxed));
}

}  // namespace

void installStopSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  sem_init(&wake, 0, 0);
  // The watchdog takes no signals: they go to the thread that runs the
  // machine, whose waits they cut short.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  std::thread(watch).detach();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);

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

int stopExitCode() { return firstExitCode.load(std::memory_order_relaxed); }

const char* stopMessage() { return firstMessage.load(std::memory_order_relaxed); }

void requestStop(int exitCode, const char* message) {
  pendingSignals.fetch_add(1, std::memory_order_relaxed);
  noteRequest(exitCode, message);
}

void setStopRestore(void (*restore)()) { restoreHook.store(restore); }

int keepTemporaryFile(const char* path) {
  const std::size_t length = std::strlen(path);
  if (length >= kTemporaryPathBytes) return -1;
  for (std::size_t i = 0; i < kTemporarySlots; ++i) {
    int free = 0;
    if (!temporaries[i].state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(temporaries[i].path, path, length + 1);
    temporaries[i].state.store(2);
    return static_cast<int>(i);
  }
  return -1;
}

void forgetTemporaryFile(int slot) {
  if (slot >= 0 && static_cast<std::size_t>(slot) < kTemporarySlots) temporaries[slot].state.store(0);
}

}  // namespace frontend
