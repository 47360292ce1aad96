// DOS over the host file system, read-only.
//
// Paths are worked out at the DOS level: a drive keeps its current directory
// as the list of its DOS components together with the host names they stand
// for, ".." drops the last one (and does nothing at the root), so no path can
// leave the drive's host folder through "..". Symbolic links are followed to
// what they point to: a link to a directory is a directory, a link to a
// device or to nothing is a system entry.
//
// Names: each host folder has a table of the DOS names given to its entries,
// kept for the life of the object. New entries get names in a fixed order
// (host names sorted by bytes): first the host names that are valid 8.3 names
// as they stand, then those that become one when upper-cased, then ~N aliases
// for the rest, each the lowest number not in use. Entries that vanish from
// the folder give their names back.
//
// Listings: a folder's entries with their DOS names are read once and kept
// (at most kCachedFolders folders and kCachedEntries entries, the least
// recently used going first) while the folder's inode, modification and
// change times stay as they were. A listing taken within the same tick of
// the file system's clock as the folder's last change is not trusted, since
// a change in that tick would leave the times as they were; it is read again
// next time. Searches and name lookups both work from the kept listing, so a
// name that is not there is not found without reading the folder again. The
// sizes, times and read-only bits that searches report are those of the
// listing; opening a file always looks at the file itself.
//
// Archives (zip, 7z, rar, lha, tar and its compressed forms, see
// archive_reader.h) are shown as directories unless the configuration turns
// that off: the host file lists with attribute 10h, and its folders and
// members are entered, listed and opened like any others. Its listing is
// read once and kept while the file stays unchanged (at most kCachedArchives
// archives). A member is read whole into memory when it is opened, up to
// archive::kMemberSizeLimit bytes. An archive that cannot be read cannot be
// entered (3, path not found). A member opens with
//   5 (access denied) when it is encrypted,
//   8 (insufficient memory) when it is larger than the limit,
//   13 (invalid data) when it is damaged.
// Archives inside archives are plain files. ".." at an archive's top leads
// back to the folder that holds it.
//
// Choices where DOS versions differ or the host adds cases DOS never had:
// - A find-first that matches nothing gives 18 (no more files), 3 when its
//   directory does not exist. A folder that cannot be read lists as empty.
// - A seek moves the pointer modulo 2^32 and never fails, as DOS's does; a
//   file longer than 4 GiB reports 4 GiB - 1 as its end.
// - A host read error is the critical error "read fault" (150 + 0Bh).
// - A current directory may be up to 76 characters long (DOS allows 63), so
//   that drive, colon, backslash and path fit the run-time's 79 characters.
// - Handles 0-4 belong to DOS's standard devices, which are not emulated:
//   they count as not open.
#include "platform/emulated/dos_filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/emulated/archive_reader.h"
#include "platform/emulated/dos_names.h"

namespace platform::emulated {

namespace fs = std::filesystem;
using namespace dos_names;

namespace {

constexpr int kDriveLetters = 26;
constexpr int kFloppyDrives = 2;          // A: and B:
constexpr int kDefaultLastDrive = 5;      // LASTDRIVE=E
constexpr std::size_t kHandleCount = 20;  // the process's handle table
constexpr uint16_t kFirstFileHandle = 5;  // 0-4: standard devices
constexpr std::size_t kSearchTableSize = 32;
constexpr std::size_t kCurrentPathMax = 76;
constexpr std::size_t kLargestRead = 0xFFFF;
constexpr uint16_t kCriticalDriveNotReady = 0x02;
constexpr uint16_t kCriticalReadFault = 0x0B;
constexpr uint16_t kBytesPerSector = 512;
constexpr uint16_t kMostClusters = 65524;  // FAT16's limit
constexpr uint16_t kMostSectorsPerCluster = 64;
constexpr std::size_t kCachedFolders = 64;
constexpr std::size_t kCachedEntries = 256 * 1024;
constexpr std::size_t kCachedArchives = 8;
constexpr std::size_t kNoArchive = static_cast<std::size_t>(-1);
constexpr std::size_t kNoMember = archive::Child::kNoMember;
// DOS error codes that only archive members give.
constexpr uint16_t kInsufficientMemory = 8;
constexpr uint16_t kInvalidData = 13;

constexpr uint16_t critical(uint16_t number) { return dos_error::kCriticalBase + number; }

// Archive: a host file that is shown as a directory.
enum class Kind { File, Directory, Archive };

// What an entry is, whatever it comes from.
struct Facts {
  Kind kind = Kind::File;
  bool readOnly = false;
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since 1970
  std::size_t member = kNoMember;
};

// One visible directory entry as DOS shows it.
struct Entry {
  std::string hostName;  // inside an archive: the member's own name
  std::string dosName;
  FcbName fcb{};
  Kind kind = Kind::File;
  std::size_t member = kNoMember;  // inside an archive: its index in the listing
  uint8_t attribute = 0;
  uint32_t size = 0;
  int64_t modified = 0;
};

// A folder's visible entries, sorted by DOS name; never changed once made,
// so that searches can hold on to it.
struct Listing {
  std::vector<Entry> entries;
  std::unordered_map<std::string_view, uint32_t> byDos;
  std::unordered_map<std::string_view, uint32_t> byHost;
  int64_t modified = 0;  // the folder's own time, for "." and ".."

