// Folder listings as the emulated DOS shows them: the visible entries of a
// host folder or an archive folder with their DOS names, attributes, sizes
// and times, and the per-folder table of the DOS names given out.
//
// Names: each folder has a table of the DOS names given to its entries,
// kept for the life of the file system. New entries get names in a fixed
// order (host names sorted by bytes): first the host names that are valid
// 8.3 names as they stand, then those that become one when upper-cased,
// then ~N aliases for the rest, each the lowest number not in use. Entries
// that vanish from the folder give their names back.
//
// Internal to the DOS layer (dos_filesystem.h is its public face).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/emulated/dos/archive_reader.h"
#include "platform/emulated/dos/dos_names.h"

namespace platform::emulated::dos_fs {

inline constexpr std::size_t kNoMember = archive::Child::kNoMember;

// Archive: a host file that is shown as a directory.
enum class Kind { File, Directory, Archive };

// What an entry is, whatever it comes from.
struct Facts {
  Kind kind = Kind::File;
  bool readOnly = false;
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since 1970
  std::size_t member = kNoMember;
};

// One visible directory entry as DOS shows it.
struct Entry {
  std::string hostName;  // inside an archive: the member's own name
  std::string dosName;
  dos_names::FcbName fcb{};
  Kind kind = Kind::File;
  std::size_t member = kNoMember;  // inside an archive: its index in the listing
  uint8_t attribute = 0;
  uint32_t size = 0;
  int64_t modified = 0;
};

// A folder's visible entries, sorted by DOS name; never changed once made,
// so that searches can hold on to it.
struct Listing {
  std::vector<Entry> entries;
  std::unordered_map<std::string_view, uint32_t> byDos;
  std::unordered_map<std::string_view, uint32_t> byHost;
  int64_t modified = 0;  // the folder's own time, for "." and ".."

  const Entry* withDosName(std::string_view name) const {
    auto it = byDos.find(name);
    return it == byDos.end() ? nullptr : &entries[it->second];
  }
  const Entry* withHostName(std::string_view name) const {
    auto it = byHost.find(name);
    return it == byHost.end() ? nullptr : &entries[it->second];
  }
};

struct NameTable {
  std::unordered_map<std::string, std::string> hostToDos;
  std::unordered_set<std::string> dosNames;  // the DOS names in use
};

// An entry that is to be listed, before it has its DOS name.
struct Candidate {
  std::string name;
  Facts facts;
};

// Gives the candidates (sorted by name) their DOS names from `table` and
// lays them out as a listing with `modified` as the folder's own time.
std::shared_ptr<Listing> buildListing(NameTable& table, std::vector<Candidate>& candidates, int64_t modified);

// Fills the listing's name indexes from its entries.
void indexListing(Listing& listing);

Entry makeEntry(std::string hostName, std::string dosName, const Facts& facts);
// Sets what an entry is (kind, attribute, size, time) from `facts`.
void applyFacts(Entry& e, const Facts& facts);

// A host file's facts when it is of `kind`.
Facts factsOf(const struct stat& st, Kind kind);

// The DOS time and date of a moment, clamped to what DOS can show
// (1980-01-01 to 2107-12-31).
void dosTimeAndDate(int64_t seconds, uint16_t& time, uint16_t& date);

// What a file's identity and times were when it was read.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
  struct timespec changed {};

  static Stamp of(const struct stat& st) { return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }
  bool operator==(const Stamp& o) const;
};

// The file system stamps changes with the kernel's coarse clock; a reading
// taken after that clock has moved past both of the stamps cannot miss a
// change that leaves them as they were.
struct timespec coarseNow();
bool settledBefore(const Stamp& stamp, const struct timespec& readAt);

}  // namespace platform::emulated::dos_fs
