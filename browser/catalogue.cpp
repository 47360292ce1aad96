#include "browser/catalogue.h"

#include <algorithm>
#include <cstddef>

namespace browser {

namespace {

// Directories and files together; the drive entries (at most 26) come on
// top, so a full catalogue still leaves slots 251-255 empty.
constexpr uint8_t kNameEntryLimit = 225;
constexpr std::size_t kNameMax = 12;

// Byte order: unsigned character codes over the common length, then the
// shorter name first.
bool nameGreater(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<uint8_t>(a[i]);
    const auto y = static_cast<uint8_t>(b[i]);
    if (x != y) return x > y;
  }
  return a.size() > b.size();
}

}  // namespace

Catalogue::Catalogue(platform::DosServices& dos, const StartValues& start) : dos_(dos), start_(start) {}

void Catalogue::openGap(uint8_t index) {
  for (std::size_t i = slots.size() - 1; i > index; --i) slots[i] = slots[i - 1];
}

void Catalogue::scanCatalogue() {
  for (CatalogueEntry& slot : slots) slot.kind = EntryKind::Empty;
  uint8_t count = 0;

  // Writes a fresh entry into slot `at` after opening a gap there.
  auto insertAt = [&](uint8_t at, const std::string& name, EntryKind kind) {
    if (count > 0) openGap(at);
    CatalogueEntry& slot = slots[at];
    slot.name = name.substr(0, kNameMax);
    slot.kind = kind;
    slot.probed = 0;
  };

  platform::DosServices::SearchRecord record;
  dos_.findFirst("*.*", platform::kAttrDirectory, record);
  // An error nobody answered (a failed change of directory, or this search
  // meeting a drive that is not ready) sends the listing back to where the
  // user started.
  fallbackError = dos_.takeIoError();
  if (fallbackError > 0) {
    dos_.changeDirectory(start_.startDirectory);
    dos_.findFirst(start_.fileMask, platform::kAttrDirectory, record);
  }

  // Directories, sorted among themselves. Any search error ends the pass:
  // after one the record holds no new match (18 is the ordinary end).
  while (dos_.lastSearchError == 0 && count < kNameEntryLimit) {
    if ((record.attribute & platform::kAttrDirectory) != 0 && record.name != ".") {
      uint8_t l = 0;
      if (count > 0) {
        while (nameGreater(record.name, slots[l].name) && l < count && slots[l].kind == EntryKind::Directory) ++l;
      }
      insertAt(l, record.name, EntryKind::Directory);
      ++count;
    }
    dos_.findNext(record);
  }

  // Files matching the mask, sorted among themselves behind the directories.
  dos_.findFirst(start_.fileMask, platform::kAttrReadOnly, record);
  while (dos_.lastSearchError == 0 && count < kNameEntryLimit) {
    uint8_t l = 0;
    if (count > 0) {
      while (slots[l].kind == EntryKind::Directory) ++l;
      while (nameGreater(record.name, slots[l].name) && l < count) ++l;
    }
    insertAt(l, record.name, EntryKind::PlainFile);
    ++count;
    dos_.findNext(record);
  }

  // Every drive letter up to the last one, present or not.
  const char lastDrive = std::min(start_.lastDrive, 'Z');
  for (char letter = 'A'; letter <= lastDrive; ++letter) {
    CatalogueEntry& slot = slots[count];
    slot.name = std::string(1, letter) + ":";
    slot.kind = EntryKind::Drive;
    slot.probed = 0;
    ++count;
  }

  entryCount = count;
}

}  // namespace browser
