// The terminal front end on a pseudo-terminal of the test's own: a flood of
// typed bytes costs constant memory, two quick Ctrl-C end the run, and the
// sound device is taken only once the machine sounds.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
      if ((fd.revents & POLLIN) != 0 && ::read(master_, buffer, sizeof buffer) < 0) return;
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
  std::size_t bytesTyped = 0;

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

}  // namespace
