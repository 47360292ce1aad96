/*
 * Turns the entries of a folder into what a DOS search shows, and holds the time comparisons that
 * decide whether a kept listing may be used again. buildListing() gives each candidate a DOS name
 * from the folder's NameTable, makes the entries through makeEntry() and applyFacts(), and ends
 * with indexListing(). The table outlives the call, which is what keeps an alias the same from one
 * reading to the next. HostFolders::folder() takes coarseNow() before it looks at the folder, then
 * passes that time to settledBefore() with the folder's stamp.
 */
#include "platform/emulated/dos/dos_listing.h"

#include <algorithm>

#include "platform/pc.h"

namespace platform::emulated::dos_fs {

using namespace dos_names;

// The change time is compared too, since a program can set a modification time back to its old
// value but not the change time.
bool Stamp::operator==(const Stamp& o) const {
  return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
         modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
         changed.tv_nsec == o.changed.tv_nsec;
}

namespace {

bool earlier(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

// File times usually advance in the coarse clock's ticks. A finer clock runs ahead of them: a
// folder stamped 10.004 and read at 10.006 in the same tick would look settled although it can
// still change unseen.
struct timespec coarseNow() {
  struct timespec now {};
  if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// Strictly earlier on both counts: equal times mean the same tick, and a time in the future is not
// settled either.
bool settledBefore(const Stamp& stamp, const struct timespec& readAt) {
  return earlier(stamp.modified, readAt) && earlier(stamp.changed, readAt);
}

// Packs local time as DOS does, with seconds halved to fit five bits. 1995-07-04 13:45:30 gives
// time 13<<11 | 45<<5 | 15 = 0x6DAF and date 15<<9 | 7<<5 | 4 = 0x1EE4. Seven bits of year reach
// from 1980 to 2107; times outside are held at the nearest end.
void dosTimeAndDate(int64_t seconds, uint16_t& time, uint16_t& date) {
  struct tm local {};
  const auto when = static_cast<time_t>(seconds);
  if (localtime_r(&when, &local) == nullptr) {
    time = 0;
    date = (1 << 5) | 1;  // 1980-01-01
    return;
  }
  int year = local.tm_year + 1900;
  if (year < 1980) {
    time = 0;
    date = (1 << 5) | 1;
    return;
  }
  if (year > 2107) {
    time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

Facts factsOf(const struct stat& st, Kind kind) {
  Facts f;
  f.kind = kind;
  // Read-only means that nobody has a write bit, whoever runs the program: mode 0444 is, 0644 is
  // not.
  f.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  f.size = static_cast<uint64_t>(st.st_size < 0 ? 0 : st.st_size);
  f.modified = st.st_mtim.tv_sec;
  return f;
}

Entry makeEntry(std::string hostName, std::string dosName, const Facts& facts) {
  Entry e;
  e.hostName = std::move(hostName);
  e.dosName = std::move(dosName);
  e.fcb = toFcb(e.dosName);
  applyFacts(e, facts);
  return e;
}

// Sets every field that depends on the facts afresh, so it also serves to update a copied entry,
// as HostFolders::listing() does. hostName must be in place already, since the hidden bit is read
// from it.
void applyFacts(Entry& e, const Facts& facts) {
  e.kind = facts.kind;
  e.member = facts.member;
  e.size = 0;
  // Archives shown as folders take this branch too, with size 0.
  if (facts.kind != Kind::File) {
    e.attribute = kAttrDirectory;
  } else {
    e.attribute = kAttrArchive;
    if (facts.readOnly) e.attribute |= kAttrReadOnly;
    e.size = static_cast<uint32_t>(std::min<uint64_t>(facts.size, 0xFFFFFFFFu));
  }
  if (!e.hostName.empty() && e.hostName[0] == '.') e.attribute |= kAttrHidden;
  e.modified = facts.modified;
}

// The candidates are used up: their host names are moved into the listing.
std::shared_ptr<Listing> buildListing(NameTable& table, std::vector<Candidate>& candidates, int64_t modified) {
  // Each candidate's DOS name, from the table or given below.
  std::vector<const std::string*> dosOf(candidates.size(), nullptr);
  if (!table.hostToDos.empty()) {
    // Entries that left the folder give their names back; the others keep
    // theirs.
    std::unordered_set<std::string_view> present;
    present.reserve(candidates.size());
    for (const Candidate& c : candidates) present.insert(c.name);
    for (auto it = table.hostToDos.begin(); it != table.hostToDos.end();) {
      if (present.count(it->first) == 0) {
        // The DOS name goes first, while the map element that holds it still exists.
        table.dosNames.erase(it->second);
        it = table.hostToDos.erase(it);
      } else {
        ++it;
      }
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (auto known = table.hostToDos.find(candidates[i].name); known != table.hostToDos.end()) {
        dosOf[i] = &known->second;
      }
    }
  }
  table.hostToDos.reserve(candidates.size());
  table.dosNames.reserve(candidates.size());
  // The caller has checked that `dos` is free. dosOf points at the string inside the table, so the
  // table must not move its values as later claims are added.
  const auto claim = [&](std::size_t i, std::string dos) {
    const auto inserted = table.hostToDos.emplace(candidates[i].name, std::move(dos)).first;
    table.dosNames.insert(inserted->second);
    dosOf[i] = &inserted->second;
  };
  // Host names that are DOS names as they stand keep them.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // This pass must come first: with README.TXT and readme.txt both new, the former keeps its
    // name and the latter gets an alias. HostFolders::lookupAsItStands() relies on it. A name
    // handed out in an earlier reading is not taken back, hence the count check.
    const std::string& name = candidates[i].name;
    if (dosOf[i] == nullptr && isValidShortName(name) && table.dosNames.count(name) == 0) claim(i, name);
  }
  // Then those that only need upper-casing.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (dosOf[i] != nullptr) continue;
    std::optional<std::string> upper = shortNameOf(candidates[i].name);
    if (upper && table.dosNames.count(*upper) == 0) claim(i, std::move(*upper));
  }
  // The rest get the lowest free alias of their stem. Within one pass no
  // name is given back, so each stem's search goes on where it stopped:
  // a folder of thousands of names with one stem costs no more than a
  // pass over them.
  std::unordered_map<std::string, unsigned> nextNumber;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (dosOf[i] != nullptr) continue;
    const AliasStem stem = aliasStemOf(candidates[i].name);
    // Aliases use at most the first six characters of the base.
    std::string stemKey = stem.base.substr(0, 6);
    // Stems that agree in these six characters and the extension compete for the same aliases, so
    // they share one counter. The table lookup below still decides whether an alias is free.
    stemKey += '.';
    stemKey += stem.extension;
    unsigned& n = nextNumber.try_emplace(std::move(stemKey), 1).first->second;
    for (;; ++n) {
      std::string alias = aliasName(stem, n);
      if (table.dosNames.count(alias) == 0) {
        claim(i, std::move(alias));
        // The break skips the loop's own increment, so the number just used is stepped over here.
        ++n;
        break;
      }
    }
  }

  // Laid out in DOS name order.
  std::vector<uint32_t> order(candidates.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return *dosOf[a] < *dosOf[b]; });
  auto listing = std::make_shared<Listing>();
  listing->modified = modified;
  listing->entries.reserve(candidates.size());
  for (const uint32_t i : order) {
    // The DOS name is copied because the table keeps its own for the next reading.
    listing->entries.push_back(makeEntry(std::move(candidates[i].name), *dosOf[i], candidates[i].facts));
  }
  indexListing(*listing);
  return listing;
}

// The indexes hold positions in `entries`, so this has to run again after entries are added,
// removed or reordered.
void indexListing(Listing& listing) {
  listing.byDos.clear();
  listing.byHost.clear();
  listing.byDos.reserve(listing.entries.size());
  listing.byHost.reserve(listing.entries.size());
  for (uint32_t i = 0; i < listing.entries.size(); ++i) {
    listing.byDos.emplace(listing.entries[i].dosName, i);
    listing.byHost.emplace(listing.entries[i].hostName, i);
  }
}

}  // namespace platform::emulated::dos_fs
