// The catalogue: the names the browser lists, kept in 256 slots. Slots
// 0..entryCount-1 hold the current directory's subdirectories and matching
// files in byte order, then the drive entries.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/dos.h"

namespace browser {

enum class EntryKind : uint8_t { Drive = 0, Directory = 1, SauceFile = 2, PlainFile = 3, Empty = 4 };

struct CatalogueEntry {
  std::string name;  // at most 12 characters
  EntryKind kind = EntryKind::Empty;
  uint8_t probed = 0;                // 1 once the file's SAUCE record was looked for
  std::array<uint8_t, 128> sauce{};  // the record when kind is SauceFile
};

struct StartValues {
  std::string startDirectory;
  std::string fileMask;
  char lastDrive = 0;
};

class Catalogue {
 public:
  Catalogue(platform::DosServices& dos, const StartValues& start);

  std::array<CatalogueEntry, 256> slots;
  uint8_t entryCount = 0;
  // The error that sent the last scan back to the start directory; 0 when
  // it listed the directory it was asked for.
  uint16_t fallbackError = 0;

  // Fills the slots from the current directory, falling back once to the
  // start directory when the search leaves an I/O error pending.
  void scanCatalogue();
  // Moves slots index..entryCount-1 one place up and empties slot index.
  void openGap(uint8_t index);

 private:
  platform::DosServices& dos_;
  const StartValues& start_;
};

}  // namespace browser
