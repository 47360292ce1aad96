#include "frontend/terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <ctime>

#include "frontend/headless.h"

namespace frontend {
namespace {

using platform::emulated::EmulatedPc;
using platform::emulated::MachineStop;
using platform::emulated::ScannedFrame;

constexpr auto kFrameTime = std::chrono::nanoseconds(
    static_cast<int64_t>(1e9 / EmulatedPc::kFramesPerSecond));
// Behind real time by more than this, the machine carries on from now
// instead of racing through the frames it missed.
// While the program waits for a key nothing moves but blink and cursor,
// which change every 8 frames at the fastest: sleep that long at once.
constexpr int kIdleFrames = 7;
// A second Ctrl-C this long after the first stops a program that ignores it.
constexpr auto kBreakGrace = std::chrono::seconds(1);

// Entering: the alternate screen, no cursor, no auto-wrap, default colours,
// cleared. Leaving undoes each, in the terminal's normal screen.
constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// What the signal handlers need, process-wide. Set before the handlers are
// installed and only read by them.
struct TerminalState {
  struct termios saved {};
  struct termios raw {};
  volatile sig_atomic_t active = 0;  // raw mode and alternate screen are on
};
TerminalState terminalState;
volatile sig_atomic_t windowChanged = 0;
volatile sig_atomic_t resumed = 0;

// The signals that end the process: the terminal is restored first. SIGABRT
// covers abort() and an exception that nothing catches.
constexpr std::array kFatalSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
std::array<struct sigaction, kFatalSignals.size()> previousFatal{};
struct sigaction previousWinch {};
struct sigaction previousTstp {};
bool atexitRegistered = false;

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
void leaveTerminal() {
  if (terminalState.active == 0) return;
  terminalState.active = 0;
  const int savedErrno = errno;
  writeAll(kLeaveSequence, sizeof kLeaveSequence - 1);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &terminalState.saved);
  errno = savedErrno;
}

// Takes the terminal; async-signal-safe.
void enterTerminal() {
  if (terminalState.active != 0) return;
  const int savedErrno = errno;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &terminalState.raw);
  writeAll(kEnterSequence, sizeof kEnterSequence - 1);
  terminalState.active = 1;
  errno = savedErrno;
}

extern "C" void onFatalSignal(int signal) {
  leaveTerminal();
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signal, &defaultAction, nullptr);
  raise(signal);  // delivered as soon as this handler returns
}

extern "C" void onWindowChange(int) { windowChanged = 1; }

extern "C" void onTerminalStop(int) {
  const bool wasActive = terminalState.active != 0;
  leaveTerminal();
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
    enterTerminal();
    resumed = 1;
  }
}

extern "C" void leaveTerminalAtExit() { leaveTerminal(); }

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
  if (!atexitRegistered) {
    atexitRegistered = true;
    std::atexit(leaveTerminalAtExit);
  }
}

void removeHandlers() {
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], &previousFatal[i], nullptr);
  }
  sigaction(SIGWINCH, &previousWinch, nullptr);
  sigaction(SIGTSTP, &previousTstp, nullptr);
}

bool terminalSize(int& columns, int& rows) {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return false;
  }
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

std::string sizeText(int columns, int rows) {
  return std::to_string(columns) + "x" + std::to_string(rows);
}

uint64_t steadyNs(std::chrono::steady_clock::time_point t) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
}

}  // namespace

TerminalHost::~TerminalHost() { close(); }

bool TerminalHost::open(EmulatedPc& pc, std::string& error) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    error = "the terminal front end needs a terminal on stdin and stdout "
            "(--frontend=headless runs without one)";
    return false;
  }
  if (!terminalSize(columns_, rows_)) {
    error = "cannot read the terminal's size";
    return false;
  }
  if (columns_ < kTerminalColumns || rows_ < kTerminalRows) {
    error = "the terminal is " + sizeText(columns_, rows_) + "; it must be at least " +
            sizeText(kTerminalColumns, kTerminalRows) + " to show the PC's screen";
    return false;
  }
  if (tcgetattr(STDIN_FILENO, &terminalState.saved) != 0) {
    error = "cannot read the terminal's settings";
    return false;
  }
  struct termios raw = terminalState.saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  terminalState.raw = raw;

  // Sound first, while the drivers' complaints (if any) cannot spoil the
  // picture; they are kept off the terminal anyway.
  audio_.open(pc, true);

  installHandlers();
  enterTerminal();
  open_ = true;
  checkSize();
  return true;
}

