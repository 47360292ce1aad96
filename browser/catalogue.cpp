#include "browser/catalogue.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "ansi/settings.h"

namespace browser {

namespace {

// Directories and files together; the drive entries (at most 26) come on
// top, so a full catalogue still leaves slots 251-255 empty.
constexpr uint8_t kNameEntryLimit = 225;
constexpr std::size_t kNameMax = 12;
constexpr uint32_t kMostDrives = 26;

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

// A name record of the extended memory block: the name's length, its 12
// characters, the kind, probed, and a byte to keep records word-sized.
constexpr uint32_t kNameRecordBytes = 16;
constexpr std::size_t kKindByte = 13;
constexpr std::size_t kProbedByte = 14;
using NameRecord = std::array<uint8_t, kNameRecordBytes>;

NameRecord packName(const std::string& name, EntryKind kind, uint8_t probed) {
  NameRecord record{};
  const std::size_t length = std::min(name.size(), kNameMax);
  record[0] = static_cast<uint8_t>(length);
  std::memcpy(record.data() + 1, name.data(), length);
  record[kKindByte] = static_cast<uint8_t>(kind);
  record[kProbedByte] = probed;
  return record;
}

// Byte order on packed names, as nameGreater on strings.
bool recordLess(const NameRecord& a, const NameRecord& b) {
  const std::size_t common = std::min(a[0], b[0]);
  const int order = std::memcmp(a.data() + 1, b.data() + 1, common);
  return order != 0 ? order < 0 : a[0] < b[0];
}

// Name records sorted in memory at a time (16 KiB), and read or written at a
// time while runs are merged.
constexpr uint32_t kRunRecords = 1024;
constexpr uint32_t kMergeBufferRecords = 128;

// Reads one sorted run of name records from the block, a buffer at a time.
class RunReader {
 public:
  RunReader(platform::Pc& pc, uint16_t handle, uint32_t base, uint32_t first, uint32_t end)
      : pc_(pc), handle_(handle), base_(base), next_(first), end_(end) {}
  bool empty() const { return at_ == filled_ && next_ == end_; }
  const NameRecord& front() {
    if (at_ == filled_) refill();
    return buffer_[at_];
  }
  void pop() { ++at_; }

