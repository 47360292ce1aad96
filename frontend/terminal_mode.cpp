#include "frontend/terminal_mode.h"

#include <errno.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>

#include "frontend/stop_signal.h"

namespace frontend::terminal_mode {
namespace {

// Entering: the title saved on xterm's title stack, the alternate screen,
// no cursor, no auto-wrap, default colours, cleared. Leaving undoes each, in
// the terminal's normal screen.
constexpr char kEnterSequence[] = "\x1b[22;2t\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[23;2t";

// What the signal handlers need, process-wide. Set before the handlers are
// installed and only read by them.
struct TerminalState {
  struct termios saved {};
  struct termios raw {};
  // Raw mode and alternate screen are on. Atomic: the stop watchdog may
  // give the terminal back from its own thread.
  std::atomic<int> active{0};
};
static_assert(std::atomic<int>::is_always_lock_free);
TerminalState terminalState;
volatile sig_atomic_t windowChanged = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t continued = 0;

// The signals that end the process at once: the terminal is restored first.
// SIGABRT covers abort() and an exception that nothing catches. SIGINT,
// SIGTERM and SIGHUP are stop requests (stop_signal.h).
constexpr std::array kFatalSignals{SIGQUIT, SIGABRT};
std::array<struct sigaction, kFatalSignals.size()> previousFatal{};
struct sigaction previousWinch {};
struct sigaction previousTstp {};
struct sigaction previousCont {};
bool atexitRegistered = false;

}  // namespace

// write() until done; async-signal-safe.
void writeAll(const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Gives the terminal back; async-signal-safe, idempotent.
void leave() {
  if (terminalState.active.exchange(0) == 0) return;
  const int savedErrno = errno;
  writeAll(kLeaveSequence, sizeof kLeaveSequence - 1);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &terminalState.saved);
  errno = savedErrno;
}

// Takes the terminal; async-signal-safe.
void enter() {
  if (terminalState.active.load() != 0) return;
  const int savedErrno = errno;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &terminalState.raw);
  writeAll(kEnterSequence, sizeof kEnterSequence - 1);
  terminalState.active.store(1);
  errno = savedErrno;
}

namespace {


extern "C" void onFatalSignal(int signal) {
  leave();
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signal, &defaultAction, nullptr);
  raise(signal);  // delivered as soon as this handler returns
}

extern "C" void onWindowChange(int) { windowChanged = 1; }

// Continued after any stop: the machine's thread takes the terminal again
// (a frame may have been half written when the process stopped).
extern "C" void onContinue(int) { continued = 1; }

extern "C" void onTerminalStop(int) {
  const bool wasActive = terminalState.active.load() != 0;
  leave();
  // Stop for real, with the default action, then take the terminal again.
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &defaultAction, &ours);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(SIGTSTP);
  // Continued.
  sigaction(SIGTSTP, &ours, nullptr);
  if (wasActive) {
    enter();
    resumed = 1;
  }
}

extern "C" void leaveTerminalAtExit() { leave(); }

// After a stop that was not ours (SIGSTOP) the shell has set the terminal
// as it likes (cooked, echoing) and may have left its own screen: raw mode,
// the alternate screen, no cursor and no auto-wrap again. The title stays
// saved once, from the start.
constexpr char kRetakeSequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
void retakeTerminal() {
  if (terminalState.active.load() == 0) return;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &terminalState.raw);
  writeAll(kRetakeSequence, sizeof kRetakeSequence - 1);
}


}  // namespace

void installHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = onFatalSignal;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], &action, &previousFatal[i]);
  }
  action.sa_handler = onWindowChange;
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &previousWinch);
  action.sa_handler = onTerminalStop;
  sigaction(SIGTSTP, &action, &previousTstp);
  action.sa_handler = onContinue;
  sigaction(SIGCONT, &action, &previousCont);
  if (!atexitRegistered) {
    atexitRegistered = true;
    std::atexit(leaveTerminalAtExit);
  }
  setStopRestore(leave);
}

void removeHandlers() {
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], &previousFatal[i], nullptr);
  }
  sigaction(SIGWINCH, &previousWinch, nullptr);
  sigaction(SIGTSTP, &previousTstp, nullptr);
  sigaction(SIGCONT, &previousCont, nullptr);
  setStopRestore(nullptr);
}


bool readModes() {
  if (tcgetattr(STDIN_FILENO, &terminalState.saved) != 0) return false;
  struct termios raw = terminalState.saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  terminalState.raw = raw;
  return true;
}

bool active() { return terminalState.active.load() != 0; }

bool takeRedraw() {
  if (continued != 0) {
    continued = 0;
    retakeTerminal();
    resumed = 1;
  }
  if (windowChanged == 0 && resumed == 0) return false;
  windowChanged = 0;
  resumed = 0;
  return true;
}

}  // namespace frontend::terminal_mode
