#include "platform/emulated/dos/dos_host_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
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

// Errors that say the folder is not there, as against one that is there
// but cannot be read.
bool isAbsent(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; }

// A folder opened for reading its entries, closed with it.
class FolderReader {
 public:
  explicit FolderReader(const fs::path& dir)
      : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC)) {
    error_ = fd_ < 0 ? errno : 0;
  }
  ~FolderReader() {
    if (handle_ != nullptr) {
      ::closedir(handle_);
    } else if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  int fd() const { return fd_; }
  int error() const { return error_; }

  // Every entry's name and type as the folder gives them, "." and ".."
  // left out; false when the folder cannot be read.
  // `stop` is polled every kStopPollEntries entries; `stopped` tells that
  // it ended the reading.
  bool readAll(std::vector<std::pair<std::string, unsigned char>>& entries, const std::function<bool()>& stop,
               bool& stopped) {
    constexpr std::size_t kStopPollEntries = 4096;
    stopped = false;
    handle_ = ::fdopendir(fd_);
    if (handle_ == nullptr) {
      error_ = errno;
      return false;
    }
    std::size_t seen = 0;
    while (const dirent* d = ::readdir(handle_)) {
      if (++seen % kStopPollEntries == 0 && stop && stop()) {
        stopped = true;
        break;
      }
      const std::string_view name = d->d_name;
      if (name == "." || name == "..") continue;
      entries.emplace_back(name, d->d_type);
    }
    return true;
  }

 private:
  int fd_;
  int error_ = 0;
  DIR* handle_ = nullptr;
};

}  // namespace

Kind HostFolders::kindOfName(const std::string& name, Kind kind) const {
  if (kind == Kind::File && options_.archivesAsDirectories && archive::hasArchiveName(name)) return Kind::Archive;
  return kind;
}

std::shared_ptr<HostFolders::CachedFolder> HostFolders::folder(const fs::path& dir, bool withFacts, bool& unreadable) {
  unreadable = false;
  const struct timespec readAt = coarseNow();
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    unreadable = !isAbsent(errno);
    return nullptr;
  }
  if (!S_ISDIR(st.st_mode)) return nullptr;
  const std::string key = dir.string();
  const Stamp stamp = Stamp::of(st);
  if (auto it = folders_.find(key); it != folders_.end()) {
    if (it->second->trusted && it->second->stamp == stamp) {
      it->second->lastUse = ++useClock_;
      return it->second;
    }
    cachedEntries_ -= it->second->names->entries.size();
    folders_.erase(it);
  }
  bool complete = true;
  std::shared_ptr<const Listing> names = read(dir, key, st, withFacts, unreadable, complete);
  if (!names) return nullptr;
  auto folder = std::make_shared<CachedFolder>();
  folder->names = std::move(names);
  if (withFacts) folder->listing = folder->names;
  folder->stamp = stamp;
  folder->trusted = complete && settledBefore(stamp, readAt);
  folder->lastUse = ++useClock_;
  remember(key, folder);
  return folder;
}

