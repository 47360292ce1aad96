// The emulated DOS's directory searches (find-first, find-next) over a
// folder's listing.
//
// A search keeps its matches as a snapshot of the listing it was made from,
// so that a folder that changes between find-first and the last find-next
// still gives each of its entries once. The search state lives in the
// record's reserved bytes, laid out as DOS lays out its own: the drive
// (1 = A), the pattern in FCB form, the search attribute; then the number of
// our snapshot and the next match in it. At most kSearchTableSize searches
// are kept, the least recently used going first; a search that has given
// its last match is dropped.
//
// A find-first that matches nothing gives 18 (no more files). A
// volume-label search finds nothing: these drives have no labels.
//
// Internal to the DOS layer (dos_filesystem.h is its public face).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/emulated/dos/dos_listing.h"
#include "platform/pc.h"

namespace platform::emulated::dos_fs {

class SearchTable {
 public:
  // Searches `listing` (of a folder on `drive`, 0 = A; `atRoot` when it is
  // the drive's root, which has no "." and "..") for `pattern`.
  uint16_t findFirst(const std::shared_ptr<const Listing>& listing, int drive, bool atRoot, std::string_view pattern,
                     uint16_t attributes, DosSearchRecord& record);
  uint16_t findNext(DosSearchRecord& record);

 private:
  static constexpr std::size_t kSearchTableSize = 32;
  static constexpr std::size_t kReservedSearchId = 13;
  static constexpr std::size_t kReservedNextIndex = 17;

  // A search's matches: "." and "..", then entries of a listing.
  struct Search {
    std::shared_ptr<const Listing> listing;
    std::vector<Entry> dots;
    std::vector<uint32_t> matches;
    uint64_t lastUse = 0;

    std::size_t size() const { return dots.size() + matches.size(); }
    const Entry& at(std::size_t i) const {
      return i < dots.size() ? dots[i] : listing->entries[matches[i - dots.size()]];
    }
  };

  void remember(uint32_t id, Search search);

  std::map<uint32_t, Search> searches_;
  uint32_t nextSearchId_ = 1;
  uint64_t useClock_ = 0;
};

}  // namespace platform::emulated::dos_fs
