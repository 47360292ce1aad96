#include "platform/emulated/dos/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>

#include "platform/emulated/dos/archive_7z_header.h"

namespace platform::emulated::archive {

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;

// libarchive gives member names in the character set of the locale: in the
// C locale (the programs never set one) a name that the archive stores as
// Unicode (zip's UTF-8 flag, 7z's UTF-16, pax) and that is not ASCII
// cannot be converted, and the member comes with no name at all. While a
// reader lives, its thread runs in a UTF-8 locale of its own (uselocale,
// so that other threads and the rest of the program keep theirs); names
// stored as bytes with no character set stay the bytes they are.
class Utf8Names {
 public:
  Utf8Names() {
    static const locale_t utf8 = [] {
      locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
      if (made == static_cast<locale_t>(nullptr)) {
        made = ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
      }
      return made;
    }();
    if (utf8 != static_cast<locale_t>(nullptr)) previous_ = ::uselocale(utf8);
  }
  ~Utf8Names() {
    if (previous_ != static_cast<locale_t>(nullptr)) ::uselocale(previous_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

// One libarchive reader over a source, closed with it.
class Reader {
 public:
  Reader(const Source& source, const Bounds& bounds, Refusal* refusal = nullptr) : archive_(archive_read_new()) {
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
    bool regular = source.inMemory;
    if (!source.inMemory) {
      // Our own descriptor, non-blocking and checked to be a regular file,
      // so that a name that turned into a FIFO cannot hold the open.
      fd_ = ::open(source.file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      struct stat st {};
      regular = fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    }
    // A 7z header that would unpack past the bound is refused before
    // libarchive expands it.
    const auto readAt = [&](uint64_t offset, std::size_t length, std::vector<uint8_t>& out) {
      out.assign(length, 0);
      if (source.inMemory) {
        if (offset > source.bytes.size() || length > source.bytes.size() - offset) return false;
        std::copy_n(source.bytes.begin() + static_cast<std::ptrdiff_t>(offset), length, out.begin());
        return true;
      }
      std::size_t got = 0;
      while (got < length) {
        const ssize_t n = ::pread(fd_, out.data() + got, length - got, static_cast<off_t>(offset + got));
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
      }
      return true;
    };
    if (regular && !sevenZipHeaderFits(readAt, bounds.headerBytes)) {
      if (refusal != nullptr) *refusal = Refusal::HeaderTooLarge;
      return;
    }
    if (regular) {
      result = source.inMemory ? archive_read_open_memory(archive_, source.bytes.data(), source.bytes.size())
                               : archive_read_open_fd(archive_, fd_, kReadBlock);
    }
    open_ = result == ARCHIVE_OK || result == ARCHIVE_WARN;
  }
  ~Reader() {
    if (archive_ != nullptr) archive_read_free(archive_);
    if (fd_ >= 0) ::close(fd_);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool isOpen() const { return open_; }
  struct archive* get() const {
    return archive_;
  }
  int fd() const { return fd_; }

  // True when passing over a member's bytes means decompressing them: a
  // compression filter under the format, or a format whose members share
  // solid blocks. Known once the first header has been read.
  bool skipsByDecoding() const {
    const int format = archive_format(archive_) & ARCHIVE_FORMAT_BASE_MASK;
    return archive_filter_count(archive_) > 1 || format == ARCHIVE_FORMAT_7ZIP || format == ARCHIVE_FORMAT_RAR ||
           format == ARCHIVE_FORMAT_RAR_V5;
  }

  // ARCHIVE_OK with the next header, ARCHIVE_EOF at the end, anything else
  // when the archive cannot be read further.
  int next(struct archive_entry*& entry) {
    const int result = archive_read_next_header(archive_, &entry);
    if (result == ARCHIVE_OK || result == ARCHIVE_WARN) return ARCHIVE_OK;
    return result == ARCHIVE_EOF ? ARCHIVE_EOF : ARCHIVE_FATAL;
  }

 private:
  Utf8Names names_;  // first: in place before the archive is made, until it is freed
  struct archive* archive_;
  int fd_ = -1;
  bool open_ = false;
};

bool isSeparator(char c) { return c == '/' || c == '\\'; }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool endsWithNoCase(std::string_view name, std::string_view suffix) {
  if (name.size() <= suffix.size()) return false;  // a bare ".zip" names nothing
  const std::string_view tail = name.substr(name.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) { return lowerAscii(a) == b; });
}

}  // namespace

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
    i = j + 1;
  }
  if (components.empty()) return std::nullopt;
  return components;
}

bool hasArchiveName(std::string_view hostName) {
  static constexpr std::string_view kSuffixes[] = {".zip",     ".7z",     ".rar",      ".lha",    ".lzh",     ".tar",
                                                   ".tgz",     ".tbz",    ".tbz2",     ".txz",    ".tzst",    ".tar.gz",
                                                   ".tar.bz2", ".tar.xz", ".tar.lzma", ".tar.lz", ".tar.zst", ".tar.z"};
  return std::any_of(std::begin(kSuffixes), std::end(kSuffixes),
                     [&](std::string_view s) { return endsWithNoCase(hostName, s); });
}

namespace {

// A member's bytes as the listing reads them: counted, the last kTailBytes
// kept, the whole kept while `keepWhole`.
struct Drain {
  uint64_t count = 0;
  std::array<uint8_t, kTailBytes> ring{};
  std::vector<uint8_t> whole;
  bool keepWhole = false;

