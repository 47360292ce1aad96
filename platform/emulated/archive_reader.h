// Archives read through libarchive, for the emulated DOS that shows them as
// directories: the list of an archive's members and the bytes of one member,
// from a host file or from bytes in memory (the same entry serves the DOS
// layer, the tests and the fuzz target).
//
// Formats: zip first, then 7z, rar (v4 and v5), lha/lzh and tar, the tar
// forms compressed with gzip, bzip2, xz, lzma, lzip, zstd or compress. No
// filter that runs an outside program is enabled.
//
// Hostile archives are held inside these bounds:
// - Member paths are normalised to components: "/" and "\" both separate,
//   empty and "." components drop out, a leading drive ("C:") and leading
//   separators are taken off, and a member with a ".." component or with an
//   over-long path is skipped, so that no name can point outside the archive.
//   Other bytes (control characters, UTF-8) stay; the DOS layer gives such
//   names ~N aliases of DOS's own characters.
// - A listing stops at kMostMembers members, kMostNameBytes bytes of names or
//   kMostListingBytes uncompressed bytes passed over, and keeps what it has;
//   a header that cannot be read ends it the same way.
// - A member is read whole into memory and never past a size limit
//   (kMemberSizeLimit unless the caller asks for less): its declared size is
//   checked first, then the bytes are counted as they are decompressed and
//   the read stops at the limit, which holds off zip bombs whose headers lie.
// - Only regular files and directories are members; links, devices and the
//   like are left out.
// Nothing is ever extracted to disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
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
inline constexpr std::size_t kMostMembers = 65536;
inline constexpr std::size_t kMostPathBytes = 1024;
inline constexpr std::size_t kMostNameBytes = std::size_t{8} << 20;
inline constexpr uint64_t kMostListingBytes = uint64_t{1} << 30;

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
  uint64_t size = 0;  // as the header declares it; 0 when it declares none
  int64_t modified = 0;  // seconds since 1970
  bool encrypted = false;
  std::size_t header = 0;  // its place among all the archive's headers
};

// The members in the order the archive gives them; nothing when the bytes
// are no archive libarchive can open (or the first header cannot be read).
std::optional<std::vector<Member>> readListing(const Source& source);

enum class MemberError { None, NotFound, TooLarge, Encrypted, Damaged };

// The bytes of the member at `header` (Member::header of a listing of the
// same source). On any error `data` is left empty.
MemberError readMember(const Source& source, std::size_t header, std::vector<uint8_t>& data,
                       uint64_t limit = kMemberSizeLimit);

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

}  // namespace platform::emulated::archive