  const Entry* withDosName(std::string_view name) const {
    auto it = byDos.find(name);
    return it == byDos.end() ? nullptr : &entries[it->second];
  }
  const Entry* withHostName(std::string_view name) const {
    auto it = byHost.find(name);
    return it == byHost.end() ? nullptr : &entries[it->second];
  }
};

struct NameTable {
  std::unordered_map<std::string, std::string> hostToDos;
  std::unordered_set<std::string> dosNames;  // the DOS names in use
};

struct Location {
  int drive = 0;
  std::vector<std::string> dos;   // DOS components below the root
  std::vector<std::string> host;  // the host names (or member names) they stand for
  std::size_t archiveAt = kNoArchive;  // the index in `host` of the archive file, if any
};

struct OpenFile {
  int fd = -1;
  std::shared_ptr<const std::vector<uint8_t>> memory;  // an archive member
  uint32_t position = 0;
  bool isOpen() const { return fd >= 0 || memory != nullptr; }
};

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

// What a file's identity and times were when it was read.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
  struct timespec changed {};

  static Stamp of(const struct stat& st) { return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }
  bool operator==(const Stamp& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

bool earlier(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The file system stamps changes with the kernel's coarse clock; a listing
// taken after that clock has moved past both of the stamps cannot miss a
// change that leaves them as they were.
struct timespec coarseNow() {
  struct timespec now {};
  if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}
bool settledBefore(const Stamp& stamp, const struct timespec& readAt) {
  return earlier(stamp.modified, readAt) && earlier(stamp.changed, readAt);
}

struct CachedFolder {
  std::shared_ptr<const Listing> listing;
  Stamp stamp;
  bool trusted = false;
  uint64_t lastUse = 0;
};

// An archive as it was read: its members, its folders and their listings as
// they are asked for.
struct OpenArchive {
  Stamp stamp;
  bool trusted = false;
  bool readable = false;
  std::vector<archive::Member> members;
  archive::Folders folders;
  std::unordered_map<std::string, std::shared_ptr<const Listing>> listings;
  uint64_t lastUse = 0;
};

// The file's kind when it is one DOS can show: a regular file or a directory
// (after following symbolic links).
std::optional<Kind> kindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return Kind::File;
  if (S_ISDIR(st.st_mode)) return Kind::Directory;
  return std::nullopt;
}

void dosTimeAndDate(int64_t seconds, uint16_t& time, uint16_t& date) {
  struct tm local {};
  const auto when = static_cast<time_t>(seconds);
  if (localtime_r(&when, &local) == nullptr) {
    time = 0;
    date = (1 << 5) | 1;  // 1980-01-01
    return;
  }
  int year = local.tm_year + 1900;
  if (year < 1980) {
    time = 0;
    date = (1 << 5) | 1;
    return;
  }
  if (year > 2107) {
    time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

Facts factsOf(const struct stat& st, Kind kind) {
  Facts f;
  f.kind = kind;
  f.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  f.size = static_cast<uint64_t>(st.st_size < 0 ? 0 : st.st_size);
  f.modified = st.st_mtim.tv_sec;
  return f;
}

Entry makeEntry(std::string hostName, std::string dosName, const Facts& facts) {
  Entry e;
  e.hostName = std::move(hostName);
  e.dosName = std::move(dosName);
  e.fcb = toFcb(e.dosName);
  e.kind = facts.kind;
  e.member = facts.member;
  if (facts.kind != Kind::File) {
    e.attribute = kAttrDirectory;
  } else {
    e.attribute = kAttrArchive;
    if (facts.readOnly) e.attribute |= kAttrReadOnly;
    e.size = static_cast<uint32_t>(std::min<uint64_t>(facts.size, 0xFFFFFFFFu));
  }
  if (!e.hostName.empty() && e.hostName[0] == '.') e.attribute |= kAttrHidden;
  e.modified = facts.modified;
  return e;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

template <typename Visit>
void forEachComponent(std::string_view path, Visit visit) {
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = i;
    while (j < path.size() && !isSeparator(path[j])) ++j;
    if (j > i) visit(path.substr(i, j - i));
    i = j + 1;
  }
}

// A name that DOS would read for a host name that has no entry (yet): the
// 8.3 form as near as it comes.
std::string bestEffortName(std::string_view hostName) {
  if (auto s = shortNameOf(hostName)) return *s;
  if (auto n = normalizeComponent(hostName, true)) return *n;
  const AliasStem stem = aliasStemOf(hostName);
  std::string name = stem.base.substr(0, 8);
  if (!stem.extension.empty()) name += "." + stem.extension;
  return name;
}

// True when `prefix`'s components begin `path`'s; the rest goes to `rest`.
bool componentPrefix(const fs::path& prefix, const fs::path& path, std::vector<std::string>& rest,
                     std::size_t& matched) {
  auto p = prefix.begin();
  auto q = path.begin();
  matched = 0;
  for (; p != prefix.end(); ++p) {
    if (p->empty()) continue;  // a trailing separator
    if (q == path.end() || *p != *q) return false;
    ++q;
    ++matched;
  }
  rest.clear();
  for (; q != path.end(); ++q) {
    if (!q->empty()) rest.push_back(q->string());
  }
  return true;
}

struct Candidate {
  std::string name;
  Facts facts;
};

// Gives the candidates (sorted by name) their DOS names from `table` and
// lays them out as a listing.
std::shared_ptr<Listing> buildListing(NameTable& table, std::vector<Candidate>& candidates,
                                      int64_t modified) {
  // Each candidate's DOS name, from the table or given below.
  std::vector<const std::string*> dosOf(candidates.size(), nullptr);
  if (!table.hostToDos.empty()) {
    // Entries that left the folder give their names back; the others keep
    // theirs.
    std::unordered_set<std::string_view> present;
    present.reserve(candidates.size());
    for (const Candidate& c : candidates) present.insert(c.name);
    for (auto it = table.hostToDos.begin(); it != table.hostToDos.end();) {
      if (present.count(it->first) == 0) {
        table.dosNames.erase(it->second);
        it = table.hostToDos.erase(it);
      } else {
        ++it;
      }
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (auto known = table.hostToDos.find(candidates[i].name); known != table.hostToDos.end()) {
        dosOf[i] = &known->second;
      }
    }
  }
  table.hostToDos.reserve(candidates.size());
  table.dosNames.reserve(candidates.size());
  const auto claim = [&](std::size_t i, std::string dos) {
    const auto inserted = table.hostToDos.emplace(candidates[i].name, std::move(dos)).first;
    table.dosNames.insert(inserted->second);
    dosOf[i] = &inserted->second;
  };
  // Host names that are DOS names as they stand keep them.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::string& name = candidates[i].name;
    if (dosOf[i] == nullptr && isValidShortName(name) && table.dosNames.count(name) == 0) claim(i, name);
  }
  // Then those that only need upper-casing.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (dosOf[i] != nullptr) continue;
    std::optional<std::string> upper = shortNameOf(candidates[i].name);
    if (upper && table.dosNames.count(*upper) == 0) claim(i, std::move(*upper));
  }
  // The rest get the lowest free alias of their stem. Within one pass no
  // name is given back, so each stem's search goes on where it stopped:
  // a folder of thousands of names with one stem costs no more than a
  // pass over them.
  std::unordered_map<std::string, unsigned> nextNumber;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (dosOf[i] != nullptr) continue;
    const AliasStem stem = aliasStemOf(candidates[i].name);
    // Aliases use at most the first six characters of the base.
    std::string stemKey = stem.base.substr(0, 6);
    stemKey += '.';
    stemKey += stem.extension;
    unsigned& n = nextNumber.try_emplace(std::move(stemKey), 1).first->second;
    for (;; ++n) {
      std::string alias = aliasName(stem, n);
      if (table.dosNames.count(alias) == 0) {
        claim(i, std::move(alias));
        ++n;
        break;
      }
    }
  }

  // Laid out in DOS name order.
  std::vector<uint32_t> order(candidates.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return *dosOf[a] < *dosOf[b]; });
  auto listing = std::make_shared<Listing>();
  listing->modified = modified;
  listing->entries.reserve(candidates.size());
  for (const uint32_t i : order) {
    listing->entries.push_back(makeEntry(std::move(candidates[i].name), *dosOf[i], candidates[i].facts));
  }
  listing->byDos.reserve(listing->entries.size());
  listing->byHost.reserve(listing->entries.size());
  for (uint32_t i = 0; i < listing->entries.size(); ++i) {
    listing->byDos.emplace(listing->entries[i].dosName, i);
    listing->byHost.emplace(listing->entries[i].hostName, i);
  }
  return listing;
}

}  // namespace

