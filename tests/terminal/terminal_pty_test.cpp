// The terminal front end on a pseudo-terminal of the test's own: a flood of
// typed bytes costs constant memory, two quick Ctrl-C end the run, the
// sound device is taken only once the machine sounds, a stopped viewer takes
// the terminal again when continued, and a storm of resizes neither hurries
// the machine nor holds up its keys.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/art_rig.h"

namespace {

#ifdef VIEWER_BINARY
const char* const kViewer = VIEWER_BINARY;
#else
const char* const kViewer = nullptr;
#endif

using Clock = std::chrono::steady_clock;

// The viewer on a 100x30 pty, showing `art` from its folder, with `options`
// before it and `environment` added to its own.
class PtyViewer {
 public:
  explicit PtyViewer(const std::string& art, std::vector<std::string> options = {},
                     const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    std::vector<std::string> arguments{kViewer, "--frontend=terminal"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(art);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    struct winsize size {};
    size.ws_row = 30;
    size.ws_col = 100;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      // In the art's folder: a music module in the test's own folder would
      // be the program's music.
      if (chdir(std::filesystem::path(art).parent_path().c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      execv(kViewer, argv.data());
      _exit(127);
    }
  }
  ~PtyViewer() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Reads what the viewer draws for `seconds`, writing `typed` (if any)
  // whenever the pty takes it; stops early once the viewer has ended.
  void pump(double seconds, const std::string& typed = {}) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    char buffer[65536];
    while (Clock::now() < end && !ended()) {
      pollfd fd{master_, static_cast<short>(POLLIN | (typed.empty() ? 0 : POLLOUT)), 0};
      if (::poll(&fd, 1, 10) <= 0) continue;
      if ((fd.revents & POLLIN) != 0) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n < 0) return;
        // What it drew, kept while a test looks at it.
        if (keepOutput) output.append(buffer, static_cast<std::size_t>(n));
      }
      if ((fd.revents & POLLOUT) != 0) {
        if (::write(master_, typed.data(), typed.size()) > 0) bytesTyped += typed.size();
      }
    }
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  bool ended() {
    if (status_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }
  std::optional<int> exitCode() const { return status_; }
  long residentKiB() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }
  // Pumps until what it drew holds `text`, for at most `seconds`.
  bool pumpUntil(const std::string& text, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (output.find(text) == std::string::npos && Clock::now() < end && !ended()) pump(0.05);
    return output.find(text) != std::string::npos;
  }
  // The pty's line settings, which are the viewer's terminal's.
  struct termios settings() const {
    struct termios mode {};
    tcgetattr(master_, &mode);
    return mode;
  }
  void setSettings(const struct termios& mode) const { tcsetattr(master_, TCSANOW, &mode); }
  // True once the process is stopped (state T in /proc).
  bool stopped() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'T';
  }

  std::size_t bytesTyped = 0;
  bool keepOutput = true;
  std::string output;

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

TEST(TerminalPtyTest, AFloodOfKeysCostsConstantMemoryAndTwoCtrlCEndTheRun) {
  if (kViewer == nullptr) GTEST_SKIP() << "the viewer is not part of this build";
  test_support::TempFolder folder;
  folder.write("ART.ANS", "\x1b[1;33mFLOOD\r\n");
  PtyViewer viewer((folder.path() / "ART.ANS").string());
  ASSERT_TRUE(viewer.started());
  viewer.keepOutput = false;
  viewer.pump(1.0);
  const long before = viewer.residentKiB();
  ASSERT_GT(before, 0);
  // Every key typed used to stay queued for the PC's keyboard, some 48
  // bytes each: 20 MB typed kept about 1 GB.
  while (viewer.bytesTyped < 20'000'000 && !viewer.ended()) viewer.pump(0.5, std::string(4096, 'a'));
  ASSERT_FALSE(viewer.ended());
  EXPECT_LT(viewer.residentKiB() - before, 64 * 1024) << "KiB before: " << before;

  viewer.type("\x03\x03");
  viewer.pump(10.0);
  ASSERT_TRUE(viewer.ended());
  EXPECT_EQ(viewer.exitCode(), 3);
}

// The threads of a sound device being fed: SDL's audio thread and the
// program's music thread.
struct SoundThreads {
  int sdlAudio = 0;
  int music = 0;
};

SoundThreads soundThreads(pid_t pid) {
  SoundThreads found;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("SDLAudio", 0) == 0) ++found.sdlAudio;
    if (name == "music ahead") ++found.music;
  }
  return found;
}

// A run with the music opens the sound device (SDL's "disk" driver, which
// needs no sound card) and feeds it; a run without music or any other sound
// never opens it: no device taken, no thread waking to feed it silence.
TEST(TerminalPtyTest, TheSoundDeviceIsTakenOnlyOnceTheMachineSounds) {
  if (kViewer == nullptr) GTEST_SKIP() << "the viewer is not part of this build";
  test_support::TempFolder folder;
  folder.write("ART.ANS", "\x1b[1;33mQUIET\r\n");
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool sounds;
  };
  const Case cases[] = {
      {"the viewer's music", {}, true},
      {"no music", {"--music="}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyViewer viewer((folder.path() / "ART.ANS").string(), c.options, {{"SDL_AUDIODRIVER", "disk"}});
    ASSERT_TRUE(viewer.started());
    viewer.pump(1.5);
    ASSERT_FALSE(viewer.ended());
    const SoundThreads threads = soundThreads(viewer.pid());
    EXPECT_EQ(threads.sdlAudio, c.sounds ? 1 : 0);
    EXPECT_EQ(threads.music, c.sounds ? 1 : 0);
    viewer.type("\x03\x03");
    viewer.pump(10.0);
    EXPECT_TRUE(viewer.ended());
  }
}

