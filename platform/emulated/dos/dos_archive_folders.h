// Archives shown as directories by the emulated DOS (zip, 7z, rar, lha, tar
// and its compressed forms, see archive_reader.h).
//
// An archive's listing is read once, in one pass within the bounds of
// archive_reader.h, and kept while the file stays unchanged (at most
// kCachedArchives archives, the least recently used going first); the
// listings of its folders are laid out as they are asked for. What is kept
// is the process's, shared by every file system in it (SharedArchives): an
// export that draws each member of a pack on a machine of its own lists the
// pack once, not once a member. A file system that has given a folder of
// an archive its DOS names keeps them through the archive's changes, as
// for host folders. A member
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
#include <mutex>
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

// An archive as one reading listed it, and the listings of its folders
// laid out with names given afresh; never changed but for the folders laid
// out as they are asked for.
struct ListedArchive {
  std::filesystem::path file;
  Stamp stamp;
  bool trusted = false;  // read after the file system's clock moved past its stamp
  bool readable = false;
  archive::Refusal refusal = archive::Refusal::None;
  archive::Cut cut = archive::Cut::None;
  std::size_t unnamed = 0;
  std::vector<archive::Member> members;
  archive::Folders folders;

  // The bytes of a member, read through one of the archive's cursors: the
  // free one nearest in front of it, or a new one (at most kCursors; when
  // all are busy, a reader of its own). The members of a pack drawn in turn
  // on a few threads cost about a pass over it each.
  archive::MemberError readMember(const archive::Member& member, std::vector<uint8_t>& data,
                                  const archive::Bounds& bounds) const;

  // The listing of the folder `inner` laid out once with names given
  // afresh, and those names; nothing when there is no such folder.
  struct LaidOut {
    std::shared_ptr<const Listing> listing;
    std::shared_ptr<const NameTable> names;
  };
  LaidOut layOut(const std::string& inner) const;
  // The same with the names that `table` gives and keeps.
  std::shared_ptr<const Listing> layOut(const std::string& inner, NameTable& table) const;

 private:
  std::vector<Candidate> candidatesOf(const std::vector<archive::Child>& children) const;

  mutable std::mutex mutex_;
  mutable std::unordered_map<std::string, LaidOut> laidOut_;
  static constexpr std::size_t kCursors = 8;
  struct Cursor {
    explicit Cursor(const std::filesystem::path& file) : cursor(archive::Source::fromFile(file)) {}
    archive::MemberCursor cursor;
    bool busy = false;
  };
  mutable std::mutex cursorMutex_;
  mutable std::vector<std::unique_ptr<Cursor>> cursors_;
};

// The archives listed in this process, kept while their files stay as they
// were (at most kCachedArchives); safe to use from any thread, and an
// archive that several threads ask for at once is read once.
class SharedArchives {
 public:
  static SharedArchives& process();

  // The archive in the host file `file` listed within `bounds`: kept, or
  // read now; nothing when the file is gone or is no regular file. A
  // listing that was stopped is given to the caller alone.
  std::shared_ptr<const ListedArchive> listed(const std::filesystem::path& file, const archive::Bounds& bounds);

  // How many times an archive has been read to list it.
  std::size_t readings() const;

 private:
  struct Slot {
    std::mutex reading;  // held while the archive is read
    std::shared_ptr<const ListedArchive> archive;
    uint64_t lastUse = 0;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<Slot>> slots_;
  uint64_t useClock_ = 0;
  std::size_t readings_ = 0;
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
    std::shared_ptr<const ListedArchive> listed;
    std::unordered_map<std::string, std::shared_ptr<const Listing>> listings;
    uint64_t lastUse = 0;
  };

  // The archive in a host file, read when it is first needed or has
  // changed; nothing when the file is gone or is no file.
  std::shared_ptr<OpenArchive> archiveAt(const std::filesystem::path& file);

  uint16_t readWhole(const ListedArchive& listed, const archive::Member& member,
                     std::shared_ptr<const std::vector<uint8_t>>& data) const;

  archive::Bounds bounds_;
  std::function<void(const std::string&)> notice_;
  // The names of each folder laid out here: the shared listing's while the
  // archive is as it was first listed here, a table of our own once it has
  // changed.
  std::unordered_map<std::string, NameTable> tables_;
  std::unordered_map<std::string, std::shared_ptr<const NameTable>> sharedNames_;
  std::unordered_map<std::string, std::shared_ptr<OpenArchive>> archives_;
  uint64_t useClock_ = 0;
};

}  // namespace platform::emulated::dos_fs
