/*
 * Turns a host directory into a DOS listing and keeps the result under the directory's path.
 * listing() stats the folder and hands back the kept listing when it is trusted and its stamp is
 * unchanged; otherwise it reads the names, stats each and gives the usable ones to buildListing().
 * remember() then drops the least recently used folders until the new one fits. The name tables in
 * tables_ are not dropped with them, so a folder read again meets the table it had before.
 */
#include "platform/emulated/dos_host_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace platform::emulated::dos_fs {

namespace fs = std::filesystem;

namespace {

// The file's kind when it is one DOS can show: a regular file or a directory
// (after following symbolic links).
std::optional<Kind> kindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return Kind::File;
  if (S_ISDIR(st.st_mode)) return Kind::Directory;
  return std::nullopt;
}

}  // namespace

std::shared_ptr<const Listing> HostFolders::listing(const fs::path& dir) {
  // Taken before the stat and the reading, so that time spent reading cannot make a recent change
  // look settled.
  const struct timespec readAt = coarseNow();
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return nullptr;
    // Other errors, such as a refused permission, give an empty listing that is not kept, so the
    // next call tries again.
    return std::make_shared<Listing>();
  }
  if (!S_ISDIR(st.st_mode)) return nullptr;
  const std::string key = dir.string();
  const Stamp stamp = Stamp::of(st);
  if (auto it = folders_.find(key); it != folders_.end()) {
    if (it->second.trusted && it->second.stamp == stamp) {
      it->second.lastUse = ++useClock_;
      return it->second.listing;
    }
    cachedEntries_ -= it->second.listing->entries.size();
    folders_.erase(it);
  }

  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return nullptr;
    return std::make_shared<Listing>();
  }
  std::vector<std::string> names;
  while (const dirent* d = ::readdir(handle)) {
    const std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  ::closedir(handle);
  std::sort(names.begin(), names.end());

  std::vector<Candidate> candidates;
  candidates.reserve(names.size());
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (std::string& name : names) {
    struct stat entry {};
    // Flags of 0 make fstatat() follow symbolic links, as stat() does in the fallback by full
    // path.
    const int result = dirFd >= 0 ? ::fstatat(dirFd, name.c_str(), &entry, 0)
                                  : ::stat((dir / name).c_str(), &entry);
    if (result != 0) continue;  // broken link, no access
    std::optional<Kind> kind = kindOf(entry);
    if (!kind) continue;  // system entry
    if (*kind == Kind::File && archivesAsDirectories_ && archive::hasArchiveName(name)) {
      kind = Kind::Archive;
    }
    candidates.push_back({std::move(name), factsOf(entry, *kind)});
  }
  if (dirFd >= 0) ::close(dirFd);

  std::shared_ptr<const Listing> listing = buildListing(tables_[key], candidates, st.st_mtim.tv_sec);
  remember(key, CachedFolder{listing, stamp, settledBefore(stamp, readAt), ++useClock_});
  return listing;
}

void HostFolders::remember(const std::string& key, CachedFolder folder) {
  const std::size_t size = folder.listing->entries.size();
  // With 64 folders held, one goes so that the new one is again the 64th. The empty() test ends
  // the loop when the new folder alone exceeds the entry limit.
  while (!folders_.empty() &&
         (folders_.size() >= kCachedFolders || cachedEntries_ + size > kCachedEntries)) {
    auto oldest = std::min_element(folders_.begin(), folders_.end(), [](const auto& a, const auto& b) {
      return a.second.lastUse < b.second.lastUse;
    });
    cachedEntries_ -= oldest->second.listing->entries.size();
    folders_.erase(oldest);
  }
  if (size > kCachedEntries) return;
  cachedEntries_ += size;
  // emplace() would not replace an existing key; listing() has already erased the old entry and
  // taken off its count.
  folders_.emplace(key, std::move(folder));
}

}  // namespace platform::emulated::dos_fs