 private:
  void refill() {
    filled_ = std::min(kMergeBufferRecords, end_ - next_);
    pc_.xmsMoveFromBlock(handle_, base_ + next_ * kNameRecordBytes,
                         std::span<uint8_t>(buffer_[0].data(), filled_ * kNameRecordBytes));
    next_ += filled_;
    at_ = 0;
  }
  platform::Pc& pc_;
  uint16_t handle_;
  uint32_t base_, next_, end_;
  uint32_t at_ = 0, filled_ = 0;
  std::array<NameRecord, kMergeBufferRecords> buffer_{};
};

}  // namespace

Catalogue::Catalogue(platform::DosServices& dos, const StartValues& start, uint32_t entryLimit)
    : dos_(dos),
      pc_(dos.pc()),
      start_(start),
      entryLimit_(std::clamp(entryLimit, ansi::kDefaultEntryLimit, ansi::kMaxEntryLimit)) {}

Catalogue::~Catalogue() {
  // Extended memory outlives a DOS program that does not give it back.
  if (handle_ != 0) pc_.xmsFree(handle_);
}

void Catalogue::openGap(uint8_t index) {
  for (std::size_t i = slots.size() - 1; i > index; --i) slots[i] = slots[i - 1];
}

void Catalogue::scanCatalogue() {
  entriesCut_.reset();
  inBlock_ = entryLimit_ > kNameEntryLimit && reserveBlock();
  if (inBlock_) {
    scanIntoExtendedMemory();
  } else {
    scanIntoSlots();
  }
}

std::string Catalogue::startSearch(platform::DosServices::SearchRecord& record) {
  dos_.findFirst("*.*", platform::kAttrDirectory, record);
  // An error nobody answered (a failed change of directory, or this search
  // meeting a drive that is not ready) sends the listing back to where the
  // user started.
  fallbackError = dos_.takeIoError();
  if (fallbackError > 0) {
    dos_.changeDirectory(start_.startDirectory);
    dos_.findFirst(start_.fileMask, platform::kAttrDirectory, record);
    return start_.fileMask;
  }
  return "*.*";
}

uint32_t Catalogue::countRest(platform::DosServices::SearchRecord& record, bool directories, uint32_t& files) {
  const uint16_t pending = dos_.pendingIoError;
  uint32_t found = 0;
  for (; dos_.lastSearchError == 0; dos_.findNext(record)) {
    const bool directory = (record.attribute & platform::kAttrDirectory) != 0;
    if (!directory) ++files;
    if (!directories || (directory && record.name != ".")) ++found;
  }
  dos_.pendingIoError = pending;
  return found;
}

void Catalogue::noteCut(uint32_t found, uint32_t listed) {
  if (found > listed) entriesCut_ = EntriesCut{found, listed};
}

void Catalogue::scanIntoSlots() {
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
  const std::string directoryPattern = startSearch(record);

  // Directories, sorted among themselves. Any search error ends the pass:
  // after one the record holds no new match (18 is the ordinary end).
  // Files seen on the way are counted for the cut's report.
  uint32_t filesSeen = 0;
  while (dos_.lastSearchError == 0 && count < kNameEntryLimit) {
    if ((record.attribute & platform::kAttrDirectory) != 0 && record.name != ".") {
      uint8_t l = 0;
      if (count > 0) {
        while (nameGreater(record.name, slots[l].name) && l < count && slots[l].kind == EntryKind::Directory) ++l;
      }
      insertAt(l, record.name, EntryKind::Directory);
      ++count;
    } else if ((record.attribute & platform::kAttrDirectory) == 0) {
      ++filesSeen;
    }
    dos_.findNext(record);
  }
  const uint32_t directoriesFound = count + countRest(record, true, filesSeen);
  const bool sawEveryFile = directoryPattern == start_.fileMask && dos_.lastSearchError == platform::dos_error::kNoMoreFiles;

  // Files matching the mask, sorted among themselves behind the directories.
  dos_.findFirst(start_.fileMask, platform::kAttrReadOnly, record);
  const uint8_t directoriesListed = count;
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
  if (dos_.lastSearchError == 0) {
    // Cut. A directory search that ran to its end with the same pattern has
    // seen every file this one gives (both attributes leave out the hidden
    // and system files); otherwise the file search runs on to count.
    uint32_t unused = 0;
    const uint32_t filesListed = count - directoriesListed;
    const uint32_t filesFound = sawEveryFile ? filesSeen : filesListed + countRest(record, false, unused);
    noteCut(directoriesFound + filesFound, count);
  } else {
    noteCut(directoriesFound + (count - directoriesListed), count);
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

bool Catalogue::reserveBlock() {
  if (blockTried_) return handle_ != 0;
  blockTried_ = true;
  // Room for every name the limit lets in and the drives; with less
  // extended memory free, half as many at a time, down to what the slots
  // would hold anyway.
  for (uint32_t records = entryLimit_ + kMostDrives; records > kNameEntryLimit + kMostDrives; records /= 2) {
    const uint32_t kilobytes = (records * kRecordBytes + 1023) / 1024;
    uint16_t handle = 0;
    if (pc_.xmsAllocate(kilobytes, handle) == platform::xms_error::kNone) {
      handle_ = handle;
      capacity_ = records;
      return true;
    }
  }
  return false;
}

void Catalogue::scanIntoExtendedMemory() {
  const uint32_t limit = std::min(entryLimit_, capacity_ - kMostDrives);
  uint32_t count = 0;
  // Name records go to the block a buffer at a time, in the order found.
  std::vector<NameRecord> pending;
  pending.reserve(kMergeBufferRecords);
  auto flush = [&] {
    const uint32_t first = count - static_cast<uint32_t>(pending.size());
    pc_.xmsMoveToBlock(std::span<const uint8_t>(pending.front().data(), pending.size() * kNameRecordBytes), handle_,
                       first * kNameRecordBytes);
    pending.clear();
  };
  auto append = [&](const std::string& name, EntryKind kind) {
    pending.push_back(packName(name, kind, 0));
    ++count;
    if (pending.size() == kMergeBufferRecords) flush();
  };

  platform::DosServices::SearchRecord record;
  const std::string directoryPattern = startSearch(record);

  uint32_t filesSeen = 0;
  while (dos_.lastSearchError == 0 && count < limit) {
    const bool directory = (record.attribute & platform::kAttrDirectory) != 0;
    if (directory && record.name != ".") append(record.name, EntryKind::Directory);
    if (!directory) ++filesSeen;
    dos_.findNext(record);
  }
  const uint32_t directoriesListed = count;
  const uint32_t directoriesFound = count + countRest(record, true, filesSeen);
  const bool sawEveryFile = directoryPattern == start_.fileMask && dos_.lastSearchError == platform::dos_error::kNoMoreFiles;

  dos_.findFirst(start_.fileMask, platform::kAttrReadOnly, record);
  while (dos_.lastSearchError == 0 && count < limit) {
    append(record.name, EntryKind::PlainFile);
    dos_.findNext(record);
  }
  const uint32_t filesListed = count - directoriesListed;
  uint32_t filesFound = filesListed;
  if (dos_.lastSearchError == 0) {
    uint32_t unused = 0;
    filesFound = sawEveryFile ? filesSeen : filesListed + countRest(record, false, unused);
  }
  noteCut(directoriesFound + filesFound, count);
  if (!pending.empty()) flush();

  sortNames(0, directoriesListed);
  sortNames(directoriesListed, filesListed);

  const char lastDrive = std::min(start_.lastDrive, 'Z');
  for (char letter = 'A'; letter <= lastDrive; ++letter) append(std::string(1, letter) + ":", EntryKind::Drive);
  if (!pending.empty()) flush();

  entryCount = count;
}

// A merge sort through extended memory: runs of kRunRecords sorted in the
// program's memory, then merged pairwise between the name area and the
// SAUCE area (free scratch until the first probe), a buffer at a time.
void Catalogue::sortNames(uint32_t first, uint32_t count) {
  if (count < 2) return;
  const uint32_t namesBase = 0;
  const uint32_t scratchBase = capacity_ * kNameRecordBytes;
  auto bytesAt = [](std::vector<NameRecord>& records, std::size_t n) {
    return std::span<uint8_t>(records.front().data(), n * kNameRecordBytes);
  };

  std::vector<NameRecord> run(std::min(kRunRecords, count));
  for (uint32_t at = 0; at < count; at += kRunRecords) {
    const uint32_t n = std::min(kRunRecords, count - at);
    const uint32_t offset = namesBase + (first + at) * kNameRecordBytes;
    pc_.xmsMoveFromBlock(handle_, offset, bytesAt(run, n));
    std::sort(run.begin(), run.begin() + n, recordLess);
    pc_.xmsMoveToBlock(bytesAt(run, n), handle_, offset);
  }

  uint32_t from = namesBase, to = scratchBase;
  std::vector<NameRecord> out;
  out.reserve(kMergeBufferRecords);
  for (uint32_t width = kRunRecords; width < count; width *= 2) {
    uint32_t written = first;
    auto flushOut = [&] {
      pc_.xmsMoveToBlock(bytesAt(out, out.size()), handle_, to + written * kNameRecordBytes);
      written += static_cast<uint32_t>(out.size());
      out.clear();
    };
    for (uint32_t low = 0; low < count; low += 2 * width) {
      const uint32_t middle = std::min(low + width, count), high = std::min(low + 2 * width, count);
      RunReader left(pc_, handle_, from, first + low, first + middle);
      RunReader right(pc_, handle_, from, first + middle, first + high);
      while (!left.empty() || !right.empty()) {
        // The left run first on equal names, as a stable sort keeps them.
        const bool takeRight = left.empty() || (!right.empty() && recordLess(right.front(), left.front()));
        RunReader& source = takeRight ? right : left;
        out.push_back(source.front());
        source.pop();
        if (out.size() == kMergeBufferRecords) flushOut();
      }
    }
    if (!out.empty()) flushOut();
    std::swap(from, to);
  }
  if (from != namesBase) {
    for (uint32_t at = 0; at < count; at += kRunRecords) {
      const uint32_t n = std::min(kRunRecords, count - at);
      pc_.xmsMoveFromBlock(handle_, from + (first + at) * kNameRecordBytes, bytesAt(run, n));
      pc_.xmsMoveToBlock(bytesAt(run, n), handle_, namesBase + (first + at) * kNameRecordBytes);
    }
  }
}

CatalogueEntry Catalogue::entryAt(uint32_t index) const {
  if (!inBlock_) return slots[index];
  NameRecord record{};
  pc_.xmsMoveFromBlock(handle_, index * kNameRecordBytes, record);
  CatalogueEntry entry;
  entry.name.assign(reinterpret_cast<const char*>(record.data() + 1), std::min<std::size_t>(record[0], kNameMax));
  entry.kind = static_cast<EntryKind>(record[kKindByte]);
  entry.probed = record[kProbedByte];
  // The SAUCE area holds a record only once the probe wrote one.
  if (entry.probed != 0) pc_.xmsMoveFromBlock(handle_, capacity_ * kNameRecordBytes + index * 128, entry.sauce);
  return entry;
}

void Catalogue::storeEntry(uint32_t index, const CatalogueEntry& entry) {
  if (!inBlock_) {
    slots[index] = entry;
    return;
  }
  const NameRecord record = packName(entry.name, entry.kind, entry.probed);
  pc_.xmsMoveToBlock(record, handle_, index * kNameRecordBytes);
  if (entry.probed != 0) pc_.xmsMoveToBlock(entry.sauce, handle_, capacity_ * kNameRecordBytes + index * 128);
}

}  // namespace browser
