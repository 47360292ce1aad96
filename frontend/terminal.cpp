#include "frontend/terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <ctime>

#include "frontend/headless.h"
#include "frontend/stop_signal.h"
#include "frontend/terminal_glyphs.h"
#include "frontend/terminal_mode.h"
#include "platform/emulated/emulated_pc.h"

namespace frontend {
namespace {

using platform::emulated::EmulatedPc;
using platform::emulated::MachineStop;
using platform::emulated::ScannedFrame;

constexpr auto kFrameTime = std::chrono::nanoseconds(static_cast<int64_t>(1e9 / EmulatedPc::kFramesPerSecond));
// Behind real time by more than this, the machine carries on from now
// instead of racing through the frames it missed.
// While the program waits for a key nothing moves but blink and cursor,
// which change every 8 frames at the fastest: sleep that long at once.
constexpr int kIdleFrames = 7;
// A second Ctrl-C this soon after the one before stops the run.
constexpr auto kBreakGrace = std::chrono::seconds(1);
constexpr uint8_t kCtrlC = 0x03;

// The notice's colours: white on a dark grey.
constexpr uint32_t kNoticeForeground = 0xFFFFFF;
constexpr uint32_t kNoticeBackground = 0x303030;

bool terminalSize(int& columns, int& rows) {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return false;
  }
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

std::string sizeText(int columns, int rows) { return std::to_string(columns) + "x" + std::to_string(rows); }

uint64_t steadyNs(std::chrono::steady_clock::time_point t) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
}

void signalEvent(int fd) {
  const uint64_t one = 1;
  while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void clearEvent(int fd) {
  uint64_t count = 0;
  while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

}  // namespace

TerminalHost::~TerminalHost() { close(); }

bool TerminalHost::open(EmulatedPc& pc, std::string& error) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    error =
        "the terminal front end needs a terminal on stdin and stdout "
        "(--frontend=headless runs without one)";
    return false;
  }
  if (!terminalSize(columns_, rows_)) {
    error = "cannot read the terminal's size";
    return false;
  }
  if (columns_ < kMinimumColumns || rows_ < kMinimumRows) {
    error = "the terminal is " + sizeText(columns_, rows_) + "; it must be at least " +
            sizeText(kMinimumColumns, kMinimumRows) + " to show the PC's screen (" +
            sizeText(kTerminalColumns, kTerminalRows) + " shows all of it)";
    return false;
  }
  if (!terminal_mode::readModes()) {
    error = "cannot read the terminal's settings";
    return false;
  }

  // Sound when the machine first sounds (here, or in a frame); what the
  // drivers say while they look for a device is kept off the terminal.
  audio_.openWhenSounding(pc, true);

  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  quitFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0 || quitFd_ < 0) {
    close();
    error = "cannot set up the terminal's input";
    return false;
  }
  terminal_mode::installHandlers();
  terminal_mode::enter();
  open_ = true;
  // The input thread takes no signals: they go to the machine's thread,
  // whose waits they cut short.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  reader_ = std::thread([this] { readTerminal(); });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  checkSize();
  return true;
}

