// The SAUCE probe on real files: where the record must sit, what counts as
// its ID, read-only files, and the failures after an open.
#include <algorithm>

#include "browser/sauce.h"
#include "browser_fixture.h"

namespace browser_test {
namespace {

using browser::EntryKind;

class SauceTest : public BrowserRig {
 protected:
  // Builds an entry as a scan leaves it for a file: named, of plain kind and not yet probed. The
  // name is looked up in the current DOS directory.
  browser::CatalogueEntry entryFor(const std::string& dosName) {
    browser::CatalogueEntry entry;
    entry.name = dosName;
    entry.kind = EntryKind::PlainFile;
    return entry;
  }
};

TEST_F(SauceTest, RecognisesOnlyARecordInTheLast128BytesOfALongerFile) {
  const std::string record = sauceRecord("Title", "Author");
  struct Case {
    const char* name;
    std::string bytes;
    bool recognised;
  };
  // The record must fill the last 128 bytes and have at least one byte before it, so 129 bytes is
  // the shortest file that passes. In "id one byte too early" the file has 131 bytes and the last
  // 128 start at offset 3, while the record starts at 2, so they begin with "AUCE". The largest
  // file, 70128 bytes, needs a position that does not fit in 16 bits.
  const Case cases[] = {
      {"a record after art", artWithSauce("Title", "Author"), true},
      {"129 bytes", "x" + record, true},
      {"exactly 128 bytes of record", record, false},
      {"empty", "", false},
      {"lower-case id", "x" + sauceRecord("Title", "Author", "sauce"), false},
      {"other version", "x" + std::string(record).replace(5, 2, "99"), true},
      {"id one byte too early", "xx" + record + "y", false},
      {"id only in the middle", record + std::string(200, ' '), false},
      {"larger than 64 KiB", std::string(70000, 'a') + record, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(root() / "art.ans", c.bytes);
    browser::CatalogueEntry entry = entryFor("ART.ANS");
    browser::probeSauce(*dos_, entry);
    // Set for unrecognised files too; this is what keeps the browser from opening them again each
    // time they come into view.
    EXPECT_EQ(entry.probed, 1);
    EXPECT_EQ(entry.kind, c.recognised ? EntryKind::SauceFile : EntryKind::PlainFile);
    if (c.recognised) {
      // char may be signed, so the file's bytes are converted before the comparison; otherwise a
      // byte above 0x7F would never match.
      EXPECT_TRUE(std::equal(entry.sauce.begin(), entry.sauce.end(), c.bytes.end() - 128,
                             [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
    }
    // Too short a file is an ordinary outcome and leaves no error behind, even when it is empty.
    EXPECT_EQ(dos_->takeIoError(), 0);
  }
}

TEST_F(SauceTest, ReadOnlyFileIsRecognisedThroughAReadOnlyOpen) {
  writeFile(root() / "locked.ans", artWithSauce("Locked", "Me"));
  fs::permissions(root() / "locked.ans", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  browser::CatalogueEntry entry = entryFor("LOCKED.ANS");
  browser::probeSauce(*dos_, entry);
  EXPECT_EQ(entry.kind, EntryKind::SauceFile);
  // The mode is checked as well as the result, because a user with full rights could open the file
  // for writing despite its permissions.
  EXPECT_EQ(hooked_->lastOpenMode, platform::kOpenRead);
}

TEST_F(SauceTest, FailuresLeaveAPlainFileThatIsNotTriedAgain) {
  writeFile(root() / "art.ans", artWithSauce("Title", "Author"));
  struct Case {
    const char* name;
    const char* file;
    uint16_t pendingBefore;
    uint16_t seekError;
    uint16_t readError;
    uint16_t pendingAfter;  // what the probe leaves for the next reader
  };
  // An error that is already pending counts as a failed open: ART.ANS holds a good record and
  // still stays plain. That error and a failed open are used up by the probe, while a seek or read
  // error is left pending.
  const Case cases[] = {
      {"missing file", "GONE.ANS", 0, 0, 0, 0},
      {"error left by an earlier operation", "ART.ANS", platform::dos_error::kPathNotFound, 0, 0, 0},
      {"seek fails", "ART.ANS", 0, platform::dos_error::kInvalidHandle, 0, platform::dos_error::kInvalidHandle},
      {"read fails", "ART.ANS", 0, 0, platform::dos_error::kAccessDenied, platform::dos_error::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both are set in every case, zeros included, so that the failure of one case does not reach
    // the next.
    hooked_->seekError = c.seekError;
    hooked_->readError = c.readError;
    dos_->pendingIoError = c.pendingBefore;
    browser::CatalogueEntry entry = entryFor(c.file);
    // A filler that differs from zero, so that clearing the record would be noticed as well as a
    // partial read.
    entry.sauce.fill(0xAA);
    browser::probeSauce(*dos_, entry);
    EXPECT_EQ(entry.probed, 1);
    EXPECT_EQ(entry.kind, EntryKind::PlainFile);
    // Nothing the read did not deliver lands in the entry.
    EXPECT_TRUE(std::all_of(entry.sauce.begin(), entry.sauce.end(), [](uint8_t b) { return b == 0xAA; }));
    EXPECT_EQ(dos_->takeIoError(), c.pendingAfter);
  }
  // The same file probes fine once nothing fails, so no handle was left open
  // in a way that breaks it.
  hooked_->seekError = 0;
  hooked_->readError = 0;
  browser::CatalogueEntry entry = entryFor("ART.ANS");
  browser::probeSauce(*dos_, entry);
  // The good result also shows that the failures came from the set errors and not from the file.
  EXPECT_EQ(entry.kind, EntryKind::SauceFile);
}

}  // namespace
}  // namespace browser_test
