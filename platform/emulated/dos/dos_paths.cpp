/*
 * Follows DOS paths by keeping two lists in step, the DOS components and the host names behind
 * them, and asking the folder tables for one name at a time. The constructor maps the drives and
 * then turns the host start directory into a current directory. Later, resolveParent picks the
 * drive, copies its current directory into a Location and lets walk move that copy with enter and
 * leave. A drive's stored directory changes only through setCurrent, so a failed walk leaves it
 * alone. Inside an archive, `archiveAt` marks where the host path ends and the member path begins.
 */
#include "platform/emulated/dos/dos_paths.h"

#include <algorithm>

#include "platform/emulated/dos/dos_names.h"
#include "platform/pc.h"

namespace platform::emulated::dos_fs {

namespace fs = std::filesystem;
using namespace dos_names;

namespace {

constexpr int kDefaultLastDrive = 5;  // LASTDRIVE=E
constexpr uint16_t kCriticalDriveNotReady = 0x02;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Empty components are skipped, so doubled and trailing separators do no harm. The visitor cannot
// end the loop; walk therefore keeps an error flag that turns the remaining visits into no-ops.
template <typename Visit>
void forEachComponent(std::string_view path, Visit visit) {
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = i;
    while (j < path.size() && !isSeparator(path[j])) ++j;
    if (j > i) visit(path.substr(i, j - i));
    i = j + 1;
  }
}

// True when `prefix`'s components begin `path`'s; the rest goes to `rest`.
bool componentPrefix(const fs::path& prefix, const fs::path& path, std::vector<std::string>& rest,
                     std::size_t& matched) {
  // Compares whole components, so "/home/us" does not lie under "/home/u". For "/home/u" and
  // "/home/u/a/b", `matched` is 3, the root directory counting as one, and `rest` is a, b. After a
  // false return neither output is meaningful.
  auto p = prefix.begin();
  auto q = path.begin();
  matched = 0;
  for (; p != prefix.end(); ++p) {
    if (p->empty()) continue;  // a trailing separator
    if (q == path.end() || *p != *q) return false;
    ++q;
    ++matched;
  }
  rest.clear();
  for (; q != path.end(); ++q) {
    if (!q->empty()) rest.push_back(q->string());
  }
  return true;
}

// A stop function already set in the bounds takes precedence over the general one.
archive::Bounds withStop(archive::Bounds bounds, const std::function<bool()>& stop) {
  if (!bounds.stop) bounds.stop = stop;
  return bounds;
}

}  // namespace

DosPaths::DosPaths(const DosConfig& config)
    : driveCount(kDefaultLastDrive),
      hostFolders_(HostFolders::Options{config.archivesAsDirectories, config.mostFolderEntries, config.stopRequested,
                                        config.notice}),
      archiveFolders_(withStop(config.archiveBounds, config.stopRequested), config.notice) {
  for (const auto& [letter, folder] : config.drives) {
    const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
    const int index = upper - 'A';
    // Floppy letters and characters that are no letters are passed over. A drive given twice, say
    // as 'c' and 'C', keeps the folder set last.
    if (index < kFloppyDrives || index >= kDriveLetters) continue;
    setRoot(index, folder);
  }
  if (std::none_of(drives.begin(), drives.end(), [](const Drive& d) { return d.mapped; })) {
    setRoot(2, "/");
  }
  int highest = 0;
  for (int i = 0; i < kDriveLetters; ++i) {
    if (drives[i].mapped) highest = i;
  }
  // With C: and G: mapped the count is 7; with C: alone it stays at 5.
  driveCount = static_cast<uint8_t>(std::max(highest + 1, kDefaultLastDrive));
  if (!config.programFolder.empty()) {
    // Searches down from Z: but never below `driveCount`, so the program's drive stays above
    // LASTDRIVE. If Z: itself is mapped, no letter is left and `programDrive` stays -1.
    for (int i = kDriveLetters - 1; i >= driveCount; --i) {
      if (drives[i].mapped) continue;
      setRoot(i, config.programFolder);
      programDrive = i;
      break;
    }
  }
  // This drive, at its root, remains current if the start directory cannot be determined or lies
  // on no mapped drive. One always exists, because "/" was mapped when nothing else was.
  for (int i = 0; i < kDriveLetters; ++i) {
    if (drives[i].mapped && i != programDrive) {
      currentDrive = i;
      break;
    }
  }

  std::error_code ec;
  fs::path start = config.startDirectory;
  if (start.empty()) start = fs::current_path(ec);
  if (ec) return;
  bool trailing = false;
  std::vector<std::string> rest;
  const std::optional<int> drive = locate(start, rest, trailing);
  if (!drive) return;
  currentDrive = *drive;
  Location loc{*drive, {}, {}, kNoArchive};
  // Each break keeps what has been reached so far, so the drive starts in the deepest folder that
  // DOS can show, not back at the root.
  for (const std::string& hostName : rest) {
    const std::optional<Entry> entry = findHostEntry(loc, hostName);
    if (!entry || entry->kind == Kind::File) break;
    // The extra 1 is the separator, which the first component does not need. From a path of 70
    // characters a name of 5 still fits (76), while one of 6 does not.
    if (joinedLength(loc.dos) + entry->dosName.size() + (loc.dos.empty() ? 0 : 1) > kCurrentPathMax) {
      break;
    }
    if (!enter(loc, *entry)) break;
  }
  setCurrent(loc);
}

