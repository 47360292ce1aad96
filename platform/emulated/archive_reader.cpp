/*
 * Lists an archive's members, reads one member's bytes and arranges a listing as a tree of
 * folders. A listing and a member read each open their own Reader and walk the headers from the
 * start, so nothing stays open between calls. What links them is the header's number: readListing
 * stores it in each Member, and readMember counts forward to it over the same source. buildFolders
 * works on the finished listing alone, and its children refer to members by index in that vector,
 * not by header number.
 */
#include "platform/emulated/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace platform::emulated::archive {

namespace {

// Used both as the block size for reading a descriptor and as the most that readMember grows its
// buffer by in one step.
constexpr std::size_t kReadBlock = 64 * 1024;

// One libarchive reader over a source, closed with it.
class Reader {
 public:
  explicit Reader(const Source& source) : archive_(archive_read_new()) {
    if (archive_ == nullptr) return;
    archive_read_support_format_zip(archive_);
    archive_read_support_format_7zip(archive_);
    archive_read_support_format_rar(archive_);
    archive_read_support_format_rar5(archive_);
    archive_read_support_format_lha(archive_);
    archive_read_support_format_tar(archive_);
    archive_read_support_filter_gzip(archive_);
    archive_read_support_filter_bzip2(archive_);
    archive_read_support_filter_xz(archive_);
    archive_read_support_filter_lzma(archive_);
    archive_read_support_filter_lzip(archive_);
    archive_read_support_filter_zstd(archive_);
    archive_read_support_filter_compress(archive_);
    int result = ARCHIVE_FATAL;
    if (source.inMemory) {
      result = archive_read_open_memory(archive_, source.bytes.data(), source.bytes.size());
    } else {
      // Our own descriptor, non-blocking and checked to be a regular file,
      // so that a name that turned into a FIFO cannot hold the open.
      fd_ = ::open(source.file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      struct stat st {};
      // The type is checked on the open descriptor, not on the name, so the file tested is the one
      // that is read. When a check fails, `result` stays ARCHIVE_FATAL and the reader counts as
      // not open.
      if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        result = archive_read_open_fd(archive_, fd_, kReadBlock);
      }
    }
    open_ = result == ARCHIVE_OK || result == ARCHIVE_WARN;
  }
  // The archive goes first because it reads through the descriptor; archive_read_open_fd leaves
  // closing that descriptor to us.
  ~Reader() {
    if (archive_ != nullptr) archive_read_free(archive_);
    if (fd_ >= 0) ::close(fd_);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool isOpen() const { return open_; }
  struct archive* get() const { return archive_; }

  // ARCHIVE_OK with the next header, ARCHIVE_EOF at the end, anything else
  // when the archive cannot be read further.
  int next(struct archive_entry*& entry) {
    const int result = archive_read_next_header(archive_, &entry);
    // A warning still delivers a usable header. Listing and member read both step through here, so
    // they count headers alike.
    if (result == ARCHIVE_OK || result == ARCHIVE_WARN) return ARCHIVE_OK;
    return result == ARCHIVE_EOF ? ARCHIVE_EOF : ARCHIVE_FATAL;
  }

 private:
  struct archive* archive_;
  int fd_ = -1;
  bool open_ = false;
};

bool isSeparator(char c) { return c == '/' || c == '\\'; }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the name's letters are folded, so `suffix` must be given in lower case.
bool endsWithNoCase(std::string_view name, std::string_view suffix) {
  if (name.size() <= suffix.size()) return false;  // a bare ".zip" names nothing
  const std::string_view tail = name.substr(name.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(),
                    [](char a, char b) { return lowerAscii(a) == b; });
}

}  // namespace

// "C:\ART\.\X.ANS" gives {"ART", "X.ANS"} and "ART/" gives {"ART"}, while "ART/../X", "C:" and "/"
// give nothing. The length limit applies to the path as it came, drive letter included.
std::optional<std::vector<std::string>> normalizeMemberPath(std::string_view path) {
  if (path.empty() || path.size() > kMostPathBytes) return std::nullopt;
  // A drive letter in front ("C:\ART\X.ANS", "C:X.ANS") is taken off.
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
  std::vector<std::string> components;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = i;
    while (j < path.size() && !isSeparator(path[j])) ++j;
    const std::string_view component = path.substr(i, j - i);
    if (component == "..") return std::nullopt;
    if (!component.empty() && component != ".") components.emplace_back(component);
    // After the last component this may be one past the end; the loop test stops it before substr
    // sees it.
    i = j + 1;
  }
  if (components.empty()) return std::nullopt;
  return components;
}

