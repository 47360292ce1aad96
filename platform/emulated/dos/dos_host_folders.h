// Listings of host folders for the emulated DOS, read once and kept.
//
// A folder is known at two levels. Its names: the entries' names and kinds
// as the folder itself gives them (one read of the folder; only symbolic
// links and entries of unknown type are looked at one by one), enough to
// give every entry its DOS name and to follow a path through it. Its
// listing: the names with each entry's size, time and read-only bit, which
// takes a look at every entry and is made only when a search asks for it.
// Both come from the same name table, so an alias found while following a
// path is the alias a listing shows. A name that is a valid 8.3 name as it
// stands, in a folder whose names are not known yet, is looked up on its
// own: no listing could give that name to another entry.
//
// A folder's names and listing are kept (at most
// kCachedFolders folders and kCachedEntries entries, the least recently used
// going first) while the folder's inode, modification and change times stay
// as they were. A listing taken within the same tick of the file system's
// clock as the folder's last change is not trusted, since a change in that
// tick would leave the times as they were; it is read again next time.
// Symbolic links are followed to what they point to: a link to a directory
// is a directory, a link to a device or to nothing is a system entry and is
// left out, like FIFOs, sockets and devices. A folder that cannot be read
// lists as empty.
//
// A folder lists at most Options::mostEntries entries, the first ones in
// host name order, so that a folder of hundreds of thousands of files costs
// a bounded listing that is kept like any other; `notice` is told when a
// folder is cut so. Reading a folder polls `stop` between blocks of
// entries; a reading that was stopped keeps what it has, is not kept, and
// is read again next time.
//
// Internal to the DOS layer (dos_filesystem.h is its public face).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/emulated/dos/dos_listing.h"

namespace platform::emulated::dos_fs {

inline constexpr std::size_t kCachedFolders = 64;
inline constexpr std::size_t kCachedEntries = 256 * 1024;

class HostFolders {
 public:
  struct Options {
    bool archivesAsDirectories = true;  // archive files list as directories
    std::size_t mostEntries = 65536;
    std::function<bool()> stop;
    std::function<void(const std::string&)> notice;
  };
  explicit HostFolders(Options options) : options_(std::move(options)) {}

  // The listing of a host folder; nothing when it is absent or no folder,
  // an empty one when it cannot be read.
  std::shared_ptr<const Listing> listing(const std::filesystem::path& dir);
  // The same entries and DOS names without sizes, times and read-only bits
  // (left 0 unless the listing has been made already).
  std::shared_ptr<const Listing> names(const std::filesystem::path& dir);

  // The entry of `dir` whose host name is `name` when `name` is a valid 8.3
  // name as it stands and the folder's names are not known yet, so that the
  // entry's DOS name is `name` whatever else the folder holds; nothing when
  // that cannot be told without the folder's names. `certain` tells which.
  std::optional<Entry> lookupAsItStands(const std::filesystem::path& dir, const std::string& name, bool& certain);

 private:
  struct CachedFolder {
    std::shared_ptr<const Listing> names;
    std::shared_ptr<const Listing> listing;  // made when a search asks
    Stamp stamp;
    bool trusted = false;
    uint64_t lastUse = 0;
  };

  // The kept folder, read again when it has changed (with every entry's
  // facts when `withFacts`); nothing when it is absent or no folder;
  // `unreadable` when it cannot be read.
  std::shared_ptr<CachedFolder> folder(const std::filesystem::path& dir, bool withFacts, bool& unreadable);
  std::shared_ptr<const Listing> read(const std::filesystem::path& dir, const std::string& key, const struct stat& st,
                                      bool withFacts, bool& unreadable, bool& complete);
  void remember(const std::string& key, const std::shared_ptr<CachedFolder>& folder);
  Kind kindOfName(const std::string& name, Kind kind) const;

  Options options_;
  std::unordered_map<std::string, NameTable> tables_;
  std::unordered_map<std::string, std::shared_ptr<CachedFolder>> folders_;
  std::size_t cachedEntries_ = 0;
  uint64_t useClock_ = 0;
};

}  // namespace platform::emulated::dos_fs
