// Listings of host folders for the emulated DOS, read once and kept.
//
// A folder's entries with their DOS names are read once and kept (at most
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
// Internal to the DOS layer (dos_filesystem.h is its public face).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/emulated/dos_listing.h"

namespace platform::emulated::dos_fs {

inline constexpr std::size_t kCachedFolders = 64;
inline constexpr std::size_t kCachedEntries = 256 * 1024;

class HostFolders {
 public:
  // `archivesAsDirectories`: archive files list as directories.
  explicit HostFolders(bool archivesAsDirectories) : archivesAsDirectories_(archivesAsDirectories) {}

  // The listing of a host folder; nothing when it is absent or no folder,
  // an empty one when it cannot be read.
  std::shared_ptr<const Listing> listing(const std::filesystem::path& dir);

 private:
  struct CachedFolder {
    std::shared_ptr<const Listing> listing;
    Stamp stamp;
    bool trusted = false;
    uint64_t lastUse = 0;
  };

  void remember(const std::string& key, CachedFolder folder);

  bool archivesAsDirectories_;
  std::unordered_map<std::string, NameTable> tables_;
  std::unordered_map<std::string, CachedFolder> folders_;
  std::size_t cachedEntries_ = 0;
  uint64_t useClock_ = 0;
};

}  // namespace platform::emulated::dos_fs
