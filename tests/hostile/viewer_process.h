// The real viewer program run headless in a folder of the test's making,
// with a deadline: a run that has not ended by then is killed and reported
// as blocked. Also reads back the text memory dumps it writes. Header only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace hostile {

namespace fs = std::filesystem;

struct ProcessResult {
  bool blocked = false;  // killed at the deadline
  bool exited = false;   // ended through exit(), not by a signal
  int exitCode = -1;
  int signal = 0;
  double seconds = 0;
  long maxRssKiB = 0;
  std::string output;  // standard output and error
};

// Runs `arguments` (argv[0] first) in `folder` with standard input from
// /dev/null. `signalAfter`, when given, is sent `afterSeconds` into the run.
// `addressSpaceBytes`, when given, is the child's RLIMIT_AS.
inline ProcessResult runProcess(const fs::path& folder, const std::vector<std::string>& arguments,
                                double deadlineSeconds, int signalToSend = 0, double afterSeconds = 0,
                                uint64_t addressSpaceBytes = 0) {
  const fs::path outputFile = fs::temp_directory_path() / ("tma-hostile-out-" + std::to_string(::getpid()));
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    if (addressSpaceBytes > 0) {
      const rlimit limit{addressSpaceBytes, addressSpaceBytes};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
    }
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ProcessResult result;
  bool signalled = signalToSend == 0;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = ::wait4(child, &status, WNOHANG, &usage);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (done == child) {
      result.seconds = elapsed;
      break;
    }
    if (!signalled && elapsed >= afterSeconds) {
      ::kill(child, signalToSend);
      signalled = true;
    }
    if (elapsed > deadlineSeconds) {
      result.blocked = true;
      ::kill(child, SIGKILL);
      ::wait4(child, &status, 0, &usage);
      result.seconds = elapsed;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.exited = WIFEXITED(status);
  result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.maxRssKiB = usage.ru_maxrss;
  std::stringstream text;
  text << std::ifstream(outputFile).rdbuf();
  result.output = text.str();
  std::error_code ignored;
  fs::remove(outputFile, ignored);
  return result;
}

// The viewer with the headless front end, drive C: mapped to `folder` (its
// root), a key script, text memory dumps at the given frames into
// `dumpFolder`, and the program's own arguments after "--".
inline ProcessResult runViewer(const fs::path& folder, const std::string& keys, const std::vector<uint64_t>& dumpFrames,
                               const fs::path& dumpFolder, const std::vector<std::string>& programArguments = {},
                               const std::vector<std::string>& extraOptions = {}, double deadlineSeconds = 60,
                               int signalToSend = 0, double afterSeconds = 0) {
  std::vector<std::string> arguments = {VIEWER_BINARY, "--frontend=headless", "--keys=" + keys,
                                        "--drive=C:" + folder.string()};
  for (const uint64_t frame : dumpFrames) {
    arguments.push_back("--dump=" + std::to_string(frame) + ":" +
                        (dumpFolder / ("dump-" + std::to_string(frame))).string());
  }
  arguments.insert(arguments.end(), extraOptions.begin(), extraOptions.end());
  arguments.push_back("--");
  arguments.insert(arguments.end(), programArguments.begin(), programArguments.end());
  return runProcess(folder, arguments, deadlineSeconds, signalToSend, afterSeconds);
}

// The text memory a run dumped at `frame`; empty when it wrote none.
inline std::vector<uint8_t> readDump(const fs::path& dumpFolder, uint64_t frame) {
  std::ifstream in(dumpFolder / ("dump-" + std::to_string(frame)), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The characters of a screen row (1-based), columns `first`..`last`.
inline std::string rowText(const std::vector<uint8_t>& memory, int row, int first = 1, int last = 80) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    const std::size_t at = static_cast<std::size_t>(row - 1) * 160 + static_cast<std::size_t>(column - 1) * 2;
    text.push_back(at < memory.size() ? static_cast<char>(memory[at]) : '?');
  }
  return text;
}

// The seven rows of the browser's list window, trailing blanks removed.
inline std::vector<std::string> listRows(const std::vector<uint8_t>& memory) {
  std::vector<std::string> rows;
  for (int row = 16; row <= 22; ++row) {
    std::string text = rowText(memory, row, 4, 77);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

}  // namespace hostile
