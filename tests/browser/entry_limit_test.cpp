// Folders with more names than the plain cap of 225: the notice that the
// catalogue cut one, and a higher limit with the catalogue in extended
// memory and the browser's positions past 255.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ansi/settings.h"
#include "browser/browser.h"
#include "browser_fixture.h"

namespace browser_test {
namespace {

using browser::EntryKind;
using browser::WindowIndices;

TEST(WindowArithmetic, PositionsCountPastAnEightBitCatalogue) {
  struct Case {
    const char* name;
    uint32_t entryCount;
    int32_t cursor, top;
    uint8_t scanCode;
    int32_t cursorAfter, topAfter, bottomAfter;  // after the next alignment
  };
  using namespace browser;
  const Case cases[] = {
      {"Down past 255", 9453, 255, 249, platform::kScanDown, 256, 250, 256},
      {"PgDn past 255", 9453, 252, 250, platform::kScanPgDn, 259, 257, 263},
      {"PgDn past 32767", 65561, 32765, 32762, platform::kScanPgDn, 32772, 32769, 32775},
      {"PgUp back below 32768", 65561, 32772, 32769, platform::kScanPgUp, 32765, 32762, 32768},
      {"End of 9453", 9453, 3, 0, platform::kScanEnd, 9452, 9446, 9452},
      {"End of 65561", 65561, 3, 0, platform::kScanEnd, 65560, 65554, 65560},
      {"Home from the end", 65561, 65560, 65554, platform::kScanHome, 0, 0, 6},
      {"Down on the last of 65561", 65561, 65560, 65554, platform::kScanDown, 65560, 65554, 65560},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowIndices drawn = alignWindow({c.cursor, c.top, 0}, c.entryCount);
    ASSERT_EQ(drawn.cursorIndex, c.cursor);
    ASSERT_EQ(drawn.topIndex, c.top);
    const WindowIndices next = alignWindow(moveHighlight(drawn, c.scanCode, c.entryCount), c.entryCount);
    EXPECT_EQ(next, (WindowIndices{c.cursorAfter, c.topAfter, c.bottomAfter}));
  }
}

TEST(EntriesCutText, CountsWithThousandsSeparators) {
  EXPECT_EQ(frontend::hintText(platform::hint::EntriesCut{9450, 225}), "9,450 entries; the browser lists 225 (--entries=all lists every one)");
  EXPECT_EQ(frontend::hintText(platform::hint::EntriesCut{1234567, 5000}),
            "1,234,567 entries; the browser lists 5,000 (--entries=all lists every one)");
  // Nothing more to offer at the highest limit.
  EXPECT_EQ(frontend::hintText(platform::hint::EntriesCut{70000, 65535}), "70,000 entries; the browser lists 65,535");
}

constexpr int kFiles = 9450;

std::string artName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "ART%04d.ANS", i);
  return name;
}

// 9,450 empty art files, three directories and a few files the mask
// "*.ANS" leaves out, in the folder that is drive C:'s root.
class BigFolderTest : public BrowserRig {
 protected:
  BigFolderTest() {
    for (int i = 0; i < kFiles; ++i) writeFile(root() / artName(i), "");
    for (const char* name : {"ZDIR", "ADIR", "MDIR"}) fs::create_directory(root() / name);
    for (int i = 0; i < 5; ++i) writeFile(root() / ("NOTE" + std::to_string(i) + ".TXT"), "");
  }

  std::string line(int k) {
    std::string text;
    const auto memory = machine_->textMemory();
    for (int column = 4; column <= 77; ++column) {
      text.push_back(static_cast<char>(memory[static_cast<std::size_t>((15 + k) * 160 + (column - 1) * 2)]));
    }
    return text;
  }
  uint8_t attributeOf(int k) { return machine_->textMemory()[static_cast<std::size_t>((15 + k) * 160 + 3 * 2 + 1)]; }
  static std::string padded(std::string s) {
    s.resize(74, ' ');
    return s;
  }
  static std::string directory(const std::string& name) {
    std::string s = name;
    s.resize(16, ' ');
    return padded(s + "DIR");
  }
  std::vector<std::string> hints() const { return host_.hints; }
};