// Keeps two forms of the root because locate compares a path both as written and with its links
// resolved. When either step fails, a less resolved form takes its place, so a mapped drive still
// gets a root.
void DosPaths::setRoot(int index, const fs::path& folder) {
  std::error_code ec;
  Drive& d = drives[index];
  d.mapped = true;
  d.root = fs::absolute(folder, ec).lexically_normal();
  if (ec) d.root = folder.lexically_normal();
  d.canonicalRoot = fs::weakly_canonical(d.root, ec);
  if (ec) d.canonicalRoot = d.root;
}

// Counts one separator between components and none in front: GAMES and DOOM give 10, and the root
// gives 0.
std::size_t DosPaths::joinedLength(const std::vector<std::string>& parts) {
  std::size_t n = 0;
  for (const auto& p : parts) n += p.size() + 1;
  return n == 0 ? 0 : n - 1;
}

Location DosPaths::currentOf(int drive) const {
  const Drive& d = drives[drive];
  return Location{drive, d.dos, d.host, d.archiveAt};
}

// Sets the directory of the location's own drive without making that drive the current one.
void DosPaths::setCurrent(const Location& loc) {
  Drive& d = drives[loc.drive];
  d.dos = loc.dos;
  d.host = loc.host;
  d.archiveAt = loc.archiveAt;
}

fs::path DosPaths::hostPathOf(const Location& loc) const {
  fs::path p = drives[loc.drive].root;
  // Stops after the archive file itself: for the host names a, b.zip, c with `archiveAt` 1, the
  // path is the root plus a/b.zip.
  const std::size_t end = loc.archiveAt == kNoArchive ? loc.host.size() : loc.archiveAt + 1;
  for (std::size_t i = 0; i < end; ++i) p /= loc.host[i];
  return p;
}

// Call it only for a location inside an archive, because `kNoArchive` + 1 wraps to 0 and would
// join every host name. At the archive's top the result is empty.
std::string DosPaths::innerPathOf(const Location& loc) {
  std::string inner;
  for (std::size_t i = loc.archiveAt + 1; i < loc.host.size(); ++i) {
    if (!inner.empty()) inner += '/';
    inner += loc.host[i];
  }
  return inner;
}

uint16_t DosPaths::checkDrive(int drive) const {
  if (drive < 0 || drive >= kDriveLetters) return dos_error::kInvalidDrive;
  // Comes before the mapping test, since the constructor never maps floppies and they would
  // otherwise be reported as invalid drives.
  if (drive < kFloppyDrives) return dos_error::kCriticalBase + kCriticalDriveNotReady;
  if (!drives[drive].mapped) return dos_error::kInvalidDrive;
  return 0;
}

int DosPaths::takeDrive(std::string_view& path) const {
  if (path.size() >= 2 && path[1] == ':') {
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    path.remove_prefix(2);
    // The prefix is gone from `path` even here; checkDrive turns the -1 into the invalid-drive
    // error.
    if (letter < 'A' || letter > 'Z') return -1;
    return letter - 'A';
  }
  return currentDrive;
}

std::shared_ptr<const Listing> DosPaths::listingOf(const Location& loc) {
  if (loc.archiveAt == kNoArchive) return hostFolders_.listing(hostPathOf(loc));
  return archiveFolders_.listing(hostPathOf(loc), innerPathOf(loc));
}

std::shared_ptr<const Listing> DosPaths::namesOf(const Location& loc) {
  if (loc.archiveAt == kNoArchive) return hostFolders_.names(hostPathOf(loc));
  return archiveFolders_.listing(hostPathOf(loc), innerPathOf(loc));
}

// `lookup` selects the index to search, by DOS name or by host name. The entry is returned as a
// copy, so it does not depend on the listing staying alive.
std::optional<Entry> DosPaths::find(const Location& loc, const std::string& name,
                                    const Entry* (Listing::*lookup)(std::string_view) const) {
  if (loc.archiveAt == kNoArchive) {
    // A DOS name and a host name agree when the name is valid as it stands.
    bool certain = false;
    std::optional<Entry> entry = hostFolders_.lookupAsItStands(hostPathOf(loc), name, certain);
    // A certain answer is final even when it is empty; only an uncertain one costs a look at the
    // folder's names.
    if (certain) return entry;
  }
  const std::shared_ptr<const Listing> listing = namesOf(loc);
  if (!listing) return std::nullopt;
  if (const Entry* e = ((*listing).*lookup)(name)) return *e;
  return std::nullopt;
}

