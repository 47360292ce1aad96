#include "platform/emulated/dos/archive_reader.h"

#include <algorithm>
#include <array>
#include <map>

#include "platform/emulated/dos/archive_libarchive.h"

namespace platform::emulated::archive {

using namespace detail;

namespace {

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