struct DosFileSystem::Impl {
  struct Drive {
    bool mapped = false;
    fs::path root;           // absolute, lexically normal
    fs::path canonicalRoot;  // with symbolic links resolved
    std::vector<std::string> dos;
    std::vector<std::string> host;
    std::size_t archiveAt = kNoArchive;
  };

  std::array<Drive, kDriveLetters> drives{};
  int currentDrive = 2;
  uint8_t driveCount = kDefaultLastDrive;
  bool archivesAsDirectories = true;
  std::unordered_map<std::string, NameTable> tables;
  std::unordered_map<std::string, CachedFolder> folders;
  std::size_t cachedEntries = 0;
  std::unordered_map<std::string, std::shared_ptr<OpenArchive>> archives;
  std::array<OpenFile, kHandleCount> handles{};
  std::map<uint32_t, Search> searches;
  uint32_t nextSearchId = 1;
  uint64_t useClock = 0;

  explicit Impl(const DosConfig& config) : archivesAsDirectories(config.archivesAsDirectories) {
    for (const auto& [letter, folder] : config.drives) {
      const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
      const int index = upper - 'A';
      if (index < kFloppyDrives || index >= kDriveLetters) continue;
      setRoot(index, folder);
    }
    if (std::none_of(drives.begin(), drives.end(), [](const Drive& d) { return d.mapped; })) {
      setRoot(2, "/");
    }
    int highest = 0;
    for (int i = 0; i < kDriveLetters; ++i) {
      if (drives[i].mapped) highest = i;
    }
    driveCount = static_cast<uint8_t>(std::max(highest + 1, kDefaultLastDrive));
    for (int i = 0; i < kDriveLetters; ++i) {
      if (drives[i].mapped) {
        currentDrive = i;
        break;
      }
    }

    std::error_code ec;
    fs::path start = config.startDirectory;
    if (start.empty()) start = fs::current_path(ec);
    if (ec) return;
    bool trailing = false;
    std::vector<std::string> rest;
    const std::optional<int> drive = locate(start, rest, trailing);
    if (!drive) return;
    currentDrive = *drive;
    Location loc{*drive, {}, {}, kNoArchive};
    for (const std::string& hostName : rest) {
      const std::optional<Entry> entry = findHostEntry(loc, hostName);
      if (!entry || entry->kind == Kind::File) break;
      if (joinedLength(loc.dos) + entry->dosName.size() + (loc.dos.empty() ? 0 : 1) >
          kCurrentPathMax) {
        break;
      }
      if (!enter(loc, *entry)) break;
    }
    drives[*drive].dos = std::move(loc.dos);
    drives[*drive].host = std::move(loc.host);
    drives[*drive].archiveAt = loc.archiveAt;
  }