// The compressed forms need ".tar" in front or one of the short names: "ART.TAR.GZ" matches,
// "ART.GZ" does not.
bool hasArchiveName(std::string_view hostName) {
  static constexpr std::string_view kSuffixes[] = {
      ".zip",    ".7z",      ".rar",    ".lha",     ".lzh",     ".tar",    ".tgz",
      ".tbz",    ".tbz2",    ".txz",    ".tzst",    ".tar.gz",  ".tar.bz2", ".tar.xz",
      ".tar.lzma", ".tar.lz", ".tar.zst", ".tar.z"};
  return std::any_of(std::begin(kSuffixes), std::end(kSuffixes),
                     [&](std::string_view s) { return endsWithNoCase(hostName, s); });
}

std::optional<std::vector<Member>> readListing(const Source& source) {
  Reader reader(source);
  if (!reader.isOpen()) return std::nullopt;
  std::vector<Member> members;
  std::size_t nameBytes = 0;
  // `header` also advances over entries skipped by `continue`, as readMember counts those too.
  // With a link between two files, the files get headers 0 and 2 but indexes 0 and 1.
  for (std::size_t header = 0;; ++header) {
    struct archive_entry* entry = nullptr;
    const int result = reader.next(entry);
    if (result == ARCHIVE_EOF) break;
    if (result != ARCHIVE_OK) {
      // A damaged archive lists what came before the damage; one that
      // breaks at its first header is no archive we can show.
      if (header == 0) return std::nullopt;
      break;
    }
    // The bounds are tested before a member is added, so the last one accepted may carry the name
    // total past its limit. Filter 0 is the one next to the format reader, so for a compressed tar
    // the count is of decompressed bytes.
    if (members.size() >= kMostMembers || nameBytes >= kMostNameBytes ||
        static_cast<uint64_t>(archive_filter_bytes(reader.get(), 0)) > kMostListingBytes) {
      break;
    }
    const mode_t type = archive_entry_filetype(entry);
    const bool directory = type == AE_IFDIR;
    // A hard link can carry the type of a regular file, so it needs its own test.
    if (!directory && (type != AE_IFREG || archive_entry_hardlink(entry) != nullptr)) continue;
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr) name = archive_entry_pathname_utf8(entry);
    if (name == nullptr) continue;
    std::optional<std::vector<std::string>> path = normalizeMemberPath(name);
    if (!path) continue;
    Member m;
    m.path = std::move(*path);
    m.directory = directory;
    // Only a positive size is converted; a negative one would become huge as unsigned.
    if (!directory && archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) {
      m.size = static_cast<uint64_t>(archive_entry_size(entry));
    }
    m.modified = archive_entry_mtime_is_set(entry) ? archive_entry_mtime(entry) : 0;
    m.encrypted = archive_entry_is_encrypted(entry) != 0;
    m.header = header;
    // One more per component for its separator: {"ART", "X.ANS"} counts 4 + 6 = 10.
    for (const std::string& c : m.path) nameBytes += c.size() + 1;
    members.push_back(std::move(m));
  }
  return members;
}