void TerminalHost::close() {
  audio_.close();
  if (!open_) return;
  open_ = false;
  leaveTerminal();
  removeHandlers();
}

void TerminalHost::checkSize() {
  int columns = 0, rows = 0;
  if (!terminalSize(columns, rows)) return;
  columns_ = columns;
  rows_ = rows;
  tooSmall_ = columns < kTerminalColumns || rows < kTerminalRows;
  tooSmallShown_ = false;
  painter_.setColours(terminalColoursFor(std::getenv("COLORTERM"), std::getenv("TERM")));
  painter_.setOrigin((rows - kTerminalRows) / 2 + 1, (columns - kTerminalColumns) / 2 + 1);
  painter_.invalidate();
}

void TerminalHost::frameScannedOut(EmulatedPc& pc, const ScannedFrame& frame) {
  pace(pc);
  readInput(pc);

  if (windowChanged != 0 || resumed != 0) {
    windowChanged = 0;
    resumed = 0;
    checkSize();
  }
  output_.clear();
  if (tooSmall_) {
    if (!tooSmallShown_) {
      tooSmallShown_ = true;
      output_ = "\x1b[0m\x1b[2J\x1b[1;1H";
      output_ += "Terminal too small: 80x25 needed, " + sizeText(columns_, rows_) + " now.";
    }
  } else {
    platform::emulated::scanText(frame, pc.textMemory(), scan_);
    resolveTerminalPicture(scan_, picture_);
    painter_.paint(picture_, output_);
  }
  if (!output_.empty()) send(output_);
}

void TerminalHost::send(const std::string& bytes) {
  if (terminalState.active == 0) return;
  writeAll(bytes.data(), bytes.size());
}

void TerminalHost::pace(EmulatedPc& pc) {
  std::optional<Clock::time_point> due = pacer_.due(pc.nowNs(), Clock::now());
  if (!due) return;
  // A program blocked in a key read changes nothing but blink and cursor:
  // sleep several frames (the frames after this one catch up at once).
  if (pc.waitingForKey()) *due += kIdleFrames * kFrameTime;
  waitForInput(pc, *due);
}

void TerminalHost::waitForInput(EmulatedPc& pc, Clock::time_point until) {
  for (;;) {
    const Clock::time_point now = Clock::now();
    Clock::time_point wake = until;
    if (const auto deadline = decoder_.deadlineNs()) {
      const Clock::time_point escape{std::chrono::nanoseconds(static_cast<int64_t>(*deadline))};
      if (escape < wake) wake = escape;
    }
    if (wake <= now) {
      decoder_.expire(steadyNs(now), keys_);
      if (deliver(pc) && pc.waitingForKey()) until = now;
      if (until <= now) return;
      continue;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(wake - now);
    struct timespec timeout {};
    timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
    timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
    struct pollfd input {STDIN_FILENO, POLLIN, 0};
    const int ready = ppoll(&input, 1, &timeout, nullptr);
    if (ready > 0) {
      // A key for a program that waits for one: stop sleeping, let it run.
      if (readInput(pc) && pc.waitingForKey()) until = Clock::now();
      if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        throw MachineStop{kStoppedExitCode, "the terminal went away"};
      }
    } else if (ready < 0 && errno != EINTR) {
      return;
    }
    if (windowChanged != 0 || resumed != 0) return;  // redraw without delay
  }
}

bool TerminalHost::readInput(EmulatedPc& pc) {
  std::array<uint8_t, 256> buffer{};
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n <= 0) break;
    decoder_.feed(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(n)),
                  steadyNs(Clock::now()), keys_);
    if (static_cast<std::size_t>(n) < buffer.size()) break;
  }
  decoder_.expire(steadyNs(Clock::now()), keys_);
  return deliver(pc);
}

bool TerminalHost::deliver(EmulatedPc& pc) {
  const bool any = !keys_.empty();
  for (const TerminalKey& key : keys_) {
    if (!key.ctrlBreak) {
      pc.typeKey(key.key);
      continue;
    }
    const Clock::time_point now = Clock::now();
    if (breakPressed_ && now - breakPressedAt_ > kBreakGrace) {
      keys_.clear();
      throw MachineStop{kStoppedExitCode, "the program did not end after Ctrl-Break; stopped"};
    }
    if (!breakPressed_) {
      breakPressed_ = true;
      breakPressedAt_ = now;
    }
    pc.pressCtrlBreak();
  }
  keys_.clear();
  return any;
}

}  // namespace frontend