  void take(const uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) ring[(count + i) % kTailBytes] = data[i];
    if (keepWhole) whole.insert(whole.end(), data, data + n);
    count += n;
  }
  std::vector<uint8_t> tail() const {
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(count, kTailBytes));
    std::vector<uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = ring[(count - n + i) % kTailBytes];
    return out;
  }
};

enum class DrainEnd { End, Limit, Damaged, Stopped };

// Reads the current member's bytes into `drain` until its end, or until
// `limit` bytes have been read (one block past it tells that there was
// more).
DrainEnd drainMember(Reader& reader, Drain& drain, uint64_t limit, const Bounds& bounds) {
  std::vector<uint8_t> block(kReadBlock);
  for (;;) {
    if (bounds.stopped()) return DrainEnd::Stopped;
    if (drain.count > limit) return DrainEnd::Limit;
    const la_ssize_t n = archive_read_data(reader.get(), block.data(), block.size());
    if (n < 0) return DrainEnd::Damaged;
    if (n == 0) return DrainEnd::End;
    drain.take(block.data(), static_cast<std::size_t>(n));
  }
}

// What the listing has counted so far on its way through the headers.
struct ListingProgress {
  std::size_t nameBytes = 0;
  uint64_t decoded = 0;  // bytes decompressed so far, where passing over decodes
  uint64_t front = 0;    // bytes in front of the next member's own
  uint64_t probed = 0;   // bytes read where members are reached by seeking
  uint64_t cached = 0;
  bool decodes = false;
  bool blind = false;  // a member's bytes were left to libarchive: stop reading
};

// A header as the listing takes it: a member when it is a directory or a
// regular file with a name that normalizes (hasPath), a file member when it
// is not a directory.
struct ListedEntry {
  Member m;
  bool hasPath = false;
  bool member = false;
  bool unnamed = false;  // a file or folder whose name cannot be read
};

ListedEntry describeEntry(struct archive_entry* entry, std::size_t header, const ListingProgress& progress) {
  const mode_t type = archive_entry_filetype(entry);
  const bool directory = type == AE_IFDIR;
  const bool regular = type == AE_IFREG && archive_entry_hardlink(entry) == nullptr;
  const char* name = archive_entry_pathname(entry);
  if (name == nullptr) name = archive_entry_pathname_utf8(entry);
  std::optional<std::vector<std::string>> path;
  if ((directory || regular) && name != nullptr) path = normalizeMemberPath(name);
  ListedEntry e;
  if (path) {
    e.m.path = std::move(*path);
    e.m.directory = directory;
    if (!directory && archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) {
      e.m.size = static_cast<uint64_t>(archive_entry_size(entry));
    }
    e.m.modified = archive_entry_mtime_is_set(entry) ? archive_entry_mtime(entry) : 0;
    e.m.encrypted = archive_entry_is_encrypted(entry) != 0;
    e.m.header = header;
    e.m.before = progress.decodes ? progress.front : 0;
  }
  e.hasPath = path.has_value();
  e.member = e.hasPath && !directory;
  e.unnamed = (directory || regular) && name == nullptr;
  return e;
}

// Whether the entry's bytes are read here: where passing over them decodes
// them anyway (every entry's, so that nothing is decoded out of sight), and
// while the probe budget lasts where they can be passed over by seeking.
bool readsEntryBytes(Reader& reader, const ListingProgress& progress, const ListedEntry& e, const Bounds& bounds) {
  const Member& m = e.m;
  if (progress.decodes) {
    // A compressed stream's next header lies behind every byte of this
    // entry, so all of them are read here; a solid archive's members are
    // read while the bound allows.
    return archive_filter_count(reader.get()) > 1 ||
           (!progress.blind && !m.encrypted && progress.decoded + m.size <= bounds.decodedBytes);
  }
  return e.member && !m.encrypted && m.size <= bounds.memberBytes && progress.probed + m.size <= bounds.probeBytes;
}

// Reads the entry's bytes within the budget that is left; a file member
// read to its end is measured, with its tail, and kept whole while the
// cache allows.
DrainEnd readEntryBytes(Reader& reader, ListingProgress& progress, ListedEntry& e, const Bounds& bounds) {
  Member& m = e.m;
  Drain drain;
  drain.keepWhole = e.member && m.size <= bounds.memberBytes && progress.cached + m.size <= bounds.cachedBytes;
  const uint64_t budget = progress.decodes ? bounds.decodedBytes - std::min(progress.decoded, bounds.decodedBytes)
                                           : std::min(bounds.memberBytes, bounds.probeBytes - progress.probed);
  const DrainEnd end = drainMember(reader, drain, budget, bounds);
  (progress.decodes ? progress.decoded : progress.probed) += drain.count;
  progress.front += drain.count;
  if (end == DrainEnd::End && e.member) {
    m.measured = true;
    m.size = drain.count;
    m.tail = drain.tail();
    if (drain.keepWhole && drain.count <= bounds.memberBytes && progress.cached + drain.count <= bounds.cachedBytes) {
      progress.cached += drain.count;
      m.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(drain.whole));
    }
  }
  return end;
}

