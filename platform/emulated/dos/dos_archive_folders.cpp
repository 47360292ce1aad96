/*
 * Turns archive members into DOS directory listings and into the bytes behind an opened file. A
 * request enters through ArchiveFolders, whose own cache is tried first; behind it SharedArchives
 * reads an archive once for the whole process and hands out a ListedArchive that its callers
 * share. Folder listings are then laid out from that object on demand, either with shared names or
 * with a table private to one ArchiveFolders. Opening a member goes back through the same lookup
 * and, where the listing kept too little, through a pool of cursors. A file's stamp decides at
 * both levels whether what was kept still holds.
 */
#include "platform/emulated/dos/dos_archive_folders.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/pc.h"

namespace platform::emulated::dos_fs {

namespace fs = std::filesystem;

namespace {

// The bounds that decide what a listing holds, as part of its key.
std::string boundsKey(const archive::Bounds& b) {
  std::string key;
  for (const uint64_t n : {b.memberBytes, uint64_t{b.members}, uint64_t{b.nameBytes}, b.decodedBytes, b.headerBytes,
                           b.probeBytes, b.cachedBytes}) {
    // The zero byte keeps neighbouring numbers apart: 1 then 23 and 12 then 3 would otherwise give
    // the same key. It also ends the path that the caller puts in front.
    key += '\0';
    key += std::to_string(n);
  }
  return key;
}

}  // namespace

std::vector<Candidate> ListedArchive::candidatesOf(const std::vector<archive::Child>& children) const {
  const int64_t archiveTime = stamp.modified.tv_sec;
  std::vector<Candidate> candidates;
  candidates.reserve(children.size());
  for (const archive::Child& child : children) {
    Facts f;
    f.kind = child.directory ? Kind::Directory : Kind::File;
    f.readOnly = true;
    f.member = child.member;
    f.modified = archiveTime;
    // A folder that only appears in members' paths has no member behind it, so it keeps the
    // archive's own time. So does a member whose header gives no time after 1970 began.
    if (child.member != kNoMember) {
      const archive::Member& m = members[child.member];
      if (!child.directory) f.size = m.size;
      if (m.modified > 0) f.modified = m.modified;
    }
    candidates.push_back({child.name, f});
  }
  return candidates;
}

ListedArchive::LaidOut ListedArchive::layOut(const std::string& inner) const {
  // Held for the whole layout, so threads asking for one folder get the same name table.
  // ArchiveFolders::listing compares those tables by pointer and relies on this.
  std::lock_guard lock(mutex_);
  if (auto it = laidOut_.find(inner); it != laidOut_.end()) return it->second;
  const auto folder = folders.find(inner);
  if (folder == folders.end()) return {};
  std::vector<Candidate> candidates = candidatesOf(folder->second);
  auto names = std::make_shared<NameTable>();
  LaidOut made{buildListing(*names, candidates, stamp.modified.tv_sec), std::move(names)};
  laidOut_.emplace(inner, made);
  return made;
}

// Not kept in laidOut_, since the result depends on the names already in the caller's table, which
// this call may add to.
std::shared_ptr<const Listing> ListedArchive::layOut(const std::string& inner, NameTable& table) const {
  const auto folder = folders.find(inner);
  if (folder == folders.end()) return nullptr;
  std::vector<Candidate> candidates = candidatesOf(folder->second);
  return buildListing(table, candidates, stamp.modified.tv_sec);
}

archive::MemberError ListedArchive::readMember(const archive::Member& member, std::vector<uint8_t>& data,
                                               const archive::Bounds& bounds) const {
  Cursor* chosen = nullptr;
  {
    std::lock_guard lock(cursorMutex_);
    std::size_t nearest = 0;
    Cursor* idle = nullptr;
    for (const auto& c : cursors_) {
      // The busy flag reserves a cursor for one thread. It changes only under cursorMutex_, while
      // the slow read runs outside the lock so that other threads can use other cursors meanwhile.
      if (c->busy) continue;
      idle = c.get();
      std::size_t ahead = 0;
      // Of the free cursors that need not start again, the one with the fewest headers to pass
      // wins: with 12 and 5 headers between, the second is taken.
      if (c->cursor.reaches(member.header, ahead) && (chosen == nullptr || ahead < nearest)) {
        chosen = c.get();
        nearest = ahead;
      }
    }
    // A new cursor is preferred to rewinding an idle one, which would lose a position that another
    // run of reads may continue from. The pointer stays good when the vector grows, because the
    // vector holds the cursors by unique_ptr.
    if (chosen == nullptr && cursors_.size() < kCursors) {
      chosen = cursors_.emplace_back(std::make_unique<Cursor>(file)).get();
    }
    if (chosen == nullptr) chosen = idle;
    if (chosen != nullptr) chosen->busy = true;
  }
  if (chosen == nullptr) return archive::readMember(archive::Source::fromFile(file), member, data, bounds);
  const archive::MemberError error = chosen->cursor.read(member, data, bounds);
  std::lock_guard lock(cursorMutex_);
  chosen->busy = false;
  return error;
}

SharedArchives& SharedArchives::process() {
  static SharedArchives archives;
  return archives;
}

std::size_t SharedArchives::readings() const {
  std::lock_guard lock(mutex_);
  return readings_;
}

std::shared_ptr<const ListedArchive> SharedArchives::listed(const fs::path& file, const archive::Bounds& bounds) {
  // Taken before the stat and the reading, so that the trust decided below rests on a time no
  // later than either.
  const struct timespec readAt = coarseNow();
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  const Stamp stamp = Stamp::of(st);
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard lock(mutex_);
    const std::string key = file.string() + boundsKey(bounds);
    if (auto found = slots_.find(key); found != slots_.end()) {
      slot = found->second;
    } else {
      while (slots_.size() >= kCachedArchives) {
        auto oldest = std::min_element(slots_.begin(), slots_.end(), [](const auto& a, const auto& b) {
          return a.second->lastUse < b.second->lastUse;
        });
        // Erasing drops only the map's reference; a thread still reading through this slot holds
        // its own.
        slots_.erase(oldest);
      }
      slot = slots_.emplace(key, std::make_shared<Slot>()).first->second;
    }
    slot->lastUse = ++useClock_;
  }
  // One reading at a time for each archive: a thread that asks while
  // another reads it waits for that listing.
  std::lock_guard reading(slot->reading);
  // Checked only once the slot's lock is held, so a thread that waited finds the listing just
  // made. An untrusted one is read again even when the stamps agree.
  if (slot->archive && slot->archive->trusted && slot->archive->stamp == stamp) return slot->archive;
  {
    std::lock_guard lock(mutex_);
    ++readings_;
  }
  auto made = std::make_shared<ListedArchive>();
  made->file = file;
  made->stamp = stamp;
  made->trusted = settledBefore(stamp, readAt);
  // On a refusal the object stays unreadable but is still kept in the slot, so a trusted one
  // spares the unchanged file another attempt.
  if (std::optional<archive::Listing> listing =
          archive::readListing(archive::Source::fromFile(file), bounds, &made->refusal)) {
    made->readable = true;
    made->cut = listing->cut;
    made->unnamed = listing->unnamed;
    made->members = std::move(listing->members);
    made->folders = archive::buildFolders(made->members);
  }
  // A listing that was stopped serves the file system that asked (which
  // keeps it like any other) and no other.
  if (made->cut != archive::Cut::Stopped && made->refusal != archive::Refusal::Stopped) slot->archive = made;
  return made;
}

