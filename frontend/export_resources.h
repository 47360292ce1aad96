// What an export of many files shares between its workers: the progress
// line on a terminal, and the memory the files being drawn may hold at once.
#pragma once

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>

namespace frontend {

// The count of files done on standard error, when it is a terminal and the
// export has taken more than a second; rewritten in place a few times a
// second and cleared before any other message and at the end.
class ExportProgress {
 public:
  explicit ExportProgress(std::string_view program)
      : program_(program), enabled_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

  void update(std::size_t done, std::size_t found, bool walkDone) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100)) {
      return;
    }
    last_ = now;
    std::cerr << '\r' << program_ << ": " << done << " of " << found << (walkDone ? "" : "+") << " files exported\x1b[K"
              << std::flush;
    shown_ = true;
  }

  void clear() {
    if (!shown_) return;
    std::cerr << "\r\x1b[K" << std::flush;
    shown_ = false;
  }

 private:
  std::string program_;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_{};
};

// The memory the files being drawn may hold at once, shared by the
// workers: each takes its file's bound (exportMemoryBound) before drawing it
// and gives it back after, and waits while the others hold too much to add
// it. A worker that finds nothing held goes ahead whatever its file's bound,
// so every file is drawn; one that still runs out of memory fails alone.
class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t bytes) : total_(bytes) {}

  class Held {
   public:
    Held(MemoryBudget& budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {}
    ~Held() { budget_.give(bytes_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    MemoryBudget& budget_;
    std::size_t bytes_;
  };

  [[nodiscard]] Held take(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return held_ == 0 || held_ + bytes <= total_; });
    held_ += bytes;
    return Held(*this, bytes);
  }

 private:
  void give(std::size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      held_ -= bytes;
    }
    freed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t total_;
  std::size_t held_ = 0;
};

// How the memory of an export is shared out.
struct ExportMemory {
  std::size_t workers;  // at most the --jobs asked for
  std::size_t budget;   // what the files being drawn may hold at once
};

// The workers and budget of an export on `jobs` workers: the budget is a
// share of the memory the process can still have, the least of
// - half of what the system has available (MemAvailable), leaving the rest
//   to everything else that runs;
// - three quarters of what the process's cgroup may still take, and of what
//   its address-space limit (ulimit -v) leaves once every worker's stack and
//   malloc arena (72 MiB of addresses each, taken when the thread starts)
//   are counted; the last quarter is for what the bounds do not count
//   (allocator slack, folder listings).
// Under an address-space limit there are only as many workers as half of
// what is left holds, at least one, so that the others' addresses leave
// room for the files. Nothing found: no bound (the workers never wait).
ExportMemory exportMemory(std::size_t jobs);

}  // namespace frontend
