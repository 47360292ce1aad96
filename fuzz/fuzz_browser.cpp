// The browser under arbitrary key sequences: the highlight arithmetic on its
// own over any catalogue size, and the whole browser over a small folder
// tree with directories to enter, SAUCE files to probe and drives that
// cannot be read. Properties: after every alignment the highlight lies in
// the window and the window in the catalogue; the browser leaves the
// backdrop outside its list window alone; what it returns is "*" or the name
// of a file in the catalogue; a run ends once the keys are used up.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "browser/backdrop.h"
#include "browser/browser.h"
#include "browser/catalogue.h"
#include "fuzz/fuzz_pc.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<uint16_t, 16> kKeys = {
    0x4800, 0x5000, 0x4900, 0x5100, 0x4700, 0x4F00,  // Up Down PgUp PgDn Home End
    0x1C0D, 0x1C0D, 0x4B00, 0x4D00, 0x3920, 0x1E61,  // Enter Enter Left Right Space a
    0x5300, 0x011B, 0x0F09, 0x0000,                  // Del Esc Tab Ctrl-Break
};

void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string sauceFile(const std::string& title, char filler) {
  std::string record(128, filler);
  record.replace(0, 7, "SAUCE00");
  record.replace(7, title.size(), title);
  return "\x1b[1;31mart\r\n\x1a" + record;
}

// Made once per process and left for the system's temporary-folder cleanup.
const fs::path& tree() {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "tma-fuzz-browser-XXXXXX").string();
    const fs::path made = ::mkdtemp(pattern.data());
    for (int i = 0; i < 12; ++i) writeFile(made / ("ART" + std::to_string(i) + ".ANS"), "plain\r\n");
    writeFile(made / "TITLED.ANS", sauceFile("Title\x07\x08\x0A\x0D with controls", '\x0D'));
    writeFile(made / "SHORT.ANS", "SAUCE00");
    fs::create_directories(made / "SUB" / "DEEPER");
    for (int i = 0; i < 40; ++i) writeFile(made / "SUB" / ("F" + std::to_string(i) + ".ANS"), "x");
    writeFile(made / "SUB" / "DEEPER" / "LAST.ANS", sauceFile("Deep", ' '));
    fs::create_directories(made / "EMPTY");
    fs::create_directories(made / "D");
    writeFile(made / "D" / "ON_D.ANS", "d");
    return made;
  }();
  return root;
}

platform::emulated::EmulatedPc& machine() {
  static platform::emulated::EmulatedPc pc = [] {
    platform::emulated::EmulatedPcConfig config;
    config.dos.drives = {{'C', tree()}, {'D', tree() / "D"}};
    config.dos.startDirectory = tree();
    config.dos.archivesAsDirectories = false;
    return platform::emulated::EmulatedPc(config);
  }();
  return pc;
}

void checkWindow(const browser::WindowIndices& at, uint32_t entryCount) {
  if (entryCount == 0) return;
  const int last = static_cast<int>(entryCount) - 1;
  FUZZ_CHECK(at.topIndex >= 0 && at.topIndex <= at.cursorIndex && at.cursorIndex <= at.bottomIndex &&
                 at.bottomIndex <= last && at.bottomIndex == std::min(at.topIndex + 6, last),
             "top %d cursor %d bottom %d of %u entries", at.topIndex, at.cursorIndex, at.bottomIndex, entryCount);
}

// Checks the browser's state each time it waits for a key, that is after
// every drawing of the window.
class BrowserPc : public fuzz::KeyQueuePc {
 public:
  using KeyQueuePc::KeyQueuePc;
  const browser::Browser* watched = nullptr;
  const browser::Catalogue* catalogue = nullptr;

  uint16_t biosReadKey() override {
    if (watched != nullptr) {
      checkWindow({watched->cursorIndex, watched->topIndex, watched->bottomIndex}, catalogue->entryCount);
      const auto memory = textMemory();
      for (std::size_t row = 0; row < 25; ++row) {
        for (std::size_t column = 0; column < 80; ++column) {
          if (row >= 15 && row < 22 && column >= 3 && column < 77) continue;
          const std::size_t at = row * 160 + column * 2;
          FUZZ_CHECK(memory[at] == browser::backdropScreen[at] && memory[at + 1] == browser::backdropScreen[at + 1],
                     "the backdrop changed at row %zu column %zu", row + 1, column + 1);
        }
      }
    }
    return KeyQueuePc::biosReadKey();
  }
};

void highlightOnly(FuzzedDataProvider& input) {
  const uint8_t entryCount = input.ConsumeIntegralInRange<uint8_t>(1, 255);
  browser::WindowIndices at;
  while (input.remaining_bytes() > 0) {
    at = browser::alignWindow(at, entryCount);
    checkWindow(at, entryCount);
    const uint8_t scanCode = input.ConsumeBool()
                                 ? static_cast<uint8_t>(kKeys[input.ConsumeIntegral<uint8_t>() % kKeys.size()] >> 8)
                                 : input.ConsumeIntegral<uint8_t>();
    const int32_t bottom = at.bottomIndex;
    at = browser::moveHighlight(at, scanCode, entryCount);
    at.bottomIndex = bottom;  // the browser keeps the one of the last drawing
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    highlightOnly(input);
    return 0;
  }

  BrowserPc pc(machine());
  while (input.remaining_bytes() > 0 && pc.keys.size() < 400) {
    const uint8_t pick = input.ConsumeIntegral<uint8_t>();
    // Ctrl-Break and Esc are rare, so that runs go deep.
    uint16_t key = kKeys[pick % kKeys.size()];
    if ((key == 0 || key == 0x011B) && (pick & 0x70) != 0) key = 0x5000;
    pc.keys.push_back({0, key});
  }

  platform::Console console(pc);
  console.initialise();
  platform::DosServices dos(pc);
  dos.changeDirectory("C:\\");
  browser::StartValues start{"C:\\", "*.*", 'E'};
  browser::Catalogue catalogue(dos, start);
  catalogue.scanCatalogue();
  platform::QuietHost host;
  browser::Browser browser(pc, host, console, dos, catalogue, start);
  pc.watched = &browser;
  pc.catalogue = &catalogue;

  bool broke = false;
  try {
    for (int call = 0; call < 1000; ++call) {
      browser.runBrowser();
      if (browser.selectedName != "*") {
        const auto& entry = catalogue.slots[static_cast<std::size_t>(browser.cursorIndex)];
        FUZZ_CHECK(entry.name == browser.selectedName &&
                       (entry.kind == browser::EntryKind::PlainFile || entry.kind == browser::EntryKind::SauceFile),
                   "picked \"%s\"", browser.selectedName.c_str());
      } else if (pc.keys.empty()) {
        break;
      }
    }
  } catch (const platform::ProgramExit& exit) {
    FUZZ_CHECK(exit.code == 255, "exit code %u from the browser", exit.code);
    broke = true;
  }
  if (!broke) FUZZ_CHECK(pc.keys.empty(), "%zu keys left after 1000 browser calls", pc.keys.size());
  return 0;
}
