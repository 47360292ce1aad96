// Archives as DOS directories: entering a zip of 500 members as the browser
// does (change directory, then the catalogue's two searches over it) with
// nothing read before, and opening and reading a member of 100 KiB.
// Targets: entering under 30 ms, the member under 5 ms.
// Also the catalogue's SAUCE probe (open, seek to the end less 128, read,
// close) of every member of a tar.bz2 of 5,000 small members, as paging
// through the whole pack does: each probe costs about the same whatever the
// pack's size, the listing pass having kept the members' last bytes.
// Beside it the listing pass alone (entering the pack, one search): the
// probes are to add under a tenth to it.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "platform/emulated/dos/dos_filesystem.h"
#include "tests/dos/archive_writer.h"
#include "tests/dos/host_tree.h"

namespace {

using namespace platform;
using namespace platform::emulated;

// Text that deflates about as well as ANSI art does.
std::string artLike(std::size_t size, uint32_t seed) {
  std::string out;
  out.reserve(size);
  while (out.size() < size) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t r = seed >> 16;
    if (r % 7 == 0) {
      out += "\x1b[" + std::to_string(30 + r % 8) + ";" + std::to_string(40 + (r >> 3) % 8) + "m";
    } else {
      out += static_cast<char>(0xB0 + r % 4);
      if (r % 40 == 0) out += "\r\n";
    }
  }
  out.resize(size);
  return out;
}

struct PackFolder {
  dos_test::HostTree tree;
  DosConfig config;

  PackFolder() {
    std::vector<dos_test::ArchiveMember> members;
    for (int i = 0; i < 4; ++i) members.push_back({"GROUP" + std::to_string(i) + "/", "", true});
    for (int i = 0; i < 499; ++i) {
      const std::string name = (i % 3 == 0 ? "a long member name " : "ART") + std::to_string(i) + ".ans";
      members.push_back({(i % 5 == 0 ? "GROUP" + std::to_string(i % 4) + "/" : "") + name,
                         dos_test::sauceFile(artLike(4000 + static_cast<std::size_t>(i) * 10, static_cast<uint32_t>(i)),
                                             "Title", "Artist")});
    }
    members.push_back({"BIG.ANS", artLike(100 * 1024, 7)});  // last: the most headers to pass
    tree.file("PACK.ZIP", dos_test::makeArchive(dos_test::ArchiveFormat::Zip, members));
    config.drives['C'] = tree.root();
    config.startDirectory = tree.root();
  }
};

struct ProbePack {
  dos_test::HostTree tree;
  DosConfig config;

  ProbePack() {
    std::vector<dos_test::ArchiveMember> members;
    for (int i = 0; i < 5000; ++i) {
      members.push_back({"ART" + std::to_string(i) + ".ANS",
                         dos_test::sauceFile(artLike(2000, static_cast<uint32_t>(i)), "Title", "Artist")});
    }
    tree.file("PACK.TBZ", dos_test::makeArchive(dos_test::ArchiveFormat::TarBz2, members));
    config.drives['C'] = tree.root();
    config.startDirectory = tree.root();
  }
};

PackFolder& pack() {
  static PackFolder folder;
  return folder;
}

void enterZipOf500Members(benchmark::State& state) {
  PackFolder& folder = pack();
  std::size_t listed = 0;
  for (auto _ : state) {
    // A file system of its own; the pack's listing is the process's, read
    // in the first round and kept (SharedArchives).
    DosFileSystem fs(folder.config);
    if (fs.changeDirectory("PACK.ZIP") != 0) state.SkipWithError("cannot enter");
    DosSearchRecord r;
    for (uint16_t e = fs.findFirst("*.*", kAttrDirectory, r); e == 0; e = fs.findNext(r)) ++listed;
    for (uint16_t e = fs.findFirst("*.*", kAttrReadOnly, r); e == 0; e = fs.findNext(r)) ++listed;
  }
  benchmark::DoNotOptimize(listed);
}
BENCHMARK(enterZipOf500Members)->Unit(benchmark::kMillisecond);