  ~Impl() {
    for (OpenFile& f : handles) {
      if (f.fd >= 0) ::close(f.fd);
    }
  }

  void setRoot(int index, const fs::path& folder) {
    std::error_code ec;
    Drive& d = drives[index];
    d.mapped = true;
    d.root = fs::absolute(folder, ec).lexically_normal();
    if (ec) d.root = folder.lexically_normal();
    d.canonicalRoot = fs::weakly_canonical(d.root, ec);
    if (ec) d.canonicalRoot = d.root;
  }

  static std::size_t joinedLength(const std::vector<std::string>& parts) {
    std::size_t n = 0;
    for (const auto& p : parts) n += p.size() + 1;
    return n == 0 ? 0 : n - 1;
  }

  Location currentOf(int drive) const {
    const Drive& d = drives[drive];
    return Location{drive, d.dos, d.host, d.archiveAt};
  }

  // The host folder of a location outside archives; the archive file of one
  // inside.
  fs::path hostPathOf(const Location& loc) const {
    fs::path p = drives[loc.drive].root;
    const std::size_t end = loc.archiveAt == kNoArchive ? loc.host.size() : loc.archiveAt + 1;
    for (std::size_t i = 0; i < end; ++i) p /= loc.host[i];
    return p;
  }

  // The folder inside the archive, its member names joined by '/'.
  static std::string innerPathOf(const Location& loc) {
    std::string inner;
    for (std::size_t i = loc.archiveAt + 1; i < loc.host.size(); ++i) {
      if (!inner.empty()) inner += '/';
      inner += loc.host[i];
    }
    return inner;
  }

  // --- Drives -------------------------------------------------------------

  // 0 when the drive can be read; 15 when it does not exist; the critical
  // error for the floppies, which never hold a disk.
  uint16_t checkDrive(int drive) const {
    if (drive < 0 || drive >= kDriveLetters) return dos_error::kInvalidDrive;
    if (drive < kFloppyDrives) return critical(kCriticalDriveNotReady);
    if (!drives[drive].mapped) return dos_error::kInvalidDrive;
    return 0;
  }

  // Takes a "X:" prefix off `path`; the drive it names, or the current one.
  int takeDrive(std::string_view& path) const {
    if (path.size() >= 2 && path[1] == ':') {
      char letter = path[0];
      if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
      path.remove_prefix(2);
      if (letter < 'A' || letter > 'Z') return -1;
      return letter - 'A';
    }
    return currentDrive;
  }

  // --- Listings -----------------------------------------------------------

  // The listing of a location; nothing when it is absent (or no folder), an
  // empty one when a host folder cannot be read.
  std::shared_ptr<const Listing> listingOf(const Location& loc) {
    if (loc.archiveAt == kNoArchive) return hostListing(hostPathOf(loc));
    return archiveListing(loc);
  }

  std::shared_ptr<const Listing> hostListing(const fs::path& dir) {
    const struct timespec readAt = coarseNow();
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return nullptr;
      return std::make_shared<Listing>();
    }
    if (!S_ISDIR(st.st_mode)) return nullptr;
    const std::string key = dir.string();
    const Stamp stamp = Stamp::of(st);
    if (auto it = folders.find(key); it != folders.end()) {
      if (it->second.trusted && it->second.stamp == stamp) {
        it->second.lastUse = ++useClock;
        return it->second.listing;
      }
      cachedEntries -= it->second.listing->entries.size();
      folders.erase(it);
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
      const int result = dirFd >= 0 ? ::fstatat(dirFd, name.c_str(), &entry, 0)
                                    : ::stat((dir / name).c_str(), &entry);
      if (result != 0) continue;  // broken link, no access
      std::optional<Kind> kind = kindOf(entry);
      if (!kind) continue;  // system entry
      if (*kind == Kind::File && archivesAsDirectories && archive::hasArchiveName(name)) {
        kind = Kind::Archive;
      }
      candidates.push_back({std::move(name), factsOf(entry, *kind)});
    }
    if (dirFd >= 0) ::close(dirFd);

