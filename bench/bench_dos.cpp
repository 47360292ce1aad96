// The DOS over host folders with a folder of 10,000 files, as the catalogue
// scans it: find-first "*.*" with attribute 10h through every match, then
// find-first of the mask with attribute 01h. Cold: a fresh file system, so
// the folder is read and every name given (the host's own caches are warm);
// warm: the same file system again, the folder unchanged. Also an open of a
// name that does not exist. Target: under 20 ms for both searches together.
// Also a file opened through that folder by a fresh file system, as an
// export does with the file it is given: the folder's names are read, but
// its 10,000 entries are not looked at one by one. Target: under 5 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/emulated/dos/dos_filesystem.h"
#include "tests/dos/host_tree.h"

namespace {

using namespace platform;
using namespace platform::emulated;

struct BigFolder {
  dos_test::HostTree tree;
  DosConfig config;

  BigFolder() {
    char name[64];
    for (int i = 0; i < 10000; ++i) {
      // Half of them 8.3 names, half long names that need ~N aliases, some
      // of them sharing a stem by the thousand.
      switch (i % 4) {
        case 0: std::snprintf(name, sizeof name, "F%07d.ANS", i); break;
        case 1: std::snprintf(name, sizeof name, "w%07d.ans", i); break;
        case 2: std::snprintf(name, sizeof name, "artwork number %05d.ans", i); break;
        default: std::snprintf(name, sizeof name, "%05d some longer title.asc", i); break;
      }
      tree.file(name, "x");
    }
    for (int i = 0; i < 20; ++i) tree.dir("folder " + std::to_string(i));
    tree.file("folder 7/the art.ans", "art");
    config.drives['C'] = tree.root();
    config.startDirectory = tree.root();
  }
};

BigFolder& folder() {
  static BigFolder f;
  return f;
}

std::size_t catalogueScan(DosFileSystem& fs) {
  std::size_t seen = 0;
  DosSearchRecord r;
  for (uint16_t e = fs.findFirst("*.*", kAttrDirectory, r); e == 0; e = fs.findNext(r)) seen += r.attribute;
  for (uint16_t e = fs.findFirst("*.ANS", kAttrReadOnly, r); e == 0; e = fs.findNext(r)) ++seen;
  return seen;
}

void scanTenThousandFilesCold(benchmark::State& state) {
  BigFolder& f = folder();
  std::size_t seen = 0;
  for (auto _ : state) {
    DosFileSystem fs(f.config);
    seen += catalogueScan(fs);
  }
  benchmark::DoNotOptimize(seen);
}
BENCHMARK(scanTenThousandFilesCold)->Unit(benchmark::kMillisecond);

void scanTenThousandFilesWarm(benchmark::State& state) {
  BigFolder& f = folder();
  DosFileSystem fs(f.config);
  std::size_t seen = catalogueScan(fs);
  for (auto _ : state) seen += catalogueScan(fs);
  benchmark::DoNotOptimize(seen);
}
BENCHMARK(scanTenThousandFilesWarm)->Unit(benchmark::kMillisecond);

void openMissingFileInTenThousand(benchmark::State& state) {
  BigFolder& f = folder();
  DosFileSystem fs(f.config);
  catalogueScan(fs);
  uint16_t failures = 0;
  for (auto _ : state) {
    uint16_t h = 0;
    failures = static_cast<uint16_t>(failures + (fs.open("ZELMUK.HSC", kOpenRead, h) != 0));
  }
  benchmark::DoNotOptimize(failures);
}
BENCHMARK(openMissingFileInTenThousand)->Unit(benchmark::kMicrosecond);

void openThroughTenThousandCold(benchmark::State& state) {
  BigFolder& f = folder();
  std::size_t total = 0;
  for (auto _ : state) {
    DosFileSystem fs(f.config);
    const auto path = fs.dosPathForHost(f.tree / "folder 7" / "the art.ans");
    uint16_t h = 0;
    if (!path || fs.open(*path, kOpenRead, h) != 0) state.SkipWithError("cannot open");
    fs.close(h);
    total += path->size();
  }
  benchmark::DoNotOptimize(total);
}
BENCHMARK(openThroughTenThousandCold)->Unit(benchmark::kMillisecond);

}  // namespace
