// The terminal front end on a pseudo-terminal of the test's own: a flood of
// typed bytes costs constant memory, and two quick Ctrl-C end the run.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/art_rig.h"

namespace {

#ifdef VIEWER_BINARY
const char* const kViewer = VIEWER_BINARY;
#else
const char* const kViewer = nullptr;
#endif

using Clock = std::chrono::steady_clock;

// The viewer on a 100x30 pty, showing `art`.
class PtyViewer {
 public:
  explicit PtyViewer(const std::string& art) {
    struct winsize size {};
    size.ws_row = 30;
    size.ws_col = 100;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      execl(kViewer, kViewer, "--frontend=terminal", art.c_str(), static_cast<char*>(nullptr));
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

}  // namespace