bool ArchiveFolders::readable(const fs::path& file) {
  const std::shared_ptr<OpenArchive> opened = archiveAt(file);
  return opened && opened->listed->readable;
}

std::shared_ptr<ArchiveFolders::OpenArchive> ArchiveFolders::archiveAt(const fs::path& file) {
  const std::string key = file.string();
  if (auto it = archives_.find(key); it != archives_.end()) {
    struct stat st {};
    const std::shared_ptr<const ListedArchive>& kept = it->second->listed;
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && kept->trusted && kept->stamp == Stamp::of(st)) {
      it->second->lastUse = ++useClock_;
      return it->second;
    }
    // The folder listings go with the entry, but tables_ and sharedNames_ stay, which is how DOS
    // names outlive a change of the archive.
    archives_.erase(it);
  }
  std::shared_ptr<const ListedArchive> listed = SharedArchives::process().listed(file, bounds_);
  if (!listed) return nullptr;
  // A reading new to this file system: what it left out is told.
  if (notice_ && listed->readable) {
    if (listed->cut != archive::Cut::None) {
      notice_(file.string() + ": listing stopped (" + std::string(archive::describe(listed->cut)) + "); " +
              std::to_string(listed->members.size()) + " members shown");
    }
    if (listed->unnamed > 0) notice_(file.string() + ": " + archive::describeUnnamed(listed->unnamed));
  } else if (notice_ && listed->refusal == archive::Refusal::HeaderTooLarge) {
    notice_(file.string() + ": not opened, its header declares more than can be listed");
  }
  auto opened = std::make_shared<OpenArchive>();
  opened->listed = std::move(listed);
  opened->lastUse = ++useClock_;
  while (archives_.size() >= kCachedArchives) {
    auto oldest = std::min_element(archives_.begin(), archives_.end(),
                                   [](const auto& a, const auto& b) { return a.second->lastUse < b.second->lastUse; });
    archives_.erase(oldest);
  }
  archives_.emplace(key, opened);
  return opened;
}