std::shared_ptr<const Listing> HostFolders::read(const fs::path& dir, const std::string& key, const struct stat& st,
                                                 bool withFacts, bool& unreadable, bool& complete) {
  FolderReader reader(dir);
  std::vector<std::pair<std::string, unsigned char>> entries;
  bool stopped = false;
  if (reader.fd() < 0 || !reader.readAll(entries, options_.stop, stopped)) {
    unreadable = !isAbsent(reader.error());
    return nullptr;
  }
  complete = !stopped;
  std::sort(entries.begin(), entries.end());
  if (entries.size() > options_.mostEntries) {
    if (options_.notice) {
      options_.notice(dir.string() + ": " + std::to_string(entries.size()) + " entries; the first " +
                      std::to_string(options_.mostEntries) + " are shown");
    }
    entries.resize(options_.mostEntries);
  }

  // In a folder that cannot be searched no entry can be looked at, so
  // none is shown.
  const bool searchable = ::faccessat(reader.fd(), ".", X_OK, AT_EACCESS) == 0;
  std::vector<Candidate> candidates;
  candidates.reserve(searchable ? entries.size() : 0);
  for (auto& [name, type] : entries) {
    if (!searchable) break;
    std::optional<Kind> kind;
    Facts facts;
    if (withFacts || type == DT_LNK || type == DT_UNKNOWN) {
      // Links are followed; a broken one is left out.
      struct stat target {};
      if (::fstatat(reader.fd(), name.c_str(), &target, 0) == 0) kind = kindOf(target);
      if (kind) facts = factsOf(target, *kind);
    } else if (type == DT_REG) {
      kind = Kind::File;
    } else if (type == DT_DIR) {
      kind = Kind::Directory;
    }
    if (!kind) continue;  // system entry
    facts.kind = kindOfName(name, *kind);
    candidates.push_back({std::move(name), facts});
  }
  return buildListing(tables_[key], candidates, st.st_mtim.tv_sec);
}

void HostFolders::remember(const std::string& key, const std::shared_ptr<CachedFolder>& folder) {
  const std::size_t size = folder->names->entries.size();
  while (!folders_.empty() && (folders_.size() >= kCachedFolders || cachedEntries_ + size > kCachedEntries)) {
    auto oldest = std::min_element(folders_.begin(), folders_.end(),
                                   [](const auto& a, const auto& b) { return a.second->lastUse < b.second->lastUse; });
    cachedEntries_ -= oldest->second->names->entries.size();
    folders_.erase(oldest);
  }
  if (size > kCachedEntries) return;
  cachedEntries_ += size;
  folders_.emplace(key, folder);
}

std::shared_ptr<const Listing> HostFolders::names(const fs::path& dir) {
  bool unreadable = false;
  const std::shared_ptr<CachedFolder> f = folder(dir, false, unreadable);
  if (!f) return unreadable ? std::make_shared<Listing>() : nullptr;
  return f->listing ? f->listing : f->names;
}

std::shared_ptr<const Listing> HostFolders::listing(const fs::path& dir) {
  bool unreadable = false;
  const std::shared_ptr<CachedFolder> f = folder(dir, true, unreadable);
  if (!f) return unreadable ? std::make_shared<Listing>() : nullptr;
  if (f->listing) return f->listing;

  // The names with what each entry is now; one that has gone or turned
  // into a system entry since the names were read is left out.
  FolderReader reader(dir);
  auto full = std::make_shared<Listing>();
  full->modified = f->names->modified;
  if (reader.fd() >= 0) {
    full->entries.reserve(f->names->entries.size());
    for (const Entry& e : f->names->entries) {
      struct stat st {};
      if (::fstatat(reader.fd(), e.hostName.c_str(), &st, 0) != 0) continue;
      const std::optional<Kind> kind = kindOf(st);
      if (!kind) continue;
      applyFacts(full->entries.emplace_back(e), factsOf(st, kindOfName(e.hostName, *kind)));
    }
  }
  indexListing(*full);
  f->listing = full;
  return full;
}

std::optional<Entry> HostFolders::lookupAsItStands(const fs::path& dir, const std::string& name, bool& certain) {
  certain = false;
  if (!dos_names::isValidShortName(name) || tables_.count(dir.string()) != 0) return std::nullopt;
  // Only a folder that can be read and searched shows its entries.
  if (::faccessat(AT_FDCWD, dir.c_str(), R_OK | X_OK, AT_EACCESS) != 0) return std::nullopt;
  struct stat st {};
  if (::stat((dir / name).c_str(), &st) != 0) return std::nullopt;
  const std::optional<Kind> kind = kindOf(st);
  if (!kind) return std::nullopt;
  certain = true;
  Facts facts;
  facts.kind = kindOfName(name, *kind);
  return makeEntry(name, name, facts);
}

}  // namespace platform::emulated::dos_fs
