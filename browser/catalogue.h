// The catalogue: the names the browser lists. Entries 0..entryCount-1 hold
// the current directory's subdirectories and matching files in byte order,
// then the drive entries.
//
// With the plain cap of 225 directories and files the entries are kept in
// 256 slots of the program's own memory, as they always were. A higher
// limit (up to 65,535) keeps them in an extended memory block instead: at
// 143 bytes an entry even the names alone of a big folder would not fit in
// the 640 KiB a DOS program has. The block holds 144-byte records in two
// areas, 16 bytes of name, kind and probed per entry and then 128 bytes of
// SAUCE per entry; a scan sorts the name records in runs in memory and
// merges the runs through the SAUCE area, which holds nothing yet.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/dos.h"
#include "platform/host.h"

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

// A folder with more directories and files than the catalogue lists.
using EntriesCut = platform::hint::EntriesCut;

class Catalogue {
 public:
  // `entryLimit`: directories and files listed of one folder, 225 to 65,535
  // (clamped into that range).
  Catalogue(platform::DosServices& dos, const StartValues& start, uint32_t entryLimit = 225);
  ~Catalogue();
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  // The entries while they are kept in the program's memory (the limit of
  // 225, or no extended memory to be had); read and write entries through
  // entryAt and storeEntry to serve both places.
  std::array<CatalogueEntry, 256> slots;
  uint32_t entryCount = 0;
  // The error that sent the last scan back to the start directory; 0 when
  // it listed the directory it was asked for.
  uint16_t fallbackError = 0;

  // Fills the slots from the current directory, falling back once to the
  // start directory when the search leaves an I/O error pending.
  void scanCatalogue();
  // Moves slots index..entryCount-1 one place up and empties slot index.
  void openGap(uint8_t index);

  // Entry `index` (below entryCount), and the way back for an entry the
  // probe changed.
  CatalogueEntry entryAt(uint32_t index) const;
  void storeEntry(uint32_t index, const CatalogueEntry& entry);

  // Whether the last scan left directories or files out; given once, so a
  // listing is reported once however often the browser shows it.
  std::optional<EntriesCut> takeEntriesCut() { return std::exchange(entriesCut_, std::nullopt); }

  // The extended memory block's size in bytes, 0 while the entries live in
  // the slots.
  uint32_t blockBytes() const { return handle_ != 0 ? capacity_ * kRecordBytes : 0; }

  static constexpr uint32_t kRecordBytes = 144;

 private:
  // The first find of a scan, with the fall-back to the start directory;
  // the pattern that the directory search used.
  std::string startSearch(platform::DosServices::SearchRecord& record);
  void scanIntoSlots();
  void scanIntoExtendedMemory();
  // Runs the search on to its end, counting what it finds: directories
  // (but ".") when `directories`, else everything; files not directories
  // into `files`. Leaves `pendingIoError` as it was, so counting past the
  // cap changes nothing the program sees.
  uint32_t countRest(platform::DosServices::SearchRecord& record, bool directories, uint32_t& files);
  // Notes a cut when the scan found more names than it kept.
  void noteCut(uint32_t found, uint32_t listed);
  // A block for the limit's entries and the drives, smaller when extended
  // memory is short; false without one.
  bool reserveBlock();
  void sortNames(uint32_t first, uint32_t count);

  platform::DosServices& dos_;
  platform::Pc& pc_;
  const StartValues& start_;
  uint32_t entryLimit_;
  std::optional<EntriesCut> entriesCut_;
  uint16_t handle_ = 0;    // the extended memory block, 0 for none
  uint32_t capacity_ = 0;  // records the block holds
  bool blockTried_ = false;
  bool inBlock_ = false;   // the last scan's entries are in the block
};

}  // namespace browser
