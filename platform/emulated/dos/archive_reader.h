// Archives read through libarchive, for the emulated DOS that shows them as
// directories: the list of an archive's members and the bytes of one member,
// from a host file or from bytes in memory (the same entry serves the DOS
// layer, the tests and the fuzz target).
//
// Formats: zip first, then 7z, rar (v4 and v5), lha/lzh and tar, the tar
// forms compressed with gzip, bzip2, xz, lzma, lzip, zstd or compress. No
// filter that runs an outside program is enabled.
//
// Hostile archives are held inside bounds in time as well as in size (see
// Bounds; each default is far above any real art pack and far below what
// would strain the host):
// - Member paths are normalised to components: "/" and "\" both separate,
//   empty and "." components drop out, a leading drive ("C:") and leading
//   separators are taken off, and a member with a ".." component or with an
//   over-long path is skipped, so that no name can point outside the archive.
//   Other bytes (control characters, UTF-8) stay; the DOS layer gives such
//   names ~N aliases of DOS's own characters. Names the archive stores as
//   Unicode come as UTF-8 whatever the locale; a member whose name cannot be
//   decoded is left out and counted (Listing::unnamed).
// - A listing stops at `members` members, `nameBytes` bytes of names or
//   `decodedBytes` bytes decompressed, and keeps what it has, saying why it
//   stopped (Listing::cut); a header that cannot be read ends it the same
//   way. A 7z archive whose header would unpack to more than `headerBytes`
//   (a header that declares millions of entries) is refused before
//   libarchive expands it.
// - Where passing over a member means decompressing it (tar inside a
//   compression filter, 7z and rar, whose members share solid blocks), the
//   listing reads every member's bytes itself, in blocks, counting them and
//   polling `stop`, rather than leaving libarchive to skip them in one call
//   that nothing can bound. Where a member can be passed over by seeking
//   (zip, plain tar, lha), its bytes are read only while `probeBytes` last:
//   none by default, since an open there costs that member alone and
//   reading every member would make entering a large zip slow.
// - The listing keeps what it read: each member's true size and its last
//   kTailBytes (where a SAUCE record sits), and the whole bytes of members
//   up to `cachedBytes` in all, so that probing the members' titles and
//   opening small members costs no second pass over the archive.
// - A member is read whole into memory and never past `memberBytes`: its
//   declared size is checked first, then the bytes are counted as they are
//   decompressed and the read stops at the limit, which holds off zip bombs
//   whose headers lie. What must be decompressed in front of the member (in
//   a compressed tar or a solid archive) counts against `decodedBytes`.
// - Only regular files and directories are members; links, devices and the
//   like are left out.
// Nothing is ever extracted to disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::emulated::archive {

// 16 MiB: far above any art file (the viewer shows at most 255 rows), far
// below what would strain the host.
inline constexpr uint64_t kMemberSizeLimit = uint64_t{16} << 20;
// A FAT16 directory holds at most 65,536 entries; the largest art packs
// hold a few thousand.
inline constexpr std::size_t kMostMembers = 65536;
inline constexpr std::size_t kMostPathBytes = 1024;
inline constexpr std::size_t kMostNameBytes = std::size_t{8} << 20;
// About a second of bzip2 (the slowest filter) on the host; art packs
// unpack to a few MiB, the largest collections to tens.
inline constexpr uint64_t kMostDecodedBytes = uint64_t{256} << 20;
// A 7z header of 65,536 members with long names unpacks to about 4 MiB; at
// the 4 bytes a member needs at least, 4 MiB holds a million, which
// libarchive expands to about 100 MB: bounded, where 40 million are not.
inline constexpr uint64_t kMostHeaderBytes = uint64_t{4} << 20;
// Where members are reached by seeking, the listing reads none of them.
inline constexpr uint64_t kMostProbedBytes = 0;
// Whole members kept per archive (at most 8 archives are kept): a pack of
// art files of a few KiB each opens from memory; 128 MiB at worst in all.
inline constexpr uint64_t kMostCachedBytes = uint64_t{16} << 20;
inline constexpr std::size_t kTailBytes = 128;  // a SAUCE record

struct Bounds {
  uint64_t memberBytes = kMemberSizeLimit;
  std::size_t members = kMostMembers;
  std::size_t nameBytes = kMostNameBytes;
  uint64_t decodedBytes = kMostDecodedBytes;
  uint64_t headerBytes = kMostHeaderBytes;
  uint64_t probeBytes = kMostProbedBytes;
  uint64_t cachedBytes = kMostCachedBytes;
  // Polled between blocks (at most every 64 KiB decompressed); true ends
  // the operation.
  std::function<bool()> stop;

  bool stopped() const { return stop && stop(); }
};

// Where the archive's bytes come from: a host file or memory that outlives
// the calls.
struct Source {
  std::filesystem::path file;
  std::span<const uint8_t> bytes;
  bool inMemory = false;

