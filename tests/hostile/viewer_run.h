// The real viewer run with the arguments a test gives, drive C: mapped to a
// folder of the test's making: standard output through a pipe (read, or
// left to fill), standard error to a file, a deadline, a signal at a given
// moment, a file size limit. Header only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace hostile {

namespace fs = std::filesystem;

struct ViewerRun {
  bool blocked = false;  // killed at the deadline
  int exitCode = -1;     // -1 when ended by a signal
  std::string out;       // standard output, through a pipe
  std::string err;
};

// Whether this build (and so the viewer beside it) runs under
// AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

struct RunSettings {
  bool readStandardOutput = true;  // false: a pipe that nobody reads
  int signal = 0;                  // sent `signalAfter` seconds into the run
  double signalAfter = 0;
  rlim_t fileSizeLimit = 0;  // RLIMIT_FSIZE with SIGXFSZ ignored: writes fail with EFBIG
  rlim_t memoryLimit = 0;    // RLIMIT_AS: an allocation beyond it fails
  // Standard output read this far, then closed, as `head -c N` does; with
  // SIGPIPE ignored, as some shells and services leave it, writes fail with
  // EPIPE instead of ending the process.
  std::size_t closeStandardOutputAfter = 0;
  bool ignoreBrokenPipe = false;
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child
  double deadline = 30;
};

inline std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The viewer with `arguments` in `folder`, drive C: mapped to it.
inline ViewerRun runViewer(const fs::path& folder, const std::vector<std::string>& arguments,
                    const RunSettings& settings = {}) {
  const fs::path errors = folder.parent_path() / (folder.filename().string() + ".stderr");
  std::vector<std::string> argv = {VIEWER_BINARY, "--drive=C:" + folder.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(pipeFds[1], 1);
    ::dup2(err, 2);
    ::close(pipeFds[0]);
    for (const auto& [name, value] : settings.environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (settings.ignoreBrokenPipe) ::signal(SIGPIPE, SIG_IGN);
    // The sanitizers' run-time reserves terabytes of address space for its
    // shadow memory: an address-space limit would stop the program before
    // it starts. Under them the limit is left off (the sanitizer's own
    // allocator reports what an allocation past it would have done).
    if (settings.memoryLimit != 0 && !kSanitizedBuild) {
      const rlimit limit{settings.memoryLimit, settings.memoryLimit};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (settings.fileSizeLimit != 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{settings.fileSizeLimit, settings.fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  ViewerRun run;
  bool signalled = settings.signal == 0;
  int status = 0;
  for (bool open = true;;) {
    if (open && settings.readStandardOutput) {
      pollfd ready{pipeFds[0], POLLIN, 0};
      if (::poll(&ready, 1, 5) > 0) {
        char buffer[65536];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got > 0) run.out.append(buffer, static_cast<std::size_t>(got));
        if (got == 0) open = false;
        if (settings.closeStandardOutputAfter != 0 && run.out.size() >= settings.closeStandardOutputAfter) {
          ::close(pipeFds[0]);
          pipeFds[0] = -1;
          open = false;
        }
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!signalled && elapsed >= settings.signalAfter) {
      ::kill(child, settings.signal);
      signalled = true;
    }
    if (elapsed > settings.deadline) {
      run.blocked = true;
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    if (!open && ::waitpid(child, &status, WNOHANG) == child) break;
    if (!settings.readStandardOutput && ::waitpid(child, &status, WNOHANG) == child) break;
  }
  if (pipeFds[0] >= 0) ::close(pipeFds[0]);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = readText(errors);
  fs::remove(errors);
  return run;
}

inline std::string describe(const ViewerRun& run) {
  return "blocked=" + std::to_string(run.blocked) + " exit=" + std::to_string(run.exitCode) +
         " stdout bytes=" + std::to_string(run.out.size()) + "\n" + run.err;
}

inline int linesWith(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (text.substr(at, end - at).find(part) != std::string::npos) ++count;
    at = end + 1;
  }
  return count;
}

// Whether `text` is what a terminal shows as it is: printable ASCII and
// line ends (the names the tests use hold nothing else that is printable).
inline bool onlyPrintable(const std::string& text) {
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code != '\n' && (code < 0x20 || code >= 0x7F)) return false;
  }
  return true;
}

}  // namespace hostile
