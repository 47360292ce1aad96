// Archives shown as directories by the emulated DOS (zip, 7z, rar, lha, tar
// and its compressed forms, see archive_reader.h).
//
// An archive's listing is read once and kept while the file stays unchanged
// (at most kCachedArchives archives, the least recently used going first);
// the listings of its folders are laid out as they are asked for. A member
// is read whole into memory when it is opened, up to
// archive::kMemberSizeLimit bytes. A member opens with
//   5 (access denied) when it is encrypted,
//   8 (insufficient memory) when it is larger than the limit,
//   13 (invalid data) when it is damaged.
//
// Internal to the DOS layer (dos_filesystem.h is its public face).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/emulated/dos_listing.h"

namespace platform::emulated::dos_fs {

inline constexpr std::size_t kCachedArchives = 8;
// DOS error codes that only archive members give.
inline constexpr uint16_t kInsufficientMemory = 8;
inline constexpr uint16_t kInvalidData = 13;

class ArchiveFolders {
 public:
  // True when the host file holds an archive that can be listed.
  bool readable(const std::filesystem::path& file);

  // The listing of the folder `inner` (member names joined by '/', "" for
  // the top) of the archive in `file`; nothing when there is no such folder
  // or the archive cannot be read.
  std::shared_ptr<const Listing> listing(const std::filesystem::path& file, const std::string& inner);

  // Opens the member that `entry` (from a listing of `file`) stands for:
  // 0 with its bytes, or a DOS error code.
  uint16_t openMember(const std::filesystem::path& file, const Entry& entry,
                      std::shared_ptr<const std::vector<uint8_t>>& data);

 private:
  // An archive as it was read: its members, its folders and their listings
  // as they are asked for.
  struct OpenArchive {
    Stamp stamp;
    bool trusted = false;
    bool readable = false;
    std::vector<archive::Member> members;
    archive::Folders folders;
    std::unordered_map<std::string, std::shared_ptr<const Listing>> listings;
    uint64_t lastUse = 0;
  };

  // The archive in a host file, read when it is first needed or has
  // changed; nothing when the file is gone or is no file.
  std::shared_ptr<OpenArchive> archiveAt(const std::filesystem::path& file);

  std::unordered_map<std::string, NameTable> tables_;
  std::unordered_map<std::string, std::shared_ptr<OpenArchive>> archives_;
  uint64_t useClock_ = 0;
};

}  // namespace platform::emulated::dos_fs