void addEntry(Listing& listing, ListingProgress& progress, ListedEntry& e) {
  if (!e.hasPath) return;
  for (const std::string& c : e.m.path) progress.nameBytes += c.size() + 1;
  listing.members.push_back(std::move(e.m));
}

}  // namespace

std::optional<Listing> readListing(const Source& source, const Bounds& bounds, Refusal* refusal) {
  if (refusal != nullptr) *refusal = Refusal::NoArchive;
  Reader reader(source, bounds, refusal);
  if (!reader.isOpen()) return std::nullopt;
  Listing listing;
  ListingProgress progress;
  for (std::size_t header = 0;; ++header) {
    if (bounds.stopped()) {
      if (header == 0) {
        if (refusal != nullptr) *refusal = Refusal::Stopped;
        return std::nullopt;
      }
      listing.cut = Cut::Stopped;
      break;
    }
    struct archive_entry* entry = nullptr;
    const int result = reader.next(entry);
    if (result == ARCHIVE_EOF) break;
    if (result != ARCHIVE_OK) {
      // A damaged archive lists what came before the damage; one that
      // breaks at its first header is no archive we can show.
      if (header == 0) return std::nullopt;
      listing.cut = Cut::Damaged;
      break;
    }
    if (header == 0) progress.decodes = reader.skipsByDecoding();
    if (listing.members.size() >= bounds.members) {
      listing.cut = Cut::Members;
      break;
    }
    if (progress.nameBytes >= bounds.nameBytes) {
      listing.cut = Cut::NameBytes;
      break;
    }
    ListedEntry e = describeEntry(entry, header, progress);
    if (e.unnamed) ++listing.unnamed;
    if (readsEntryBytes(reader, progress, e, bounds)) {
      const DrainEnd end = readEntryBytes(reader, progress, e, bounds);
      addEntry(listing, progress, e);
      if (end == DrainEnd::Stopped) {
        listing.cut = Cut::Stopped;
        break;
      }
      if (progress.decodes && end != DrainEnd::End) {
        listing.cut = end == DrainEnd::Damaged ? Cut::Damaged : Cut::DecodedBytes;
        break;
      }
      continue;
    }
    if (progress.decodes) {
      // Left to libarchive, which decodes it only when a later member's
      // bytes are asked for: none are, from here on.
      progress.blind = true;
      progress.front += e.m.size;
    }
    addEntry(listing, progress, e);
  }
  return listing;
}