std::optional<Entry> DosPaths::findEntry(const Location& loc, const std::string& dosName) {
  return find(loc, dosName, &Listing::withDosName);
}

std::optional<Entry> DosPaths::findHostEntry(const Location& loc, const std::string& hostName) {
  return find(loc, hostName, &Listing::withHostName);
}

bool DosPaths::enter(Location& loc, const Entry& entry) {
  if (entry.kind == Kind::Archive) {
    // The check runs on a copy that already includes the archive's name, as hostPathOf needs it.
    // `loc` is thus unchanged when the archive cannot be read.
    Location inside = loc;
    inside.archiveAt = loc.host.size();
    inside.host.push_back(entry.hostName);
    if (!archiveFolders_.readable(hostPathOf(inside))) return false;
    loc.archiveAt = inside.archiveAt;
  }
  loc.dos.push_back(entry.dosName);
  loc.host.push_back(entry.hostName);
  return true;
}

void DosPaths::leave(Location& loc) {
  if (loc.dos.empty()) return;
  loc.dos.pop_back();
  loc.host.pop_back();
  // With a, b.zip and `archiveAt` 1, dropping b.zip leaves one name, so the location is back in a
  // host folder. Dropping a member folder below it leaves two and stays inside.
  if (loc.archiveAt != kNoArchive && loc.host.size() <= loc.archiveAt) loc.archiveAt = kNoArchive;
}

// A leading separator restarts at the drive's root; otherwise the path continues from `loc`. On an
// error `loc` is left at the last folder reached, so callers must not use it as the result.
uint16_t DosPaths::walk(Location& loc, std::string_view path) {
  if (!path.empty() && isSeparator(path[0])) {
    loc.dos.clear();
    loc.host.clear();
    loc.archiveAt = kNoArchive;
  }
  uint16_t error = 0;
  forEachComponent(path, [&](std::string_view component) {
    if (error != 0 || component == ".") return;
    if (component == "..") {
      leave(loc);
      return;
    }
    const std::optional<std::string> name = normalizeComponent(component, false);
    std::optional<Entry> entry;
    if (name) entry = findEntry(loc, *name);
    if (!entry || entry->kind == Kind::File || !enter(loc, *entry)) error = dos_error::kPathNotFound;
  });
  return error;
}

uint16_t DosPaths::resolveParent(std::string_view path, Location& loc, std::string_view& last) {
  const int drive = takeDrive(path);
  if (const uint16_t error = checkDrive(drive); error != 0) return error;
  loc = currentOf(drive);
  // The separator stays with the folder part: "\DOOM.EXE" has to walk "\" to reach the root, not
  // the current directory. `last` points into the caller's string and is empty when the path ends
  // in a separator.
  std::size_t cut = path.size();
  while (cut > 0 && !isSeparator(path[cut - 1])) --cut;
  last = path.substr(cut);
  return walk(loc, path.substr(0, cut));
}

std::optional<int> DosPaths::locate(const fs::path& hostPath, std::vector<std::string>& rest,
                                    bool& trailingSeparator) const {
  std::error_code ec;
  const fs::path lexical = fs::absolute(hostPath, ec).lexically_normal();
  if (ec) return std::nullopt;
  trailingSeparator = !lexical.empty() && !lexical.has_filename() && lexical != lexical.root_path();
  // A failure here only rules out the comparison with resolved roots; the lexical one still
  // counts.
  const fs::path canonical = fs::weakly_canonical(lexical, ec);
  std::optional<int> best;
  std::size_t bestLength = 0;
  std::vector<std::string> candidate;
  std::size_t matched = 0;
  for (int i = 0; i < kDriveLetters; ++i) {
    const Drive& d = drives[i];
    if (!d.mapped || i == programDrive) continue;
    // The longest matching root wins, and on a tie the one found first. With C: on "/" and D: on
    // "/home/u", "/home/u/x" matches 1 and 3 components, giving D: and x. Working in `candidate`
    // keeps a shorter match from overwriting `rest`.
    if (componentPrefix(d.root, lexical, candidate, matched) && (!best || matched > bestLength)) {
      best = i;
      bestLength = matched;
      rest = candidate;
    }
    if (!ec && componentPrefix(d.canonicalRoot, canonical, candidate, matched) && (!best || matched > bestLength)) {
      best = i;
      bestLength = matched;
      rest = candidate;
    }
  }
  return best;
}

// `loc` must lie inside an archive, as only then does hostPathOf name the archive file.
uint16_t DosPaths::openMember(const Location& loc, const Entry& entry, MemberBytes& bytes) {
  return archiveFolders_.openMember(hostPathOf(loc), entry, bytes);
}

}  // namespace platform::emulated::dos_fs