void TerminalHost::close() {
  audio_.close();
  if (reader_.joinable()) {
    signalEvent(quitFd_);
    reader_.join();
  }
  for (int* fd : {&wakeFd_, &quitFd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  if (!open_) return;
  open_ = false;
  terminal_mode::leave();
  terminal_mode::removeHandlers();
}

void TerminalHost::readTerminal() {
  std::optional<Clock::time_point> lastCtrlC;
  std::array<uint8_t, 256> buffer{};
  for (;;) {
    std::array<pollfd, 2> fds{{{STDIN_FILENO, POLLIN, 0}, {quitFd_, POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    const ssize_t n = (fds[0].revents & POLLIN) != 0 ? ::read(STDIN_FILENO, buffer.data(), buffer.size()) : 0;
    const bool hungUp = (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && n <= 0;
    {
      const std::lock_guard lock(input_.mutex);
      for (ssize_t i = 0; i < n; ++i) {
        const uint8_t byte = buffer[static_cast<std::size_t>(i)];
        if (byte == kCtrlC) {
          const Clock::time_point now = Clock::now();
          if (lastCtrlC && now - *lastCtrlC <= kBreakGrace) {
            requestStop(kStoppedExitCode, "stopped by a second Ctrl-C");
          }
          lastCtrlC = now;
        }
        // What the machine has not taken yet is bounded; the rest is lost,
        // as keys typed into a full PC keyboard buffer are.
        if (input_.size < input_.bytes.size()) input_.bytes[input_.size++] = byte;
      }
      input_.hungUp = hungUp;
    }
    if (n > 0 || hungUp) signalEvent(wakeFd_);
    if (hungUp) return;
  }
}

void TerminalHost::checkSize() {
  int columns = 0, rows = 0;
  if (!terminalSize(columns, rows)) return;
  columns_ = columns;
  rows_ = rows;
  tooSmall_ = columns < kMinimumColumns || rows < kMinimumRows;
  tooSmallShown_ = false;
  titleShown_.reset();
  colours_ = terminalColoursFor(std::getenv("COLORTERM"), std::getenv("TERM"));
  painter_.setColours(colours_);
  placePicture();
  painter_.invalidate();
}

void TerminalHost::placePicture() {
  statusStale_ = true;
  // Centred where there is room; from the top left where there is not, the
  // top rows of a picture taller than the terminal.
  painter_.setViewport(std::max(rows_ - pictureRows_, 0) / 2 + 1, std::max(columns_ - kTerminalColumns, 0) / 2 + 1,
                       rows_, columns_);
}

void TerminalHost::followShowing() {
  if (glyphsShown_ == channel_.showingChanges()) return;
  glyphsShown_ = channel_.showingChanges();
  const platform::HostShowing& shown = channel_.shown();
  painter_.setGlyphs(glyphsFor(shown));
  if (const auto notice = ownFontNotices_.noticeFor(shown)) notices_.add(*notice);
}

void TerminalHost::frameScannedOut(EmulatedPc& pc, const ScannedFrame& frame) {
  audio_.openWhenSounding(pc, true);
  pace(pc);
  readInput(pc);
  if (takeStopSignals() > 0) {
    const char* message = stopMessage();
    throw MachineStop{stopExitCode(), message != nullptr ? message : ""};
  }

  // After a stop the terminal is taken again; however many resizes came
  // since the last frame: one redraw.
  if (terminal_mode::takeRedraw()) checkSize();
  output_.clear();
  if (titleShown_ != channel_.showingChanges()) {
    titleShown_ = channel_.showingChanges();
    output_ += "\x1b]2;" + titleFor(channel_.shown(), program_) + "\x1b\\";
  }
  if (tooSmall_) {
    if (!tooSmallShown_) {
      tooSmallShown_ = true;
      output_ += "\x1b[0m\x1b[2J\x1b[1;1H";
      output_ += "Terminal too small: " + sizeText(kMinimumColumns, kMinimumRows) + " needed, " +
                 sizeText(columns_, rows_) + " now.";
    }
  } else {
    platform::emulated::scanText(frame, pc.textMemory(), scan_);
    resolveTerminalPicture(scan_, picture_);
    if (picture_.rows != pictureRows_) {
      pictureRows_ = picture_.rows;
      placePicture();
    }
    notices_.follow(channel_.hintsToShow());
    followShowing();
    const std::string& notice = notices_.at(Clock::now());
    const bool spareRow = rows_ > pictureRows_;
    if (!spareRow) overlayNotice(notice);
    painter_.paint(picture_, output_);
    if (spareRow) paintStatusLine(notice);
  }
  if (!output_.empty()) send(output_);
}

void TerminalHost::overlayNotice(const std::string& glyphs) {
  if (glyphs.empty()) return;
  const int row = std::min(rows_, pictureRows_) - 1;
  const int columns = std::min(columns_, kTerminalColumns);
  // A blank first, then the text, then blanks to the picture's edge; in
  // code page 437's characters whatever font the screen has.
  const NoticeFit fit = fitNotice(glyphs, columns - 1);
  for (int column = 0; column < columns; ++column) {
    TerminalCell& cell = picture_[static_cast<std::size_t>(row * kTerminalColumns + column)];
    const auto at = static_cast<std::size_t>(column - 1);
    cell = TerminalCell{' ', false, kNoticeForeground, kNoticeBackground, 0};
    if (column >= 1 && at < fit.glyphs.size()) cell.code = static_cast<uint8_t>(fit.glyphs[at]);
    cell.text = terminalGlyph(cell.code);
    if (fit.cut && at == fit.glyphs.size()) cell.text = U'\u2026';
  }
}

void TerminalHost::paintStatusLine(const std::string& glyphs) {
  if (!statusStale_ && glyphs == statusShown_) return;
  statusShown_ = glyphs;
  statusStale_ = false;
  // The row under the picture, which checkSize centres.
  const int row = std::max(rows_ - pictureRows_, 0) / 2 + 1 + pictureRows_;
  const int column = std::max(columns_ - kTerminalColumns, 0) / 2 + 1;
  const int columns = std::min(columns_, kTerminalColumns);
  output_ += "\x1b[" + std::to_string(row) + ";1H\x1b[0m\x1b[2K";
  if (glyphs.empty()) return;
  output_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  if (colours_ == TerminalColours::Direct) {
    output_ += "\x1b[38;2;255;255;255;48;2;48;48;48m";
  } else {
    output_ += "\x1b[38;5;" + std::to_string(nearestXtermColour(kNoticeForeground)) + ";48;5;" +
               std::to_string(nearestXtermColour(kNoticeBackground)) + "m";
  }
  const NoticeFit fit = fitNotice(glyphs, columns - 1);
  output_ += ' ';
  for (const char code : fit.glyphs) appendUtf8(output_, terminalGlyph(static_cast<uint8_t>(code)));
  if (fit.cut) appendUtf8(output_, U'\u2026');
  output_.append(static_cast<std::size_t>(columns - 1) - fit.glyphs.size() - (fit.cut ? 1 : 0), ' ');
  output_ += "\x1b[0m";
}

void TerminalHost::send(const std::string& bytes) {
  if (!terminal_mode::active()) return;
  terminal_mode::writeAll(bytes.data(), bytes.size());
}

void TerminalHost::pace(EmulatedPc& pc) {
  std::optional<Clock::time_point> due = pacer_.due(pc.nowNs(), Clock::now());
  if (!due) return;
  // A program blocked in a key read changes nothing but blink and cursor:
  // sleep several frames (the frames after this one catch up at once).
  if (pc.waitingForKey() && heldKeys_.empty()) *due += kIdleFrames * kFrameTime;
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
      if (readInput(pc) && pc.waitingForKey()) until = now;
      if (until <= now) return;
      continue;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(wake - now);
    struct timespec timeout {};
    timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
    timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
    struct pollfd input {
      wakeFd_, POLLIN, 0
    };
    const int ready = ppoll(&input, 1, &timeout, nullptr);
    if (ready > 0) {
      // A key for a program that waits for one: stop sleeping, let it run.
      if (readInput(pc) && pc.waitingForKey()) until = Clock::now();
    } else if (ready < 0 && errno != EINTR) {
      return;
    }
    // Stop without delay. A resize or a continue is taken up by the frame
    // when it is due: ending the wait would run the machine ahead of real
    // time, a frame for every signal.
    if (stopRequested()) return;
  }
}

bool TerminalHost::readInput(EmulatedPc& pc) {
  std::array<uint8_t, Input::kBytes> bytes{};
  std::size_t count = 0;
  bool hungUp = false;
  clearEvent(wakeFd_);
  {
    const std::lock_guard lock(input_.mutex);
    count = input_.size;
    std::copy_n(input_.bytes.begin(), count, bytes.begin());
    input_.size = 0;
    hungUp = input_.hungUp;
  }
  if (hungUp) throw MachineStop{kStoppedExitCode, "the terminal went away"};
  const uint64_t nowNs = steadyNs(Clock::now());
  decoder_.feed(std::span<const uint8_t>(bytes.data(), count), nowNs, keys_);
  decoder_.expire(nowNs, keys_);
  for (const TerminalKey& key : keys_) {
    if (key.ctrlBreak) {
      // The BIOS empties its buffer on Ctrl-Break; the keys held for it go too.
      heldKeys_.clear();
      pc.pressCtrlBreak();
    } else if (heldKeys_.size() < kHeldKeys) {
      heldKeys_.push_back(key);
    }
  }
  const bool broke = std::any_of(keys_.begin(), keys_.end(), [](const TerminalKey& key) { return key.ctrlBreak; });
  keys_.clear();
  return deliver(pc) || broke;
}

bool TerminalHost::deliver(EmulatedPc& pc) {
  // One key after another, each once the keyboard has nearly sent the one
  // before: the keyboard's line stays a key long.
  const uint64_t frameNs = static_cast<uint64_t>(kFrameTime.count());
  bool any = false;
  while (!heldKeys_.empty() && pc.keyboardBusyUntilNs() <= pc.nowNs() + frameNs) {
    pc.typeKey(heldKeys_.front().key);
    heldKeys_.pop_front();
    any = true;
  }
  return any;
}

}  // namespace frontend