MemberError readMember(const Source& source, std::size_t header, std::vector<uint8_t>& data,
                       uint64_t limit) {
  data.clear();
  Reader reader(source);
  if (!reader.isOpen()) return MemberError::Damaged;
  struct archive_entry* entry = nullptr;
  // Header 2 takes three steps, as the first call delivers header 0.
  for (std::size_t i = 0; i <= header; ++i) {
    const int result = reader.next(entry);
    if (result == ARCHIVE_EOF) return MemberError::NotFound;
    if (result != ARCHIVE_OK) return MemberError::Damaged;
  }
  if (archive_entry_is_data_encrypted(entry) != 0) return MemberError::Encrypted;
  if (archive_entry_size_is_set(entry)) {
    const auto declared = archive_entry_size(entry);
    if (declared > 0 && static_cast<uint64_t>(declared) > limit) return MemberError::TooLarge;
    // Reserved only after the limit test, so a false header cannot ask for more memory than
    // `limit`.
    if (declared > 0) data.reserve(static_cast<std::size_t>(declared));
  }
  // The bytes are counted as they come: a header that understates the size
  // still stops at the limit (one byte past it tells that there was more).
  std::size_t filled = 0;
  for (;;) {
    // With a limit of 100 the first room is 101. If 100 bytes arrive, the next room is 1: a read
    // of 0 ends the member normally, a read of 1 makes the room 0 and the member too large.
    const std::size_t room = static_cast<std::size_t>(
        std::min<uint64_t>(kReadBlock, limit + 1 - std::min<uint64_t>(filled, limit + 1)));
    if (room == 0) {
      data.clear();
      return MemberError::TooLarge;
    }
    data.resize(filled + room);
    const la_ssize_t n = archive_read_data(reader.get(), data.data() + filled, room);
    if (n < 0) {
      data.clear();
      return archive_entry_is_encrypted(entry) != 0 ? MemberError::Encrypted : MemberError::Damaged;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  // Cuts off the part of the last block that was not filled.
  data.resize(filled);
  if (filled > limit) {
    data.clear();
    return MemberError::TooLarge;
  }
  data.shrink_to_fit();
  return MemberError::None;
}

Folders buildFolders(const std::vector<Member>& members) {
  // Built in ordered maps, then laid out as vectors.
  std::map<std::string, std::map<std::string, Child>> tree;
  // The top folder exists even when the listing is empty.
  tree[""];
  const auto addFolder = [&](const std::string& parent, const std::string& name,
                             const std::string& path, std::size_t member) {
    // A new slot starts as a non-folder, so a missing name and a file are handled alike: both
    // become the folder. A made-up folder takes the first directory member that names it, and a
    // folder that has a member keeps it.
    Child& slot = tree[parent][name];
    if (!slot.directory) {
      slot = Child{name, true, member};
    } else if (slot.member == Child::kNoMember) {
      slot.member = member;
    }
    // Gives the folder its own entry, so one without children still appears in the result.
    tree[path];
  };
  for (std::size_t index = 0; index < members.size(); ++index) {
    const Member& m = members[index];
    std::string parent;
    // Every folder on the way exists.
    for (std::size_t i = 0; i + 1 < m.path.size(); ++i) {
      const std::string path = parent.empty() ? m.path[i] : parent + "/" + m.path[i];
      auto& siblings = tree[parent];
      auto it = siblings.find(m.path[i]);
      if (it == siblings.end() || !it->second.directory) addFolder(parent, m.path[i], path, Child::kNoMember);
      parent = path;
    }
    const std::string& name = m.path.back();
    const std::string path = parent.empty() ? name : parent + "/" + name;
    if (m.directory) {
      addFolder(parent, name, path, index);
    } else {
      Child& slot = tree[parent][name];
      // A later file replaces an earlier one, but never a folder: with "A" and "A/B" in either
      // order, "A" ends as a folder holding "B".
      if (!slot.directory) slot = Child{name, false, index};
    }
  }
  Folders folders;
  folders.reserve(tree.size());
  for (auto& [path, children] : tree) {
    std::vector<Child>& out = folders[path];
    out.reserve(children.size());
    // The ordered map yields the children sorted by name, byte by byte.
    for (auto& [name, child] : children) out.push_back(std::move(child));
  }
  return folders;
}

}  // namespace platform::emulated::archive
