// Archives shown as directories by the emulated DOS (zip, 7z, rar, lha, tar
// and its compressed forms, see archive_reader.h).
//
// An archive's listing is read once, in one pass within the bounds of
// archive_reader.h, and kept while the file stays unchanged (at most
// kCachedArchives archives, the least recently used going first); the
// listings of its folders are laid out as they are asked for. A member
// opens from what the listing kept where it can: its whole bytes, or, for a
// member the listing read to its end, its size and last bytes, so that
// reading a SAUCE record costs nothing more; the rest of such a member is
// read when a read asks for it. Other members are read whole into memory
// when they are opened. A member opens with
//   5 (access denied) when it is encrypted,
//   8 (insufficient memory) when it, or it with what must be decompressed
//     in front of it, is larger than the bounds,
//   13 (invalid data) when it is damaged,
//   150 + 0Bh (read fault) when a stop was requested.
// A listing that was cut short, or an archive refused for its header, is
// told to `notice` once per reading.
//
// Internal to the DOS layer (dos_filesystem.h is its public face).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/emulated/dos/dos_listing.h"
#include "platform/pc.h"

namespace platform::emulated::dos_fs {

inline constexpr std::size_t kCachedArchives = 8;
// DOS error codes that only archive members give.
inline constexpr uint16_t kInsufficientMemory = 8;
inline constexpr uint16_t kInvalidData = 13;
inline constexpr uint16_t kReadFault = dos_error::kCriticalBase + 0x0B;

// How an opened member's bytes come: all at once, or its size and last
// bytes with a way to read the rest.
struct MemberBytes {
  std::shared_ptr<const std::vector<uint8_t>> whole;
  uint64_t size = 0;
  std::vector<uint8_t> tail;
  std::function<uint16_t(std::shared_ptr<const std::vector<uint8_t>>&)> load;
};

class ArchiveFolders {
 public:
  ArchiveFolders(archive::Bounds bounds, std::function<void(const std::string&)> notice)
      : bounds_(std::move(bounds)), notice_(std::move(notice)) {}

  // True when the host file holds an archive that can be listed.
  bool readable(const std::filesystem::path& file);

  // The listing of the folder `inner` (member names joined by '/', "" for
  // the top) of the archive in `file`; nothing when there is no such folder
  // or the archive cannot be read.
  std::shared_ptr<const Listing> listing(const std::filesystem::path& file, const std::string& inner);

  // Opens the member that `entry` (from a listing of `file`) stands for:
  // 0 with its bytes, or a DOS error code.
  uint16_t openMember(const std::filesystem::path& file, const Entry& entry, MemberBytes& bytes);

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

  uint16_t readWhole(const std::filesystem::path& file, const archive::Member& member,
                     std::shared_ptr<const std::vector<uint8_t>>& data) const;

  archive::Bounds bounds_;
  std::function<void(const std::string&)> notice_;
  std::unordered_map<std::string, NameTable> tables_;
  std::unordered_map<std::string, std::shared_ptr<OpenArchive>> archives_;
  uint64_t useClock_ = 0;
};

}  // namespace platform::emulated::dos_fs