// Stopped by SIGSTOP (which it cannot see coming) or SIGTSTP, and continued
// after the shell has set the terminal back to its own cooked, echoing mode:
// the viewer sets raw mode again and draws its whole picture anew, so keys
// neither echo onto the picture nor wait for Enter.
TEST(TerminalPtyTest, AStoppedViewerTakesTheTerminalAgainWhenContinued) {
  if (kViewer == nullptr) GTEST_SKIP() << "the viewer is not part of this build";
  test_support::TempFolder folder;
  folder.write("ART.ANS", "\x1b[1;33mCONTINUED\r\n");
  struct Case {
    const char* name;
    int signal;
  };
  for (const Case c : {Case{"SIGSTOP", SIGSTOP}, Case{"SIGTSTP", SIGTSTP}}) {
    SCOPED_TRACE(c.name);
    PtyViewer viewer((folder.path() / "ART.ANS").string());
    ASSERT_TRUE(viewer.started());
    // (Its first letter may be drawn with the cursor under it.)
    ASSERT_TRUE(viewer.pumpUntil("ONTINUED", 10.0));
    viewer.pump(0.3);
    EXPECT_EQ(viewer.settings().c_lflag & (ICANON | ECHO), 0u);
    const struct termios raw = viewer.settings();

    ::kill(viewer.pid(), c.signal);
    // SIGSTOP stops it at once; SIGTSTP is the viewer's, which gives the
    // terminal back first (and, with no shell to stop for, carries on).
    if (c.signal == SIGSTOP) {
      for (int i = 0; i < 200 && !viewer.stopped(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_TRUE(viewer.stopped());
    } else {
      viewer.pump(0.3);
    }
    // What a shell does while its job is stopped.
    struct termios cooked = raw;
    cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    cooked.c_iflag |= ICRNL;
    cooked.c_oflag |= OPOST;
    viewer.setSettings(cooked);
    viewer.output.clear();
    ::kill(viewer.pid(), SIGCONT);

    viewer.pump(1.0);
    ASSERT_FALSE(viewer.ended());
    const struct termios now = viewer.settings();
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(now.c_iflag & ICRNL, 0u);
    // The alternate screen, cleared and drawn again.
    EXPECT_NE(viewer.output.find("\x1b[?1049h"), std::string::npos);
    const std::size_t cleared = viewer.output.rfind("\x1b[2J");
    ASSERT_NE(cleared, std::string::npos);
    EXPECT_NE(viewer.output.find("ONTINUED", cleared), std::string::npos);

    // Esc is a key at once, with no Enter after it.
    viewer.type("\x1b");
    viewer.pump(10.0);
    ASSERT_TRUE(viewer.ended());
    EXPECT_EQ(viewer.exitCode(), 0);
  }
}

// SIGWINCH hundreds of times a second, as a window being dragged can send:
// each resize is taken up by the next frame, so the machine keeps real
// time's pace (a file arriving at 2400 baud takes its three seconds, not a
// fraction of them), the picture is drawn anew at most once a frame, and a
// key typed in the storm ends the run as soon as ever.
TEST(TerminalPtyTest, AStormOfResizesNeitherHurriesTheMachineNorHoldsUpItsKeys) {
  if (kViewer == nullptr) GTEST_SKIP() << "the viewer is not part of this build";
  test_support::TempFolder folder;
  // 734 bytes: about three seconds at 2400 baud. The text comes a
  // few characters a frame, so the first and the last are one character
  // each, found in what the viewer sends: "{" and "@".
  std::string art = "\x1b[1;33m{\r\n";
  for (int row = 0; row < 9; ++row) {
    art += "\x1b[0;36m";
    for (int i = 0; i < 7; ++i) art += "abcdefghij";
    art += "\r\n";
  }
  art += "\x1b[1;32m---@\r\n";
  folder.write("BAUD.ANS", art);
  PtyViewer viewer((folder.path() / "BAUD.ANS").string(), {"--baud=2400"});
  ASSERT_TRUE(viewer.started());
  ASSERT_TRUE(viewer.pumpUntil("{", 10.0));

  std::atomic<bool> storming{true};
  std::thread storm([&] {
    while (storming) {
      ::kill(viewer.pid(), SIGWINCH);
      std::this_thread::sleep_for(std::chrono::microseconds(2000));
    }
  });
  const auto stormStart = Clock::now();
  viewer.output.clear();
  viewer.pump(1.5);
  const double stormSeconds = std::chrono::duration<double>(Clock::now() - stormStart).count();
  EXPECT_EQ(viewer.output.find('@'), std::string::npos) << "the machine ran ahead of real time";
  std::size_t redraws = 0;
  for (std::size_t at = 0; (at = viewer.output.find("\x1b[2J", at)) != std::string::npos; ++at) ++redraws;
  // 70 frames a second, and a few more for the first frames after a slow one.
  EXPECT_LE(redraws, static_cast<std::size_t>(stormSeconds * 70.1) + 5) << "in " << stormSeconds << " s";
  EXPECT_GT(redraws, 0u);

  // The rest of the file comes in its own time, storm or not.
  EXPECT_TRUE(viewer.pumpUntil("@", 10.0));
  const auto typed = Clock::now();
  viewer.type("\x1b");
  viewer.pump(10.0);
  storming = false;
  storm.join();
  ASSERT_TRUE(viewer.ended());
  EXPECT_EQ(viewer.exitCode(), 0);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - typed).count(), 2.0) << "Esc was held up";
}

}  // namespace