    std::shared_ptr<const Listing> listing = buildListing(tables[key], candidates, st.st_mtim.tv_sec);
    remember(key, CachedFolder{listing, stamp, settledBefore(stamp, readAt), ++useClock});
    return listing;
  }

  void remember(const std::string& key, CachedFolder folder) {
    const std::size_t size = folder.listing->entries.size();
    while (!folders.empty() &&
           (folders.size() >= kCachedFolders || cachedEntries + size > kCachedEntries)) {
      auto oldest = std::min_element(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
        return a.second.lastUse < b.second.lastUse;
      });
      cachedEntries -= oldest->second.listing->entries.size();
      folders.erase(oldest);
    }
    if (size > kCachedEntries) return;
    cachedEntries += size;
    folders.emplace(key, std::move(folder));
  }

  // The archive in a host file, read when it is first needed or has changed;
  // nothing when the file is gone or is no file.
  std::shared_ptr<OpenArchive> archiveAt(const fs::path& file) {
    const struct timespec readAt = coarseNow();
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    const std::string key = file.string();
    const Stamp stamp = Stamp::of(st);
    if (auto it = archives.find(key); it != archives.end()) {
      if (it->second->trusted && it->second->stamp == stamp) {
        it->second->lastUse = ++useClock;
        return it->second;
      }
      archives.erase(it);
    }
    auto opened = std::make_shared<OpenArchive>();
    opened->stamp = stamp;
    opened->trusted = settledBefore(stamp, readAt);
    opened->lastUse = ++useClock;
    if (std::optional<std::vector<archive::Member>> members =
            archive::readListing(archive::Source::fromFile(file))) {
      opened->readable = true;
      opened->members = std::move(*members);
      opened->folders = archive::buildFolders(opened->members);
    }
    while (archives.size() >= kCachedArchives) {
      auto oldest = std::min_element(archives.begin(), archives.end(), [](const auto& a, const auto& b) {
        return a.second->lastUse < b.second->lastUse;
      });
      archives.erase(oldest);
    }
    archives.emplace(key, opened);
    return opened;
  }

  std::shared_ptr<const Listing> archiveListing(const Location& loc) {
    const fs::path file = hostPathOf(loc);
    const std::shared_ptr<OpenArchive> opened = archiveAt(file);
    if (!opened || !opened->readable) return nullptr;
    const std::string inner = innerPathOf(loc);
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
    std::shared_ptr<const Listing> listing = buildListing(tables[tableKey], candidates, archiveTime);
    opened->listings.emplace(inner, listing);
    return listing;
  }

  // The visible entry of a location that DOS calls `dosName`.
  std::optional<Entry> findEntry(const Location& loc, const std::string& dosName) {
    const std::shared_ptr<const Listing> listing = listingOf(loc);
    if (!listing) return std::nullopt;
    if (const Entry* e = listing->withDosName(dosName)) return *e;
    return std::nullopt;
  }

  // The visible entry of a location with the host name `hostName`.
  std::optional<Entry> findHostEntry(const Location& loc, const std::string& hostName) {
    const std::shared_ptr<const Listing> listing = listingOf(loc);
    if (!listing) return std::nullopt;
    if (const Entry* e = listing->withHostName(hostName)) return *e;
    return std::nullopt;
  }

  // Steps into a directory or an archive entry of `loc`; false for an
  // archive that cannot be read.
  bool enter(Location& loc, const Entry& entry) {
    if (entry.kind == Kind::Archive) {
      Location inside = loc;
      inside.archiveAt = loc.host.size();
      inside.host.push_back(entry.hostName);
      const std::shared_ptr<OpenArchive> opened = archiveAt(hostPathOf(inside));
      if (!opened || !opened->readable) return false;
      loc.archiveAt = inside.archiveAt;
    }
    loc.dos.push_back(entry.dosName);
    loc.host.push_back(entry.hostName);
    return true;
  }

  static void leave(Location& loc) {
    if (loc.dos.empty()) return;
    loc.dos.pop_back();
    loc.host.pop_back();
    if (loc.archiveAt != kNoArchive && loc.host.size() <= loc.archiveAt) loc.archiveAt = kNoArchive;
  }

  // --- Paths --------------------------------------------------------------

  // Follows a DOS directory path from `loc`; 3 when a component is not a
  // directory there.
  uint16_t walk(Location& loc, std::string_view path) {
    if (!path.empty() && isSeparator(path[0])) {
      loc.dos.clear();
      loc.host.clear();
      loc.archiveAt = kNoArchive;
    }
    uint16_t error = 0;
    forEachComponent(path, [&](std::string_view component) {
      if (error != 0 || component == ".") return;
      if (component == "..") {
        leave(loc);
        return;
      }
      const std::optional<std::string> name = normalizeComponent(component, false);
      std::optional<Entry> entry;
      if (name) entry = findEntry(loc, *name);
      if (!entry || entry->kind == Kind::File || !enter(loc, *entry)) error = dos_error::kPathNotFound;
    });
    return error;
  }

  // Splits "X:DIR\NAME" into the folder, resolved, and the last component.
  uint16_t resolveParent(std::string_view path, Location& loc, std::string_view& last) {
    const int drive = takeDrive(path);
    if (const uint16_t error = checkDrive(drive); error != 0) return error;
    loc = currentOf(drive);
    std::size_t cut = path.size();
    while (cut > 0 && !isSeparator(path[cut - 1])) --cut;
    last = path.substr(cut);
    return walk(loc, path.substr(0, cut));
  }

  // The drive and host components of a host path; nothing when it lies on
  // no mapped drive.
  std::optional<int> locate(const fs::path& hostPath, std::vector<std::string>& rest,
                            bool& trailingSeparator) {
    std::error_code ec;
    const fs::path lexical = fs::absolute(hostPath, ec).lexically_normal();
    if (ec) return std::nullopt;
    trailingSeparator = !lexical.empty() && !lexical.has_filename() && lexical != lexical.root_path();
    const fs::path canonical = fs::weakly_canonical(lexical, ec);
    std::optional<int> best;
    std::size_t bestLength = 0;
    std::vector<std::string> candidate;
    std::size_t matched = 0;
    for (int i = 0; i < kDriveLetters; ++i) {
      const Drive& d = drives[i];
      if (!d.mapped) continue;
      if (componentPrefix(d.root, lexical, candidate, matched) && (!best || matched > bestLength)) {
        best = i;
        bestLength = matched;
        rest = candidate;
      }
      if (!ec && componentPrefix(d.canonicalRoot, canonical, candidate, matched) &&
          (!best || matched > bestLength)) {
        best = i;
        bestLength = matched;
        rest = candidate;
      }
    }
    return best;
  }

  // --- Files --------------------------------------------------------------

  uint16_t openMember(const Location& loc, const Entry& entry, std::shared_ptr<const std::vector<uint8_t>>& data) {
    const fs::path file = hostPathOf(loc);
    const std::shared_ptr<OpenArchive> opened = archiveAt(file);
    if (!opened || !opened->readable || entry.member >= opened->members.size()) {
      return dos_error::kFileNotFound;
    }
    const archive::Member& member = opened->members[entry.member];
    if (member.encrypted) return dos_error::kAccessDenied;
    if (member.size > archive::kMemberSizeLimit) return kInsufficientMemory;
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    switch (archive::readMember(archive::Source::fromFile(file), member.header, *bytes)) {
      case archive::MemberError::None:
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

  // --- Searches -----------------------------------------------------------

  void rememberSearch(uint32_t id, Search search) {
    if (searches.size() >= kSearchTableSize) {
      auto oldest = std::min_element(searches.begin(), searches.end(), [](const auto& a, const auto& b) {
        return a.second.lastUse < b.second.lastUse;
      });
      searches.erase(oldest);
    }
    search.lastUse = ++useClock;
    searches[id] = std::move(search);
  }

  static void putMatch(const Entry& e, DosSearchRecord& record) {
    record.attribute = e.attribute;
    dosTimeAndDate(e.modified, record.time, record.date);
    record.size = e.size;
    record.name.fill('\0');
    std::copy_n(e.dosName.begin(), std::min<std::size_t>(e.dosName.size(), 12), record.name.begin());
  }

  static void putUint32(std::array<uint8_t, 21>& bytes, std::size_t at, uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  static uint32_t getUint32(const std::array<uint8_t, 21>& bytes, std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= uint32_t{bytes[at + i]} << (8 * i);
    return value;
  }

  // The search state in the record's reserved bytes, laid out as DOS lays
  // out its own: the drive (1 = A), the pattern in FCB form, the search
  // attribute; then the number of our snapshot and the next match in it.
  static constexpr std::size_t kReservedSearchId = 13;
  static constexpr std::size_t kReservedNextIndex = 17;
};

// ---------------------------------------------------------------------------

DosFileSystem::DosFileSystem(DosConfig config) : impl_(std::make_unique<Impl>(config)) {}
DosFileSystem::~DosFileSystem() = default;

uint8_t DosFileSystem::getCurrentDrive() { return static_cast<uint8_t>(impl_->currentDrive); }

uint8_t DosFileSystem::selectDrive(uint8_t drive) {
  // Selecting a drive does not touch its disk: the empty floppies can be
  // made current.
  if (drive < kFloppyDrives || (drive < kDriveLetters && impl_->drives[drive].mapped)) {
    impl_->currentDrive = drive;
  }
  return impl_->driveCount;
}

uint16_t DosFileSystem::getCurrentDirectory(uint8_t drive, std::string& path) {
  const int index = drive == 0 ? impl_->currentDrive : drive - 1;
  if (const uint16_t error = impl_->checkDrive(index); error != 0) return error;
  path.clear();
  for (const std::string& part : impl_->drives[index].dos) {
    if (!path.empty()) path += '\\';
    path += part;
  }
  return 0;
}

uint16_t DosFileSystem::changeDirectory(std::string_view path) {
  const int drive = impl_->takeDrive(path);
  if (const uint16_t error = impl_->checkDrive(drive); error != 0) return error;
  Location loc = impl_->currentOf(drive);
  if (const uint16_t error = impl_->walk(loc, path); error != 0) return error;
  if (Impl::joinedLength(loc.dos) > kCurrentPathMax) return dos_error::kPathNotFound;
  Impl::Drive& d = impl_->drives[drive];
  d.dos = std::move(loc.dos);
  d.host = std::move(loc.host);
  d.archiveAt = loc.archiveAt;
  return 0;
}

uint16_t DosFileSystem::findFirst(std::string_view pattern, uint16_t attributes,
                                  DosSearchRecord& record) {
  Location loc;
  std::string_view last;
  if (const uint16_t error = impl_->resolveParent(pattern, loc, last); error != 0) return error;

  const FcbName fcb = toFcb(last);
  const auto searchAttribute = static_cast<uint8_t>(attributes);
  const std::shared_ptr<const Listing> listing = impl_->listingOf(loc);
  if (!listing) return dos_error::kPathNotFound;

  Search search;
  search.listing = listing;
  // A volume-label search finds nothing: these drives have no labels.
  const bool labelOnly = searchAttribute == kAttrVolume;
  if (!last.empty() && !labelOnly) {
    constexpr uint8_t kSelective = kAttrHidden | kAttrSystem | kAttrDirectory;
    const uint8_t excluded = kSelective & static_cast<uint8_t>(~searchAttribute);
    const auto wanted = [&](const Entry& e) {
      return (e.attribute & excluded) == 0 && fcbMatches(fcb, e.fcb);
    };
    if (!loc.dos.empty() && (searchAttribute & kAttrDirectory) != 0) {
      for (const char* dots : {".", ".."}) {
        Facts f;
        f.kind = Kind::Directory;
        f.modified = listing->modified;
        Entry e = makeEntry(dots, dots, f);
        e.attribute = kAttrDirectory;  // not a dot-file
        if (wanted(e)) search.dots.push_back(std::move(e));
      }
    }
    for (uint32_t i = 0; i < listing->entries.size(); ++i) {
      if (wanted(listing->entries[i])) search.matches.push_back(i);
    }
  }
  if (search.size() == 0) return dos_error::kNoMoreFiles;

  record.reserved.fill(0);
  record.reserved[0] = static_cast<uint8_t>(loc.drive + 1);
  std::copy(fcb.begin(), fcb.end(), record.reserved.begin() + 1);
  record.reserved[12] = searchAttribute;
  Impl::putMatch(search.at(0), record);
  if (search.size() > 1) {
    const uint32_t id = impl_->nextSearchId++;
    if (impl_->nextSearchId == 0) impl_->nextSearchId = 1;
    Impl::putUint32(record.reserved, Impl::kReservedSearchId, id);
    Impl::putUint32(record.reserved, Impl::kReservedNextIndex, 1);
    impl_->rememberSearch(id, std::move(search));
  }
  return 0;
}

uint16_t DosFileSystem::findNext(DosSearchRecord& record) {
  const uint32_t id = Impl::getUint32(record.reserved, Impl::kReservedSearchId);
  const uint32_t index = Impl::getUint32(record.reserved, Impl::kReservedNextIndex);
  auto it = impl_->searches.find(id);
  if (id == 0 || it == impl_->searches.end()) return dos_error::kNoMoreFiles;
  Search& search = it->second;
  if (index >= search.size()) {
    impl_->searches.erase(it);
    return dos_error::kNoMoreFiles;
  }
  Impl::putMatch(search.at(index), record);
  Impl::putUint32(record.reserved, Impl::kReservedNextIndex, index + 1);
  search.lastUse = ++impl_->useClock;
  if (index + 1 >= search.size()) impl_->searches.erase(it);
  return 0;
}

DosDiskSpace DosFileSystem::getDiskFreeSpace(uint8_t drive) {
  const int index = drive == 0 ? impl_->currentDrive : drive - 1;
  DosDiskSpace space;  // AX = FFFFh: rejected
  if (impl_->checkDrive(index) != 0) return space;

  uint64_t total = 0;
  uint64_t free = 0;
  struct statvfs vfs {};
  if (::statvfs(impl_->drives[index].root.c_str(), &vfs) == 0) {
    const uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    total = uint64_t{vfs.f_blocks} * unit;
    free = uint64_t{vfs.f_bavail} * unit;
  }
  // File systems that report no size (or none at all) still hold files:
  // show them as a full 2 GB disk.
  if (total == 0) {
    total = uint64_t{kMostSectorsPerCluster} * kBytesPerSector * kMostClusters;
    free = 0;
  }
  // The smallest cluster that keeps the count within FAT16's limit; past
  // 2 GB the counts stop at the limit, so AX * CX * DX stays a positive
  // signed 32-bit number.
  uint16_t sectorsPerCluster = 1;
  while (sectorsPerCluster < kMostSectorsPerCluster &&
         total / (uint64_t{sectorsPerCluster} * kBytesPerSector) > kMostClusters) {
    sectorsPerCluster = static_cast<uint16_t>(sectorsPerCluster * 2);
  }
  const uint64_t clusterBytes = uint64_t{sectorsPerCluster} * kBytesPerSector;
  space.ax = sectorsPerCluster;
  space.cx = kBytesPerSector;
  space.dx = static_cast<uint16_t>(std::clamp<uint64_t>(total / clusterBytes, 1, kMostClusters));
  space.bx = static_cast<uint16_t>(std::min<uint64_t>(free / clusterBytes, space.dx));
  return space;
}

uint16_t DosFileSystem::open(std::string_view name, uint8_t accessMode, uint16_t& handle) {
  const uint8_t access = accessMode & 0x07;
  if (access > kOpenReadWrite) return dos_error::kInvalidAccessCode;
  Location loc;
  std::string_view last;
  if (const uint16_t error = impl_->resolveParent(name, loc, last); error != 0) return error;
  const std::optional<std::string> dosName = normalizeComponent(last, false);
  if (!dosName) return dos_error::kFileNotFound;
  const std::optional<Entry> entry = impl_->findEntry(loc, *dosName);
  if (!entry) return dos_error::kFileNotFound;
  if (entry->kind != Kind::File) return dos_error::kAccessDenied;
  // Nothing is ever written.
  if (access != kOpenRead) return dos_error::kAccessDenied;

  std::size_t slot = kFirstFileHandle;
  while (slot < kHandleCount && impl_->handles[slot].isOpen()) ++slot;
  if (slot == kHandleCount) return dos_error::kTooManyOpenFiles;

  if (loc.archiveAt != kNoArchive) {
    std::shared_ptr<const std::vector<uint8_t>> data;
    if (const uint16_t error = impl_->openMember(loc, *entry, data); error != 0) return error;
    impl_->handles[slot] = OpenFile{-1, std::move(data), 0};
    handle = static_cast<uint16_t>(slot);
    return 0;
  }

  // Non-blocking, so that an entry that turned into a FIFO since it was
  // looked at cannot hold the open; anything but a regular file is refused.
  const fs::path dir = impl_->hostPathOf(loc);
  const int fd = ::open((dir / entry->hostName).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    switch (errno) {
      case EACCES:
      case EPERM:
        return dos_error::kAccessDenied;
      case EMFILE:
      case ENFILE:
        return dos_error::kTooManyOpenFiles;
      default:
        return dos_error::kFileNotFound;
    }
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return dos_error::kFileNotFound;
  }
  impl_->handles[slot] = OpenFile{fd, nullptr, 0};
  handle = static_cast<uint16_t>(slot);
  return 0;
}

uint16_t DosFileSystem::read(uint16_t handle, std::span<uint8_t> buffer, uint16_t& count) {
  count = 0;
  if (handle >= kHandleCount || !impl_->handles[handle].isOpen()) return dos_error::kInvalidHandle;
  OpenFile& f = impl_->handles[handle];
  // The pointer cannot pass 4 GiB - 1.
  const std::size_t ask =
      std::min<std::size_t>({buffer.size(), kLargestRead, std::size_t{0xFFFFFFFFu - f.position}});
  std::size_t got = 0;
  if (f.memory) {
    const std::vector<uint8_t>& bytes = *f.memory;
    if (f.position < bytes.size()) {
      got = std::min<std::size_t>(ask, bytes.size() - f.position);
      std::memcpy(buffer.data(), bytes.data() + f.position, got);
    }
  } else {
    while (got < ask) {
      const ssize_t n = ::pread(f.fd, buffer.data() + got, ask - got,
                                static_cast<off_t>(f.position) + static_cast<off_t>(got));
      if (n < 0) {
        if (errno == EINTR) continue;
        return critical(kCriticalReadFault);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
  }
  f.position += static_cast<uint32_t>(got);
  count = static_cast<uint16_t>(got);
  return 0;
}

uint16_t DosFileSystem::seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
  if (handle >= kHandleCount || !impl_->handles[handle].isOpen()) return dos_error::kInvalidHandle;
  OpenFile& f = impl_->handles[handle];
  int64_t base = 0;
  switch (origin) {
    case kSeekFromStart:
      base = 0;
      break;
    case kSeekFromCurrent:
      base = f.position;
      break;
    case kSeekFromEnd: {
      if (f.memory) {
        base = static_cast<int64_t>(f.memory->size());
        break;
      }
      struct stat st {};
      if (::fstat(f.fd, &st) != 0) return critical(kCriticalReadFault);
      base = std::min<int64_t>(st.st_size, 0xFFFFFFFF);
      break;
    }
    default:
      return dos_error::kInvalidFunction;
  }
  f.position = static_cast<uint32_t>(static_cast<uint64_t>(base + offset));
  position = f.position;
  return 0;
}

uint16_t DosFileSystem::close(uint16_t handle) {
  if (handle >= kHandleCount || !impl_->handles[handle].isOpen()) return dos_error::kInvalidHandle;
  if (impl_->handles[handle].fd >= 0) ::close(impl_->handles[handle].fd);
  impl_->handles[handle] = OpenFile{};
  return 0;
}

std::optional<std::string> DosFileSystem::dosPathForHost(const fs::path& hostPath) {
  std::vector<std::string> rest;
  bool trailing = false;
  const std::optional<int> drive = impl_->locate(hostPath, rest, trailing);
  if (!drive) return std::nullopt;
  std::string result;
  result += static_cast<char>('A' + *drive);
  result += ":\\";
  // The components are followed through folders and into archives, as
  // far as they name entries.
  Location loc{*drive, {}, {}, kNoArchive};
  bool onDisk = true;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    std::optional<Entry> entry;
    if (onDisk) entry = impl_->findHostEntry(loc, rest[i]);
    if (entry) {
      result += entry->dosName;
      if (i + 1 < rest.size() && (entry->kind == Kind::File || !impl_->enter(loc, *entry))) {
        onDisk = false;
      }
    } else {
      onDisk = false;
      result += bestEffortName(rest[i]);
    }
    if (i + 1 < rest.size()) result += '\\';
  }
  if (trailing && !rest.empty()) result += '\\';
  return result;
}

}  // namespace platform::emulated
