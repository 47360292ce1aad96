/*
 * Presents an archive's folders as DOS listings and its members as byte buffers. The public calls
 * all go through archiveAt, which stats the host file each time and reuses the cached reading or
 * makes a new one. listing lays out one folder from that reading and keeps the result inside it,
 * so a changed archive starts with no old listings. The DOS names in tables_ are kept apart and
 * outlive the reading. openMember relies on the member index that listing put into the entry.
 */
#include "platform/emulated/dos_archive_folders.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/pc.h"

namespace platform::emulated::dos_fs {

namespace fs = std::filesystem;

bool ArchiveFolders::readable(const fs::path& file) {
  const std::shared_ptr<OpenArchive> opened = archiveAt(file);
  return opened && opened->readable;
}

std::shared_ptr<ArchiveFolders::OpenArchive> ArchiveFolders::archiveAt(const fs::path& file) {
  // Taken before the stat: if the clock were read later, a file stamped in tick 100 and changed
  // again in that tick could be read at 101 and wrongly count as settled.
  const struct timespec readAt = coarseNow();
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  const std::string key = file.string();
  const Stamp stamp = Stamp::of(st);
  if (auto it = archives_.find(key); it != archives_.end()) {
    if (it->second->trusted && it->second->stamp == stamp) {
      it->second->lastUse = ++useClock_;
      return it->second;
    }
    archives_.erase(it);
  }
  auto opened = std::make_shared<OpenArchive>();
  opened->stamp = stamp;
  opened->trusted = settledBefore(stamp, readAt);
  opened->lastUse = ++useClock_;
  // A failed reading is cached too, with readable left false, so an unreadable file is not parsed
  // again while a trusted stamp still matches.
  if (std::optional<std::vector<archive::Member>> members =
          archive::readListing(archive::Source::fromFile(file))) {
    opened->readable = true;
    opened->members = std::move(*members);
    opened->folders = archive::buildFolders(opened->members);
  }
  // Room is made before the insertion, so the new archive cannot be the one dropped.
  while (archives_.size() >= kCachedArchives) {
    auto oldest = std::min_element(archives_.begin(), archives_.end(), [](const auto& a, const auto& b) {
      return a.second->lastUse < b.second->lastUse;
    });
    archives_.erase(oldest);
  }
  archives_.emplace(key, opened);
  return opened;
}

std::shared_ptr<const Listing> ArchiveFolders::listing(const fs::path& file, const std::string& inner) {
  const std::shared_ptr<OpenArchive> opened = archiveAt(file);
  if (!opened || !opened->readable) return nullptr;
  if (auto it = opened->listings.find(inner); it != opened->listings.end()) return it->second;
  const auto folder = opened->folders.find(inner);
  if (folder == opened->folders.end()) return nullptr;

  const int64_t archiveTime = opened->stamp.modified.tv_sec;
  std::vector<Candidate> candidates;
  candidates.reserve(folder->second.size());
  for (const archive::Child& child : folder->second) {
    Facts f;
    f.kind = child.directory ? Kind::Directory : Kind::File;
    f.readOnly = true;
    f.member = child.member;
    // The archive's own time stands in for a folder that has no member of its own and for a member
    // whose time is not positive.
    f.modified = archiveTime;
    if (child.member != kNoMember) {
      const archive::Member& m = opened->members[child.member];
      if (!child.directory) f.size = m.size;
      if (m.modified > 0) f.modified = m.modified;
    }
    candidates.push_back({child.name, f});
  }
  // A host path cannot contain a NUL, so file and inner folder join without ambiguity. The same
  // key after a re-read finds the same table, so surviving members keep their DOS names.
  std::string tableKey = file.string();
  tableKey += '\0';
  tableKey += inner;
  std::shared_ptr<const Listing> listing = buildListing(tables_[tableKey], candidates, archiveTime);
  opened->listings.emplace(inner, listing);
  return listing;
}

uint16_t ArchiveFolders::openMember(const fs::path& file, const Entry& entry,
                                    std::shared_ptr<const std::vector<uint8_t>>& data) {
  const std::shared_ptr<OpenArchive> opened = archiveAt(file);
  // The entry may come from an earlier reading of a file that has since changed, so its index is
  // checked against the present members.
  if (!opened || !opened->readable || entry.member >= opened->members.size()) {
    return dos_error::kFileNotFound;
  }
  const archive::Member& member = opened->members[entry.member];
  // The listing's facts refuse a member before anything is unpacked; readMember can still report
  // the same two outcomes.
  if (member.encrypted) return dos_error::kAccessDenied;
  if (member.size > archive::kMemberSizeLimit) return kInsufficientMemory;
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  switch (archive::readMember(archive::Source::fromFile(file), member.header, *bytes)) {
    case archive::MemberError::None:
      // The caller's pointer is set only on success; on an error it stays as it was.
      data = std::move(bytes);
      return 0;
    case archive::MemberError::NotFound:
      return dos_error::kFileNotFound;
    case archive::MemberError::TooLarge:
      return kInsufficientMemory;
    case archive::MemberError::Encrypted:
      return dos_error::kAccessDenied;
    case archive::MemberError::Damaged:
      break;
  }
  return kInvalidData;
}

}  // namespace platform::emulated::dos_fs
