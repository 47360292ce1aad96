// DOS over the host file system, read-only: the INT 21h services put
// together from their parts.
//
//   dos_paths       drives, current directories, following DOS paths
//   dos_host_folders, dos_archive_folders
//                   the listings of host folders and archives, kept
//   dos_listing     entries, DOS names and aliases, the name tables
//   dos_searches    find-first and find-next
//   dos_handles     open files, reads and seeks
//
// Choices where DOS versions differ or the host adds cases DOS never had:
// - A find-first that matches nothing gives 18 (no more files), 3 when its
//   directory does not exist.
// - Free space is the host file system's, in FAT16's terms (see
//   getDiskFreeSpace).
#include "platform/emulated/dos/dos_filesystem.h"

#include <sys/statvfs.h>

#include <algorithm>

#include "platform/emulated/dos/dos_handles.h"
#include "platform/emulated/dos/dos_names.h"
#include "platform/emulated/dos/dos_paths.h"
#include "platform/emulated/dos/dos_searches.h"

namespace platform::emulated {

namespace fs = std::filesystem;
using namespace dos_fs;

namespace {

constexpr uint16_t kBytesPerSector = 512;
constexpr uint16_t kMostClusters = 65524;  // FAT16's limit
constexpr uint16_t kMostSectorsPerCluster = 64;

// A name that DOS would read for a host name that has no entry (yet): the
// 8.3 form as near as it comes.
std::string bestEffortName(std::string_view hostName) {
  using namespace dos_names;
  if (auto s = shortNameOf(hostName)) return *s;
  if (auto n = normalizeComponent(hostName, true)) return *n;
  const AliasStem stem = aliasStemOf(hostName);
  std::string name = stem.base.substr(0, 8);
  if (!stem.extension.empty()) name += "." + stem.extension;
  return name;
}

}  // namespace

struct DosFileSystem::Impl {
  explicit Impl(const DosConfig& config) : paths(config) {}

  DosPaths paths;
  SearchTable searches;
  HandleTable handles;
};

DosFileSystem::DosFileSystem(DosConfig config) : impl_(std::make_unique<Impl>(config)) {}
DosFileSystem::~DosFileSystem() = default;

uint8_t DosFileSystem::getCurrentDrive() { return static_cast<uint8_t>(impl_->paths.currentDrive); }

uint8_t DosFileSystem::selectDrive(uint8_t drive) {
  DosPaths& paths = impl_->paths;
  // Selecting a drive does not touch its disk: the empty floppies can be
  // made current.
  if (drive < kFloppyDrives || (drive < kDriveLetters && paths.drives[drive].mapped)) {
    paths.currentDrive = drive;
  }
  return paths.driveCount;
}

std::optional<uint8_t> DosFileSystem::programDrive() const {
  if (impl_->paths.programDrive < 0) return std::nullopt;
  return static_cast<uint8_t>(impl_->paths.programDrive);
}

uint16_t DosFileSystem::getCurrentDirectory(uint8_t drive, std::string& path) {
  DosPaths& paths = impl_->paths;
  const int index = drive == 0 ? paths.currentDrive : drive - 1;
  if (const uint16_t error = paths.checkDrive(index); error != 0) return error;
  path.clear();
  for (const std::string& part : paths.drives[index].dos) {
    if (!path.empty()) path += '\\';
    path += part;
  }
  return 0;
}

uint16_t DosFileSystem::changeDirectory(std::string_view path) {
  DosPaths& paths = impl_->paths;
  const int drive = paths.takeDrive(path);
  if (const uint16_t error = paths.checkDrive(drive); error != 0) return error;
  Location loc = paths.currentOf(drive);
  if (const uint16_t error = paths.walk(loc, path); error != 0) return error;
  if (DosPaths::joinedLength(loc.dos) > kCurrentPathMax) return dos_error::kPathNotFound;
  paths.setCurrent(loc);
  return 0;
}

uint16_t DosFileSystem::findFirst(std::string_view pattern, uint16_t attributes, DosSearchRecord& record) {
  Location loc;
  std::string_view last;
  if (const uint16_t error = impl_->paths.resolveParent(pattern, loc, last); error != 0) return error;
  const std::shared_ptr<const Listing> listing = impl_->paths.listingOf(loc);
  if (!listing) return dos_error::kPathNotFound;
  return impl_->searches.findFirst(listing, loc.drive, loc.dos.empty(), last, attributes, record);
}

uint16_t DosFileSystem::findNext(DosSearchRecord& record) { return impl_->searches.findNext(record); }

DosDiskSpace DosFileSystem::getDiskFreeSpace(uint8_t drive) {
  DosPaths& paths = impl_->paths;
  const int index = drive == 0 ? paths.currentDrive : drive - 1;
  DosDiskSpace space;  // AX = FFFFh: rejected
  if (paths.checkDrive(index) != 0) return space;

  uint64_t total = 0;
  uint64_t free = 0;
  struct statvfs vfs {};
  if (::statvfs(paths.drives[index].root.c_str(), &vfs) == 0) {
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
  DosPaths& paths = impl_->paths;
  const uint8_t access = accessMode & 0x07;
  if (access > kOpenReadWrite) return dos_error::kInvalidAccessCode;
  Location loc;
  std::string_view last;
  if (const uint16_t error = paths.resolveParent(name, loc, last); error != 0) return error;
  const std::optional<std::string> dosName = dos_names::normalizeComponent(last, false);
  if (!dosName) return dos_error::kFileNotFound;
  const std::optional<Entry> entry = paths.findEntry(loc, *dosName);
  if (!entry) return dos_error::kFileNotFound;
  if (entry->kind != Kind::File) return dos_error::kAccessDenied;
  // Nothing is ever written.
  if (access != kOpenRead) return dos_error::kAccessDenied;
  if (impl_->handles.full()) return dos_error::kTooManyOpenFiles;

  if (loc.archiveAt != kNoArchive) {
    MemberBytes bytes;
    if (const uint16_t error = paths.openMember(loc, *entry, bytes); error != 0) return error;
    return impl_->handles.openMember(std::move(bytes), handle);
  }
  return impl_->handles.openHostFile(paths.hostPathOf(loc) / entry->hostName, handle);
}

uint16_t DosFileSystem::read(uint16_t handle, std::span<uint8_t> buffer, uint16_t& count) {
  return impl_->handles.read(handle, buffer, count);
}

uint16_t DosFileSystem::seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
  return impl_->handles.seek(handle, origin, offset, position);
}

uint16_t DosFileSystem::close(uint16_t handle) { return impl_->handles.close(handle); }

std::optional<std::string> DosFileSystem::dosPathForHost(const fs::path& hostPath) {
  DosPaths& paths = impl_->paths;
  std::vector<std::string> rest;
  bool trailing = false;
  const std::optional<int> drive = paths.locate(hostPath, rest, trailing);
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
    if (onDisk) entry = paths.findHostEntry(loc, rest[i]);
    if (entry) {
      result += entry->dosName;
      if (i + 1 < rest.size() && (entry->kind == Kind::File || !paths.enter(loc, *entry))) {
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
