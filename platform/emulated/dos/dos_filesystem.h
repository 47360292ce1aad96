// DOS over the host file system, read-only.
//
// Drives map to host folders (C: is "/" unless the configuration maps it
// elsewhere); A: and B: are floppy drives that are never ready. Names are
// shown as DOS shows them: 8.3, upper case, with a stable ~N alias for a host
// name that does not fit, and every alias opens the file it names. Dot-files
// are hidden; anything that is neither a regular file nor a directory (FIFO,
// socket, device) is a system entry, never listed and never opened, so
// nothing can block on it. Wildcards match as DOS matches them. Nothing is
// ever written, created or deleted: opens for writing fail with access
// denied.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/emulated/dos/archive_reader.h"
#include "platform/pc.h"

namespace platform::emulated {

struct DosConfig {
  // Drive letter ('C'..'Z') to host folder. Empty: C: is "/".
  std::map<char, std::filesystem::path> drives;
  // The host folder that is current at start; empty: the process's current
  // directory. It must lie on a mapped drive; the default drive is the one
  // that holds it.
  std::filesystem::path startDirectory;
  // The folder the program was started from, as DOS tells the program in
  // its environment: mapped on the highest free drive letter, above
  // LASTDRIVE, so that no drive list shows it. Empty: none.
  std::filesystem::path programFolder;
  // Present archives (zip, 7z, tar, ...) as directories.
  bool archivesAsDirectories = true;
  // How far an archive's listing and member reads may go (archive_reader.h).
  archive::Bounds archiveBounds;
  // A host folder lists at most this many entries: the first ones in host
  // name order. 65,536 is what a FAT16 directory can hold; art folders hold
  // a few thousand at most.
  std::size_t mostFolderEntries = 65536;
  // Polled by the long loops of archive and folder reading; when it says
  // true, the operation gives up (a listing keeps what it has, an open
  // fails with a DOS error). The front ends' stop request goes here.
  std::function<bool()> stopRequested;
  // Told, once per reading, when a listing is cut short or an archive is
  // refused, with a line that says so for the user ("C:\ART\BIG.TBZ: ...").
  std::function<void(const std::string&)> notice;
};

class DosFileSystem {
 public:
  explicit DosFileSystem(DosConfig config);
  ~DosFileSystem();
  DosFileSystem(const DosFileSystem&) = delete;
  DosFileSystem& operator=(const DosFileSystem&) = delete;

  // The INT 21h services, with the semantics documented in platform/pc.h.
  uint8_t getCurrentDrive();
  uint8_t selectDrive(uint8_t drive);
  // The drive of DosConfig::programFolder (0 = A), if one is mapped.
  std::optional<uint8_t> programDrive() const;
  uint16_t getCurrentDirectory(uint8_t drive, std::string& path);
  uint16_t changeDirectory(std::string_view path);
  uint16_t findFirst(std::string_view pattern, uint16_t attributes, DosSearchRecord& record);
  uint16_t findNext(DosSearchRecord& record);
  DosDiskSpace getDiskFreeSpace(uint8_t drive);
  uint16_t open(std::string_view name, uint8_t accessMode, uint16_t& handle);
  uint16_t read(uint16_t handle, std::span<uint8_t> buffer, uint16_t& count);
  uint16_t seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position);
  uint16_t close(uint16_t handle);

  // The DOS form of a host path ("C:\ART\SOMELO~1.ANS"), for the command
  // tail; nothing when the path lies on no mapped drive. The last component
  // may hold wildcards and need not exist.
  std::optional<std::string> dosPathForHost(const std::filesystem::path& hostPath);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::emulated
