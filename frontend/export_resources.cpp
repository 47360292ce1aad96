/*
 * Sizes an export from what Linux reports: /proc/meminfo, the process's cgroup and its
 * address-space limit. The budget starts at the largest size_t and each source that can be read
 * only lowers it, while one that cannot is skipped. Only the address-space limit also cuts the
 * number of workers.
 */
#include "frontend/export_resources.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

namespace frontend {

namespace fs = std::filesystem;

namespace {

// The first number on the line of `file` that starts with `key`; nothing
// when there is none ("max" in a cgroup's memory.max).
std::optional<uint64_t> numberAfter(const fs::path& file, std::string_view key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(key)) continue;
    const std::size_t digit = line.find_first_of("0123456789", key.size());
    if (digit == std::string::npos) return std::nullopt;
    // stoull stops at the first character that is no digit, so "MemAvailable:  2048 kB" gives
    // 2048.
    return std::stoull(line.substr(digit));
  }
  return std::nullopt;
}

}  // namespace

ExportMemory exportMemory(std::size_t jobs) {
  constexpr std::size_t kWorkerAddressSpace = std::size_t{72} << 20;
  ExportMemory memory{jobs, std::numeric_limits<std::size_t>::max()};
  const auto threeQuarters = [](uint64_t limit, uint64_t used) {
    // Nothing is left once use reaches the limit; the test also keeps the unsigned subtraction
    // from wrapping.
    return limit > used ? static_cast<std::size_t>((limit - used) / 4 * 3) : std::size_t{0};
  };
  if (const auto available = numberAfter("/proc/meminfo", "MemAvailable:")) {
    // meminfo counts in KiB, hence the shift to bytes: 8388608 is 8 GiB and gives a budget of 4
    // GiB.
    memory.budget = std::min<std::size_t>(memory.budget, static_cast<std::size_t>(*available << 10) / 2);
  }
  // The cgroup (v2) the process runs in: "0::/PATH".
  if (const auto group = [] {
        std::ifstream in("/proc/self/cgroup");
        std::string line;
        while (std::getline(in, line)) {
          if (line.starts_with("0::")) return std::optional<std::string>(line.substr(3));
        }
        return std::optional<std::string>();
      }()) {
    // relative_path drops the leading slash; joining an absolute path would replace /sys/fs/cgroup
    // altogether.
    const fs::path folder = fs::path("/sys/fs/cgroup") / fs::path(*group).relative_path();
    const auto most = numberAfter(folder / "memory.max", "");
    const auto current = numberAfter(folder / "memory.current", "");
    if (most && current) memory.budget = std::min(memory.budget, threeQuarters(*most, *current));
  }
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // The address space already in use: the first field of statm, in pages.
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    const uint64_t used = pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t room = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
    // With 1 GiB of room, half of it holds 7 workers of 72 MiB, so 16 jobs become 7. `jobs` must
    // be at least 1, as clamp needs its bounds in order.
    memory.workers = std::clamp<std::size_t>(static_cast<std::size_t>(room / 2 / kWorkerAddressSpace), 1, jobs);
    memory.budget = std::min(memory.budget, threeQuarters(room, memory.workers * kWorkerAddressSpace));
  }
  return memory;
}

}  // namespace frontend