MemberError readMember(const Source& source, std::size_t header, std::vector<uint8_t>& data, uint64_t limit) {
  Bounds bounds;
  bounds.memberBytes = limit;
  return readMember(source, header, data, bounds);
}

namespace {

// Reads the member at `header` from `reader`, whose next header is `next`
// and which has decompressed `decoded` bytes so far; both move on with the
// reading.
MemberError readFrom(Reader& reader, std::size_t& next, uint64_t& decoded, std::size_t header,
                     std::vector<uint8_t>& data, const Bounds& bounds) {
  data.clear();
  if (!reader.isOpen()) return MemberError::Damaged;
  struct archive_entry* entry = nullptr;
  for (; next <= header; ++next) {
    if (bounds.stopped()) return MemberError::Stopped;
    const int result = reader.next(entry);
    if (result == ARCHIVE_EOF) return MemberError::NotFound;
    if (result != ARCHIVE_OK) return MemberError::Damaged;
    if (next == header || !reader.skipsByDecoding()) continue;
    // What lies in front is decoded here, counted and bounded, rather than
    // by libarchive's skip in one call.
    Drain drain;
    const DrainEnd end =
        drainMember(reader, drain, bounds.decodedBytes - std::min(decoded, bounds.decodedBytes), bounds);
    decoded += drain.count;
    if (end == DrainEnd::Stopped) return MemberError::Stopped;
    if (end == DrainEnd::Limit) return MemberError::TooLarge;
    if (end == DrainEnd::Damaged) return MemberError::Damaged;
  }
  if (archive_entry_is_data_encrypted(entry) != 0) return MemberError::Encrypted;
  const uint64_t limit = std::min(bounds.memberBytes, bounds.decodedBytes - std::min(decoded, bounds.decodedBytes));
  if (archive_entry_size_is_set(entry)) {
    const auto declared = archive_entry_size(entry);
    if (declared > 0 && static_cast<uint64_t>(declared) > limit) return MemberError::TooLarge;
    if (declared > 0) data.reserve(static_cast<std::size_t>(declared));
  }
  // The bytes are counted as they come: a header that understates the size
  // still stops at the limit (one byte past it tells that there was more).
  std::size_t filled = 0;
  for (;;) {
    if (bounds.stopped()) {
      data.clear();
      return MemberError::Stopped;
    }
    const std::size_t room =
        static_cast<std::size_t>(std::min<uint64_t>(kReadBlock, limit + 1 - std::min<uint64_t>(filled, limit + 1)));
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
  if (reader.skipsByDecoding()) decoded += filled;
  data.resize(filled);
  if (filled > limit) {
    data.clear();
    return MemberError::TooLarge;
  }
  data.shrink_to_fit();
  return MemberError::None;
}

}  // namespace

MemberError readMember(const Source& source, std::size_t header, std::vector<uint8_t>& data, const Bounds& bounds) {
  Reader reader(source, bounds);
  std::size_t next = 0;
  uint64_t decoded = 0;
  return readFrom(reader, next, decoded, header, data, bounds);
}

struct MemberCursor::Open {
  Open(const Source& source, const Bounds& bounds) : reader(source, bounds) {}
  Reader reader;
  std::size_t next = 0;
  uint64_t decoded = 0;
  std::optional<std::vector<uint8_t>> lastRead;  // the bytes of the member before `next`
};

MemberCursor::MemberCursor(Source source) : source_(std::move(source)) {}
MemberCursor::~MemberCursor() = default;

bool MemberCursor::reaches(std::size_t header, std::size_t& ahead) const {
  if (!open_) return false;
  if (open_->next == header + 1 && open_->lastRead) {
    ahead = 0;
    return true;
  }
  if (open_->next > header) return false;
  ahead = header - open_->next;
  return true;
}

MemberError MemberCursor::read(const Member& member, std::vector<uint8_t>& data, const Bounds& bounds) {
  // A file is often opened twice in a row (its facts, then its bytes).
  if (open_ && open_->next == member.header + 1 && open_->lastRead) {
    data = *open_->lastRead;
    return MemberError::None;
  }
  if (open_ && open_->next > member.header) open_.reset();
  if (!open_) open_ = std::make_unique<Open>(source_, bounds);
  MemberError error = readFrom(open_->reader, open_->next, open_->decoded, member.header, data, bounds);
  // A reading that ended early leaves the reader in the middle of a member.
  if (error != MemberError::None) open_.reset();
  if (error == MemberError::None && member.measured && data.size() != member.size) {
    data.clear();
    error = MemberError::Damaged;
  }
  if (open_) open_->lastRead = error == MemberError::None ? std::make_optional(data) : std::nullopt;
  return error;
}

MemberError readMember(const Source& source, const Member& member, std::vector<uint8_t>& data, const Bounds& bounds) {
  const MemberError error = readMember(source, member.header, data, bounds);
  if (error == MemberError::None && member.measured && data.size() != member.size) {
    data.clear();
    return MemberError::Damaged;
  }
  return error;
}

std::string_view describe(Cut cut) {
  switch (cut) {
    case Cut::None: return "complete";
    case Cut::Members: return "too many members";
    case Cut::NameBytes: return "too many bytes of names";
    case Cut::DecodedBytes: return "too many bytes to decompress";
    case Cut::Damaged: return "damaged";
    case Cut::Stopped: return "stopped";
  }
  return "";
}

std::string describeUnnamed(std::size_t unnamed) {
  if (unnamed == 0) return {};
  return unnamed == 1 ? "1 member left out: its name cannot be read"
                      : std::to_string(unnamed) + " members left out: their names cannot be read";
}

Folders buildFolders(const std::vector<Member>& members) {
  // Built in ordered maps, then laid out as vectors.
  std::map<std::string, std::map<std::string, Child>> tree;
  tree[""];
  const auto addFolder = [&](const std::string& parent, const std::string& name, const std::string& path,
                             std::size_t member) {
    Child& slot = tree[parent][name];
    if (!slot.directory) {
      slot = Child{name, true, member};
    } else if (slot.member == Child::kNoMember) {
      slot.member = member;
    }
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
      if (!slot.directory) slot = Child{name, false, index};
    }
  }
  Folders folders;
  folders.reserve(tree.size());
  for (auto& [path, children] : tree) {
    std::vector<Child>& out = folders[path];
    out.reserve(children.size());
    for (auto& [name, child] : children) out.push_back(std::move(child));
  }
  return folders;
}

}  // namespace platform::emulated::archive