TEST_F(BigFolderTest, EveryEntryIsListedInOrderWithTheLimitAtAll) {
  rebuild('C', "*.ANS", ansi::kAllEntries);
  catalogue_->scanCatalogue();
  ASSERT_EQ(catalogue_->entryCount, 3u + kFiles + 3u);
  ASSERT_GT(catalogue_->blockBytes(), 0u);

  // Directories first, then the files by name across the sort's runs, then
  // the drives.
  std::vector<std::string> expected = {"ADIR", "MDIR", "ZDIR"};
  for (int i = 0; i < kFiles; ++i) expected.push_back(artName(i));
  for (const char* drive : {"A:", "B:", "C:"}) expected.emplace_back(drive);
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(catalogue_->entryAt(3).kind, EntryKind::PlainFile);
  EXPECT_EQ(catalogue_->entryAt(0).kind, EntryKind::Directory);

  struct Step {
    const char* key;
    int32_t cursor, top;
    int highlightedRow;
    std::string firstLine, highlightedLine;
  };
  const std::string driveC = [] {
    std::string s = "C:";
    s.resize(16, ' ');
    s += "Drive";
    s.resize(74, ' ');
    return s;
  }();
  const Step steps[] = {
      {"End", 9455, 9449, 6, padded(artName(9446)), driveC},
      {"Home", 0, 0, 0, directory("ADIR"), directory("ADIR")},
      {"PgDn", 7, 7, 0, padded(artName(4)), padded(artName(4))},
      {"PgDn", 14, 14, 0, padded(artName(11)), padded(artName(11))},
      {"PgUp", 7, 7, 0, padded(artName(4)), padded(artName(4))},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    browse({step.key, "Esc"});
    EXPECT_EQ(browser_->cursorIndex, step.cursor);
    EXPECT_EQ(browser_->topIndex, step.top);
    EXPECT_EQ(line(0), step.firstLine);
    EXPECT_EQ(line(step.highlightedRow), step.highlightedLine);
    EXPECT_EQ(attributeOf(step.highlightedRow), 0x1F);
  }
  // The last file by name, three rows above the last drive.
  browse({"End", "Esc"});
  EXPECT_EQ(line(3), padded(artName(kFiles - 1)));

  // Files probed as they come into view keep what the probe found.
  EXPECT_EQ(catalogue_->entryAt(9449).probed, 1);
  EXPECT_EQ(catalogue_->entryAt(9449).name, artName(9446));
  EXPECT_EQ(catalogue_->entryAt(100).probed, 0);
  EXPECT_TRUE(hints().empty());
}

