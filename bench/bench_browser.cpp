// The browser's file work over the emulated DOS: the catalogue scan of a
// folder of 10,000 files (the whole listing is searched though the
// catalogue keeps 225 names), and the SAUCE probe of the seven entries that
// one drawing of the list window brings into view. Target: the scan under
// 20 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "browser/catalogue.h"
#include "browser/sauce.h"
#include "platform/dos.h"
#include "platform/emulated/emulated_pc.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::emulated::EmulatedPc;
using platform::emulated::EmulatedPcConfig;

// 10,000 files: a third of them with long or lower-case host names that get
// ~N aliases, a few subdirectories.
const std::filesystem::path& bigFolder() {
  static test_support::TempFolder folder;
  static const bool made = [] {
    for (int i = 0; i < 10000; ++i) {
      const std::string name =
          i % 3 == 0 ? "a long art name " + std::to_string(i) + ".ans" : "ART" + std::to_string(i) + ".ANS";
      std::ofstream(folder.path() / name) << "x";
    }
    for (int i = 0; i < 20; ++i) std::filesystem::create_directory(folder.path() / ("DIR" + std::to_string(i)));
    return true;
  }();
  (void)made;
  return folder.path();
}

EmulatedPcConfig configFor(const std::filesystem::path& folder) {
  EmulatedPcConfig config;
  config.dos.drives = {{'C', folder}};
  config.dos.startDirectory = folder;
  return config;
}

// A fresh scan of the folder, as entering it in the browser does. Each
// iteration uses a new machine, so nothing the DOS layer cached from an
// earlier listing helps (the first entry into a folder is what users wait
// for).
void BM_CatalogueScan10000Files(benchmark::State& state) {
  const std::filesystem::path& folder = bigFolder();
  const browser::StartValues start{"\\", "*.*", 'C'};
  for (auto _ : state) {
    state.PauseTiming();
    EmulatedPc pc(configFor(folder));
    platform::DosServices dos(pc);
    browser::Catalogue catalogue(dos, start);
    state.ResumeTiming();
    catalogue.scanCatalogue();
    benchmark::DoNotOptimize(catalogue.entryCount);
  }
}
BENCHMARK(BM_CatalogueScan10000Files)->Unit(benchmark::kMillisecond);

// The same scan again on the same machine (back into a folder already seen).
void BM_CatalogueRescan10000Files(benchmark::State& state) {
  const std::filesystem::path& folder = bigFolder();
  const browser::StartValues start{"\\", "*.*", 'C'};
  EmulatedPc pc(configFor(folder));
  platform::DosServices dos(pc);
  browser::Catalogue catalogue(dos, start);
  for (auto _ : state) {
    catalogue.scanCatalogue();
    benchmark::DoNotOptimize(catalogue.entryCount);
  }
}
BENCHMARK(BM_CatalogueRescan10000Files)->Unit(benchmark::kMillisecond);

// Seven files of 40 KiB, four ending in a SAUCE record: one window's probes.
void BM_SauceProbeWindow(benchmark::State& state) {
  test_support::TempFolder folder;
  for (int i = 0; i < 7; ++i) {
    std::string body(40000, '\xdb');
    if (i % 2 == 0) {
      std::string record = "SAUCE00Title " + std::to_string(i);
      record.resize(128, ' ');
      body += '\x1a' + record;
    }
    std::ofstream(folder.path() / ("ART" + std::to_string(i) + ".ANS"), std::ios::binary) << body;
  }
  EmulatedPc pc(configFor(folder.path()));
  platform::DosServices dos(pc);
  const browser::StartValues start{"\\", "*.*", 'C'};
  browser::Catalogue catalogue(dos, start);
  catalogue.scanCatalogue();
  int recognised = 0;
  for (auto _ : state) {
    for (int i = 0; i < 7; ++i) {
      browser::CatalogueEntry& entry = catalogue.slots[static_cast<std::size_t>(i)];
      entry.kind = browser::EntryKind::PlainFile;
      entry.probed = 0;
      browser::probeSauce(dos, entry);
      recognised += entry.kind == browser::EntryKind::SauceFile;
    }
  }
  state.counters["probes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 7, benchmark::Counter::kIsRate);
  benchmark::DoNotOptimize(recognised);
}
BENCHMARK(BM_SauceProbeWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