void openMemberOf100KiB(benchmark::State& state) {
  PackFolder& folder = pack();
  DosFileSystem fs(folder.config);
  if (fs.changeDirectory("PACK.ZIP") != 0) state.SkipWithError("cannot enter");
  std::array<uint8_t, 4096> buffer{};
  std::size_t total = 0;
  for (auto _ : state) {
    uint16_t h = 0;
    if (fs.open("BIG.ANS", kOpenRead, h) != 0) state.SkipWithError("cannot open");
    uint16_t count = 0;
    do {
      fs.read(h, buffer, count);
      total += count;
    } while (count == buffer.size());
    fs.close(h);
  }
  benchmark::DoNotOptimize(total);
  state.SetBytesProcessed(static_cast<int64_t>(total));
}
BENCHMARK(openMemberOf100KiB)->Unit(benchmark::kMillisecond);

ProbePack& probePack() {
  static ProbePack folder;
  return folder;
}

void enterTarBz2Of5000Members(benchmark::State& state) {
  ProbePack& folder = probePack();
  std::size_t listed = 0;
  for (auto _ : state) {
    DosFileSystem fs(folder.config);
    if (fs.changeDirectory("PACK.TBZ") != 0) state.SkipWithError("cannot enter");
    DosSearchRecord r;
    for (uint16_t e = fs.findFirst("*.*", kAttrReadOnly, r); e == 0; e = fs.findNext(r)) ++listed;
  }
  benchmark::DoNotOptimize(listed);
}
BENCHMARK(enterTarBz2Of5000Members)->Unit(benchmark::kMillisecond);

void probeEveryMemberOf5000InTarBz2(benchmark::State& state) {
  ProbePack& folder = probePack();
  std::size_t titled = 0;
  for (auto _ : state) {
    DosFileSystem fs(folder.config);
    if (fs.changeDirectory("PACK.TBZ") != 0) state.SkipWithError("cannot enter");
    DosSearchRecord r;
    for (uint16_t e = fs.findFirst("*.*", kAttrReadOnly, r); e == 0; e = fs.findNext(r)) {
      uint16_t h = 0;
      if (fs.open(r.name.data(), kOpenRead, h) != 0) continue;
      uint32_t at = 0;
      fs.seek(h, kSeekFromEnd, -128, at);
      std::array<uint8_t, 128> record{};
      uint16_t count = 0;
      fs.read(h, record, count);
      titled += record[0] == 'S';
      fs.close(h);
    }
  }
  benchmark::DoNotOptimize(titled);
}
BENCHMARK(probeEveryMemberOf5000InTarBz2)->Unit(benchmark::kMillisecond);

// What an export of a pack does: every member of a zip of 1,000 small ones
// opened and read, in order, each on a file system of its own. The listing
// and the readers are the process's, so each member costs about the same
// however many come before it. Target: under 100 ms for the 1,000 (about
// 30 s before the listings were shared).
void readEveryMemberOf1000ZipOnFreshFileSystems(benchmark::State& state) {
  static dos_test::HostTree tree;
  static const bool made = [] {
    std::vector<dos_test::ArchiveMember> members;
    for (int i = 0; i < 1000; ++i)
      members.push_back({"M" + std::to_string(10000 + i) + ".ANS", artLike(300, static_cast<uint32_t>(i))});
    tree.file("MANY.ZIP", dos_test::makeArchive(dos_test::ArchiveFormat::Zip, members));
    return true;
  }();
  benchmark::DoNotOptimize(made);
  DosConfig config;
  config.drives['C'] = tree.root();
  config.startDirectory = tree.root();
  std::array<uint8_t, 4096> buffer{};
  std::size_t total = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      DosFileSystem fs(config);
      uint16_t h = 0;
      if (fs.open("MANY.ZIP\\M" + std::to_string(10000 + i) + ".ANS", kOpenRead, h) != 0) {
        state.SkipWithError("cannot open");
        break;
      }
      uint16_t count = 0;
      fs.read(h, buffer, count);
      total += count;
      fs.close(h);
    }
  }
  benchmark::DoNotOptimize(total);
}
BENCHMARK(readEveryMemberOf1000ZipOnFreshFileSystems)->Unit(benchmark::kMillisecond);

}  // namespace