TEST_F(BigFolderTest, TheCapIsKeptAndToldOncePerListing) {
  struct Case {
    const char* name;
    std::string mask;
    uint32_t limit;
    uint32_t listed;
    std::string notice;
  };
  const Case cases[] = {
      {"the plain cap", "*.*", ansi::kDefaultEntryLimit, 225,
       "9,458 entries; the browser lists 225 (--entries=all lists every one)"},
      {"the plain cap with a mask", "*.ANS", ansi::kDefaultEntryLimit, 225,
       "9,453 entries; the browser lists 225 (--entries=all lists every one)"},
      {"a higher limit", "*.ANS", 5000, 5000,
       "9,453 entries; the browser lists 5,000 (--entries=all lists every one)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild('C', c.mask, c.limit);
    catalogue_->scanCatalogue();
    EXPECT_EQ(catalogue_->entryCount, c.listed + 3);
    EXPECT_EQ(catalogue_->blockBytes() != 0, c.limit > ansi::kDefaultEntryLimit);
    std::vector<std::string> listed = names();
    EXPECT_TRUE(std::is_sorted(listed.begin() + 3, listed.end() - 3));

    browse({"Esc"});
    EXPECT_EQ(hints(), std::vector<std::string>{c.notice});
    // The same listing shown again (after a file was viewed) says nothing
    // new; a fresh listing of the folder says it again.
    browse({"Down", "Esc"});
    EXPECT_EQ(hints().size(), 1u);
    browse({"Home", "Enter", "Enter", "Esc"});  // into ADIR, then ".." back
    EXPECT_EQ(hints(), (std::vector<std::string>{c.notice, c.notice}));
  }
}

// A listing of 70,000 names served by the PC's directory search itself, in
// a scrambled order: more than the highest limit holds.
class SyntheticListingPc final : public test_support::ForwardingPc {
 public:
  static constexpr uint32_t kNames = 70000;
  explicit SyntheticListingPc(platform::Pc& inner) : ForwardingPc(inner) {}

  uint16_t dosFindFirst(std::string_view, uint16_t, platform::DosSearchRecord& record) override {
    next_ = 0;
    return dosFindNext(record);
  }
  uint16_t dosFindNext(platform::DosSearchRecord& record) override {
    if (next_ == kNames) return platform::dos_error::kNoMoreFiles;
    // 7919 is prime to 70,000, so every number comes once.
    const uint32_t number = static_cast<uint32_t>((uint64_t{next_++} * 7919) % kNames);
    record.attribute = platform::kAttrArchive;
    record.name = {};
    std::snprintf(record.name.data(), record.name.size(), "N%05u.ANS", number);
    return 0;
  }
  uint8_t xmsMoveToBlock(std::span<const uint8_t> from, uint16_t handle, uint32_t offset) override {
    return check(inner_.xmsMoveToBlock(from, handle, offset));
  }
  uint8_t xmsMoveFromBlock(uint16_t handle, uint32_t offset, std::span<uint8_t> to) override {
    return check(inner_.xmsMoveFromBlock(handle, offset, to));
  }
  uint8_t xmsAllocate(uint32_t kilobytes, uint16_t& handle) override {
    allocatedKilobytes += kilobytes;
    return check(inner_.xmsAllocate(kilobytes, handle));
  }

  int failedXmsCalls = 0;
  uint32_t allocatedKilobytes = 0;

 private:
  uint8_t check(uint8_t error) {
    failedXmsCalls += error != 0;
    return error;
  }
  uint32_t next_ = 0;
};

TEST(FullCatalogue, SixtyFiveThousandEntriesStayInTheirBlock) {
  platform::emulated::EmulatedPc machine{platform::emulated::EmulatedPcConfig{}};
  SyntheticListingPc pc(machine);
  platform::DosServices dos(pc);
  const browser::StartValues start{"C:\\", "*.*", 'Z'};
  browser::Catalogue catalogue(dos, start, ansi::kAllEntries);
  catalogue.scanCatalogue();

  EXPECT_EQ(pc.failedXmsCalls, 0);
  // One block, for the limit's names and all 26 drives, 144 bytes each.
  EXPECT_EQ(pc.allocatedKilobytes, ((65535 + 26) * 144 + 1023) / 1024);
  ASSERT_EQ(catalogue.entryCount, 65535u + 26u);
  EXPECT_EQ(catalogue.takeEntriesCut(), (browser::EntriesCut{70000, 65535}));

  // The first 65,535 found, in name order, then the drives.
  std::string previous;
  std::vector<bool> seen(SyntheticListingPc::kNames);
  for (uint32_t i = 0; i < 65535; ++i) {
    const browser::CatalogueEntry entry = catalogue.entryAt(i);
    ASSERT_LT(previous, entry.name) << i;
    ASSERT_EQ(entry.kind, EntryKind::PlainFile) << i;
    seen[std::stoul(entry.name.substr(1, 5))] = true;
    previous = entry.name;
  }
  for (uint32_t n = 0; n < 65535; ++n) EXPECT_TRUE(seen[static_cast<uint32_t>((uint64_t{n} * 7919) % 70000)]) << n;
  EXPECT_EQ(catalogue.entryAt(65535).name, "A:");
  EXPECT_EQ(catalogue.entryAt(65535 + 25).name, "Z:");

  // The last entry, written back and read again at the block's far end.
  browser::CatalogueEntry last = catalogue.entryAt(65534);
  last.probed = 1;
  last.kind = EntryKind::SauceFile;
  last.sauce.fill(0x5A);
  catalogue.storeEntry(65534, last);
  const browser::CatalogueEntry again = catalogue.entryAt(65534);
  EXPECT_EQ(again.name, last.name);
  EXPECT_EQ(again.kind, EntryKind::SauceFile);
  EXPECT_EQ(again.sauce, last.sauce);
  EXPECT_EQ(catalogue.entryAt(65533).probed, 0);
  EXPECT_EQ(pc.failedXmsCalls, 0);

  // A second scan reuses the block.
  catalogue.scanCatalogue();
  EXPECT_EQ(pc.allocatedKilobytes, ((65535 + 26) * 144 + 1023) / 1024);
  EXPECT_EQ(catalogue.entryAt(65534).probed, 0);
}

}  // namespace
}  // namespace browser_test