  static Source fromFile(std::filesystem::path path) { return Source{std::move(path), {}, false}; }
  static Source fromBytes(std::span<const uint8_t> data) { return Source{{}, data, true}; }
};

struct Member {
  std::vector<std::string> path;  // normalised components, never empty
  bool directory = false;
  uint64_t size = 0;     // as the header declares it (0 when it declares none), or as read
  int64_t modified = 0;  // seconds since 1970
  bool encrypted = false;
  std::size_t header = 0;  // its place among all the archive's headers
  // Bytes that must be decompressed in front of its own to reach it: 0
  // where members are reached by seeking.
  uint64_t before = 0;
  // The listing read all its bytes: `size` is exact and `tail` holds its
  // last bytes (up to kTailBytes), `bytes` all of them while the cache
  // lasted.
  bool measured = false;
  std::vector<uint8_t> tail;
  std::shared_ptr<const std::vector<uint8_t>> bytes;
};

// Why a listing stopped before the archive's end.
enum class Cut { None, Members, NameBytes, DecodedBytes, Damaged, Stopped };

struct Listing {
  std::vector<Member> members;  // in the order the archive gives them
  Cut cut = Cut::None;
  // Files and folders left out because their names cannot be read (a name
  // stored as Unicode that does not decode).
  std::size_t unnamed = 0;
};

// Why an archive could not be listed at all.
enum class Refusal { None, NoArchive, HeaderTooLarge, Stopped };

// The listing; nothing when the bytes are no archive libarchive can open,
// the first header cannot be read, or a 7z header is past the bound
// (`refusal` says which).
std::optional<Listing> readListing(const Source& source, const Bounds& bounds = {}, Refusal* refusal = nullptr);

enum class MemberError { None, NotFound, TooLarge, Encrypted, Damaged, Stopped };

// The bytes of the member at `header` (Member::header of a listing of the
// same source). On any error `data` is left empty.
MemberError readMember(const Source& source, std::size_t header, std::vector<uint8_t>& data, const Bounds& bounds);
MemberError readMember(const Source& source, std::size_t header, std::vector<uint8_t>& data,
                       uint64_t limit = kMemberSizeLimit);
// The bytes of a member of a listing of the same source. Where the listing
// measured the member, a read that gives another number of bytes is
// Damaged: a broken archive can give a member's bytes differently when it
// is passed over rather than read (as a zip whose local headers and central
// directory disagree does), and the file must not show one size in its
// folder and other bytes when opened.
MemberError readMember(const Source& source, const Member& member, std::vector<uint8_t>& data, const Bounds& bounds);

// Reads members of one source in the order of their headers through one
// open reader: a member at or after where the last read stopped is reached
// from there, so that reading every member of an archive in turn costs one
// pass over it rather than one pass a member (a zip's headers are read in
// order, and each costs a conversion of its time). A member before it
// starts a new reader. The bytes are those readMember gives.
class MemberCursor {
 public:
  explicit MemberCursor(Source source);
  ~MemberCursor();
  MemberCursor(const MemberCursor&) = delete;
  MemberCursor& operator=(const MemberCursor&) = delete;

  MemberError read(const Member& member, std::vector<uint8_t>& data, const Bounds& bounds);
  // True when the member at `header` is reached without starting again;
  // `ahead` then says how many headers lie between.
  bool reaches(std::size_t header, std::size_t& ahead) const;

 private:
  struct Open;
  Source source_;
  std::unique_ptr<Open> open_;
};

// The components of a member path as the listing keeps them; nothing when
// the member is to be skipped.
std::optional<std::vector<std::string>> normalizeMemberPath(std::string_view path);

// True for a host file name that names an archive the DOS layer opens as a
// directory (by its extension, case-insensitive: .zip .7z .rar .lha .lzh
// .tar .tgz .tbz .tbz2 .txz .tzst and .tar.gz/.bz2/.xz/.lzma/.lz/.zst/.Z).
bool hasArchiveName(std::string_view hostName);

// The archive as folders: each folder (its components joined by '/', "" for
// the top) with its children. Folders that only appear in members' paths are
// made up; a later member of the same path replaces an earlier one, and a
// folder wins over a file of the same name.
struct Child {
  std::string name;
  bool directory = false;
  std::size_t member = kNoMember;  // index into the listing; none for a made-up folder

  static constexpr std::size_t kNoMember = static_cast<std::size_t>(-1);
};
using Folders = std::unordered_map<std::string, std::vector<Child>>;
Folders buildFolders(const std::vector<Member>& members);

// A short English description of why a listing stopped.
std::string_view describe(Cut cut);

// What is said of the members a listing left out for their names
// ("2 members left out: their names cannot be read"); empty when it left
// none out.
std::string describeUnnamed(std::size_t unnamed);

}  // namespace platform::emulated::archive