std::shared_ptr<const Listing> ArchiveFolders::listing(const fs::path& file, const std::string& inner) {
  const std::shared_ptr<OpenArchive> opened = archiveAt(file);
  if (!opened || !opened->listed->readable) return nullptr;
  if (auto it = opened->listings.find(inner); it != opened->listings.end()) return it->second;
  std::string tableKey = file.string();
  tableKey += '\0';
  tableKey += inner;
  auto own = tables_.find(tableKey);
  if (own == tables_.end()) {
    // Names given afresh are the same whichever file system gives them:
    // the shared listing's serve while the archive is the one that gave
    // them here.
    const ListedArchive::LaidOut shared = opened->listed->layOut(inner);
    if (!shared.listing) return nullptr;
    auto given = sharedNames_.find(tableKey);
    if (given == sharedNames_.end() || given->second == shared.names) {
      if (given == sharedNames_.end()) sharedNames_.emplace(tableKey, shared.names);
      opened->listings.emplace(inner, shared.listing);
      return shared.listing;
    }
    // The archive has changed since: its names go on from those given here.
    own = tables_.emplace(tableKey, *given->second).first;
    sharedNames_.erase(given);
  }
  std::shared_ptr<const Listing> listing = opened->listed->layOut(inner, own->second);
  if (!listing) return nullptr;
  opened->listings.emplace(inner, listing);
  return listing;
}

uint16_t ArchiveFolders::readWhole(const ListedArchive& listed, const archive::Member& member,
                                   std::shared_ptr<const std::vector<uint8_t>>& data) const {
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  switch (listed.readMember(member, *bytes, bounds_)) {
    case archive::MemberError::None: data = std::move(bytes); return 0;
    case archive::MemberError::NotFound: return dos_error::kFileNotFound;
    case archive::MemberError::TooLarge: return kInsufficientMemory;
    case archive::MemberError::Encrypted: return dos_error::kAccessDenied;
    case archive::MemberError::Stopped: return kReadFault;
    case archive::MemberError::Damaged: break;
  }
  return kInvalidData;
}

uint16_t ArchiveFolders::openMember(const fs::path& file, const Entry& entry, MemberBytes& bytes) {
  const std::shared_ptr<OpenArchive> opened = archiveAt(file);
  // The index test also turns away kNoMember, the largest value there is.
  if (!opened || !opened->listed->readable || entry.member >= opened->listed->members.size()) {
    return dos_error::kFileNotFound;
  }
  const archive::Member& member = opened->listed->members[entry.member];
  if (member.encrypted) return dos_error::kAccessDenied;
  if (member.size > bounds_.memberBytes) return kInsufficientMemory;
  // The first test keeps the subtraction from wrapping below zero, and no sum is formed that could
  // overflow. With a bound of 256, 200 in front leaves 56, so a member of 60 is refused.
  if (member.before > bounds_.decodedBytes || member.size > bounds_.decodedBytes - member.before) {
    return kInsufficientMemory;
  }
  if (member.bytes) {
    bytes.whole = member.bytes;
    return 0;
  }
  if (member.measured) {
    // Read when a read needs more than the last bytes; the member is
    // checked to be the one the listing measured.
    bytes.size = member.size;
    bytes.tail = member.tail;
    // The closure holds the listing and a copy of the member, so both outlast eviction from the
    // caches. It also uses this object's bounds, so the ArchiveFolders must outlive it.
    bytes.load = [this, listed = opened->listed, member = member](std::shared_ptr<const std::vector<uint8_t>>& data) {
      if (const uint16_t error = readWhole(*listed, member, data); error != 0) return error;
      return data->size() == member.size ? uint16_t{0} : kReadFault;
    };
    return 0;
  }
  return readWhole(*opened->listed, member, bytes.whole);
}

}  // namespace platform::emulated::dos_fs
