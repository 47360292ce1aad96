/*
 * Filters a folder listing by pattern and attribute, then hands out the matches one call at a
 * time. findFirst puts the first match in the caller's record and, when more remain, stores the
 * search under a fresh id. findNext finds it again from the id and index in that record, so the
 * caller must pass back the same reserved bytes. One use clock stamps both calls and decides which
 * search goes when the table is full.
 */
#include "platform/emulated/dos/dos_searches.h"

#include <algorithm>

#include "platform/emulated/dos/dos_names.h"

namespace platform::emulated::dos_fs {

using namespace dos_names;

namespace {

void putMatch(const Entry& e, DosSearchRecord& record) {
  record.attribute = e.attribute;
  dosTimeAndDate(e.modified, record.time, record.date);
  record.size = e.size;
  // Cleared first, so a short name keeps no tail of a longer one from the previous match.
  record.name.fill('\0');
  std::copy_n(e.dosName.begin(), std::min<std::size_t>(e.dosName.size(), 12), record.name.begin());
}

void putUint32(std::array<uint8_t, 21>& bytes, std::size_t at, uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t getUint32(const std::array<uint8_t, 21>& bytes, std::size_t at) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= uint32_t{bytes[at + i]} << (8 * i);
  return value;
}

}  // namespace

void SearchTable::remember(uint32_t id, Search search) {
  if (searches_.size() >= kSearchTableSize) {
    auto oldest = std::min_element(searches_.begin(), searches_.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
    searches_.erase(oldest);
  }
  search.lastUse = ++useClock_;
  searches_[id] = std::move(search);
}

uint16_t SearchTable::findFirst(const std::shared_ptr<const Listing>& listing, int drive, bool atRoot,
                                std::string_view pattern, uint16_t attributes, DosSearchRecord& record) {
  const FcbName fcb = toFcb(pattern);
  const auto searchAttribute = static_cast<uint8_t>(attributes);
  Search search;
  search.listing = listing;
  const bool labelOnly = searchAttribute == kAttrVolume;
  if (!pattern.empty() && !labelOnly) {
    constexpr uint8_t kSelective = kAttrHidden | kAttrSystem | kAttrDirectory;
    // Only hidden, system and directory entries need asking for. A search with 10h (directory)
    // leaves 06h excluded, so plain files still match while hidden and system entries do not.
    const uint8_t excluded = kSelective & static_cast<uint8_t>(~searchAttribute);
    const auto wanted = [&](const Entry& e) { return (e.attribute & excluded) == 0 && fcbMatches(fcb, e.fcb); };
    if (!atRoot && (searchAttribute & kAttrDirectory) != 0) {
      for (const char* dots : {".", ".."}) {
        Facts f;
        f.kind = Kind::Directory;
        f.modified = listing->modified;
        Entry e = makeEntry(dots, dots, f);
        e.attribute = kAttrDirectory;  // not a dot-file
        if (wanted(e)) search.dots.push_back(std::move(e));
      }
    }
    // Indices are enough, because the search shares ownership of the listing, which is const.
    for (uint32_t i = 0; i < listing->entries.size(); ++i) {
      if (wanted(listing->entries[i])) search.matches.push_back(i);
    }
  }
  if (search.size() == 0) return dos_error::kNoMoreFiles;

  // With a single match the id stays 0, which findNext takes as no search left.
  record.reserved.fill(0);
  record.reserved[0] = static_cast<uint8_t>(drive + 1);
  std::copy(fcb.begin(), fcb.end(), record.reserved.begin() + 1);
  record.reserved[12] = searchAttribute;
  putMatch(search.at(0), record);
  if (search.size() > 1) {
    const uint32_t id = nextSearchId_++;
    // After the counter wraps, 0 is skipped because it means no search.
    if (nextSearchId_ == 0) nextSearchId_ = 1;
    putUint32(record.reserved, kReservedSearchId, id);
    putUint32(record.reserved, kReservedNextIndex, 1);
    remember(id, std::move(search));
  }
  return 0;
}

uint16_t SearchTable::findNext(DosSearchRecord& record) {
  const uint32_t id = getUint32(record.reserved, kReservedSearchId);
  const uint32_t index = getUint32(record.reserved, kReservedNextIndex);
  auto it = searches_.find(id);
  if (id == 0 || it == searches_.end()) return dos_error::kNoMoreFiles;
  Search& search = it->second;
  // The index comes from the caller's record, so it is checked before at() uses it.
  if (index >= search.size()) {
    searches_.erase(it);
    return dos_error::kNoMoreFiles;
  }
  putMatch(search.at(index), record);
  putUint32(record.reserved, kReservedNextIndex, index + 1);
  search.lastUse = ++useClock_;
  // With three matches, the second findNext gives index 2, writes 3 and drops the search here.
  // This comes last because it ends the life of the search reference.
  if (index + 1 >= search.size()) searches_.erase(it);
  return 0;
}

}  // namespace platform::emulated::dos_fs
