#include "platform/emulated/dos/dos_archive_folders.h"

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
  archive::Refusal refusal = archive::Refusal::None;
  if (std::optional<archive::Listing> listing =
          archive::readListing(archive::Source::fromFile(file), bounds_, &refusal)) {
    opened->readable = true;
    opened->members = std::move(listing->members);
    opened->folders = archive::buildFolders(opened->members);
    if (listing->cut != archive::Cut::None && notice_) {
      notice_(file.string() + ": listing stopped (" + std::string(archive::describe(listing->cut)) + "); " +
              std::to_string(opened->members.size()) + " members shown");
    }
    if (listing->unnamed > 0 && notice_) notice_(file.string() + ": " + archive::describeUnnamed(*listing));
  } else if (refusal == archive::Refusal::HeaderTooLarge && notice_) {
    notice_(file.string() + ": not opened, its header declares more than can be listed");
  }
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
    f.modified = archiveTime;
    if (child.member != kNoMember) {
      const archive::Member& m = opened->members[child.member];
      if (!child.directory) f.size = m.size;
      if (m.modified > 0) f.modified = m.modified;
    }
    candidates.push_back({child.name, f});
  }
  std::string tableKey = file.string();
  tableKey += '\0';
  tableKey += inner;
  std::shared_ptr<const Listing> listing = buildListing(tables_[tableKey], candidates, archiveTime);
  opened->listings.emplace(inner, listing);
  return listing;
}

uint16_t ArchiveFolders::readWhole(const fs::path& file, const archive::Member& member,
                                   std::shared_ptr<const std::vector<uint8_t>>& data) const {
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  switch (archive::readMember(archive::Source::fromFile(file), member, *bytes, bounds_)) {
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
  if (!opened || !opened->readable || entry.member >= opened->members.size()) {
    return dos_error::kFileNotFound;
  }
  const archive::Member& member = opened->members[entry.member];
  if (member.encrypted) return dos_error::kAccessDenied;
  if (member.size > bounds_.memberBytes) return kInsufficientMemory;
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
    bytes.load = [this, file, member = member](std::shared_ptr<const std::vector<uint8_t>>& data) {
      if (const uint16_t error = readWhole(file, member, data); error != 0) return error;
      return data->size() == member.size ? uint16_t{0} : kReadFault;
    };
    return 0;
  }
  return readWhole(file, member, bytes.whole);
}

}  // namespace platform::emulated::dos_fs
