// Drives and paths of the emulated DOS: which host folder each drive letter
// maps to, each drive's current directory, and how a DOS path is followed
// through host folders and into archives.
//
// Paths are worked out at the DOS level: a drive keeps its current
// directory as the list of its DOS components together with the host names
// they stand for, ".." drops the last one (and does nothing at the root), so
// no path can leave the drive's host folder through "..". ".." at an
// archive's top leads back to the folder that holds it. Names are looked up
// in the folders' names (dos_host_folders.h, dos_archive_folders.h), so a
// name that is not there is not found without reading the folder again, and
// following a path never looks at every entry of the folders on its way.
//
// Internal to the DOS layer (dos_filesystem.h is its public face).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emulated/dos/dos_archive_folders.h"
#include "platform/emulated/dos/dos_filesystem.h"
#include "platform/emulated/dos/dos_host_folders.h"
#include "platform/emulated/dos/dos_listing.h"

namespace platform::emulated::dos_fs {

inline constexpr int kDriveLetters = 26;
inline constexpr int kFloppyDrives = 2;  // A: and B:
// A current directory may be up to 76 characters long (DOS allows 63), so
// that drive, colon, backslash and path fit the run-time's 79 characters.
inline constexpr std::size_t kCurrentPathMax = 76;
inline constexpr std::size_t kNoArchive = static_cast<std::size_t>(-1);

// A folder as DOS reaches it.
struct Location {
  int drive = 0;
  std::vector<std::string> dos;        // DOS components below the root
  std::vector<std::string> host;       // the host names (or member names) they stand for
  std::size_t archiveAt = kNoArchive;  // the index in `host` of the archive file, if any
};

class DosPaths {
 public:
  struct Drive {
    bool mapped = false;
    std::filesystem::path root;           // absolute, lexically normal
    std::filesystem::path canonicalRoot;  // with symbolic links resolved
    std::vector<std::string> dos;
    std::vector<std::string> host;
    std::size_t archiveAt = kNoArchive;
  };

  // Maps the drives and enters the start directory.
  explicit DosPaths(const DosConfig& config);

  std::array<Drive, kDriveLetters> drives{};
  int currentDrive = 2;
  uint8_t driveCount = 0;  // LASTDRIVE
  int programDrive = -1;   // the program's folder's drive, above LASTDRIVE; -1: none

  // 0 when the drive can be read; 15 when it does not exist; the critical
  // error for the floppies, which never hold a disk.
  uint16_t checkDrive(int drive) const;
  // Takes a "X:" prefix off `path`; the drive it names, or the current one.
  int takeDrive(std::string_view& path) const;

  Location currentOf(int drive) const;
  void setCurrent(const Location& loc);
  // The host folder of a location outside archives; the archive file of one
  // inside.
  std::filesystem::path hostPathOf(const Location& loc) const;
  static std::size_t joinedLength(const std::vector<std::string>& parts);

  // The listing of a location; nothing when it is absent (or no folder), an
  // empty one when a host folder cannot be read.
  std::shared_ptr<const Listing> listingOf(const Location& loc);
  // The same entries without sizes, times and read-only bits, which is all
  // that following a path needs.
  std::shared_ptr<const Listing> namesOf(const Location& loc);
  // The visible entry of a location that DOS calls `dosName` (its kind and
  // names only).
  std::optional<Entry> findEntry(const Location& loc, const std::string& dosName);
  // The visible entry of a location with the host name `hostName` (its
  // kind and names only).
  std::optional<Entry> findHostEntry(const Location& loc, const std::string& hostName);

  // Steps into a directory or an archive entry of `loc`; false for an
  // archive that cannot be read.
  bool enter(Location& loc, const Entry& entry);
  // Follows a DOS directory path from `loc`; 3 when a component is not a
  // directory there.
  uint16_t walk(Location& loc, std::string_view path);
  // Splits "X:DIR\NAME" into the folder, resolved, and the last component.
  uint16_t resolveParent(std::string_view path, Location& loc, std::string_view& last);
  // The drive and host components of a host path; nothing when it lies on
  // no mapped drive.
  std::optional<int> locate(const std::filesystem::path& hostPath, std::vector<std::string>& rest,
                            bool& trailingSeparator) const;

  // Opens the archive member that `entry` of `loc` stands for.
  uint16_t openMember(const Location& loc, const Entry& entry, MemberBytes& bytes);

 private:
  void setRoot(int index, const std::filesystem::path& folder);
  std::optional<Entry> find(const Location& loc, const std::string& name,
                            const Entry* (Listing::*lookup)(std::string_view) const);
  static void leave(Location& loc);
  // The folder inside the archive, its member names joined by '/'.
  static std::string innerPathOf(const Location& loc);

  HostFolders hostFolders_;
  ArchiveFolders archiveFolders_;
};

}  // namespace platform::emulated::dos_fs
