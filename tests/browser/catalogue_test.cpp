// The directory catalogue over real folders: order, what is left out, the
// mask, the shared 225-entry limit, the drive entries, and the return to the
// start directory after an error nobody answered.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "browser_fixture.h"

namespace browser_test {
namespace {

using browser::EntryKind;

// The helpers fill root(), the host folder that DOS sees as the root of drive C:. A test puts its
// folders and files there first, then calls scanCatalogue(), and reads the result back through
// names() and kinds(). Nothing created after a scan shows up until the next one.
class CatalogueTest : public BrowserRig {
 protected:
  void makeDirs(std::initializer_list<const char*> list) {
    for (const char* n : list) fs::create_directory(root() / n);
  }
  void makeFiles(std::initializer_list<const char*> list) {
    for (const char* n : list) writeFile(root() / n, "x");
  }
  // Reads the slots array directly, which has 256 places. With the plain limit a scan fills at
  // most 225 entries plus the drives, so the index stays inside it.
  std::vector<EntryKind> kinds() const {
    std::vector<EntryKind> out;
    for (uint32_t i = 0; i < catalogue_->entryCount; ++i) out.push_back(catalogue_->slots[static_cast<std::size_t>(i)].kind);
    return out;
  }
};

TEST_F(CatalogueTest, DirectoriesThenFilesThenDrivesEachInByteOrder) {
  // The scan runs in a subfolder because the root has no "..", and the place of ".." among the
  // sorted names is part of what is checked.
  fs::create_directory(root() / "sub");
  dos_->changeDirectory("SUB");
  ASSERT_EQ(dos_->takeIoError(), 0);
  const fs::path sub = root() / "sub";
  // "!" and "-" sort before "..", "_" after the letters, digits before them.
  for (const char* n : {"zeta", "!bang", "alpha", "-dash", "_under", "9lives"}) fs::create_directory(sub / n);
  // "a", "a.txt" and "ab.ans" test names that share a start: the shorter one comes first, and
  // "A.TXT" precedes "AB.ANS" because "." is a lower byte than "B".
  for (const char* n : {"b.ans", "a.txt", "ab.ans", "a", "_x.ans", "1.asc"}) writeFile(sub / n, "x");

  catalogue_->scanCatalogue();

  // Seven directories, six files and three drives. "1.ASC" following "_UNDER" shows that each
  // group is sorted by itself and not the list as a whole.
  EXPECT_EQ(names(), (std::vector<std::string>{"!BANG", "-DASH", "..", "9LIVES", "ALPHA", "ZETA", "_UNDER", "1.ASC",
                                               "A", "A.TXT", "AB.ANS", "B.ANS", "_X.ANS", "A:", "B:", "C:"}));
  const std::vector<EntryKind> expectedKinds = {
      EntryKind::Directory, EntryKind::Directory, EntryKind::Directory, EntryKind::Directory,
      EntryKind::Directory, EntryKind::Directory, EntryKind::Directory, EntryKind::PlainFile,
      EntryKind::PlainFile, EntryKind::PlainFile, EntryKind::PlainFile, EntryKind::PlainFile,
      EntryKind::PlainFile, EntryKind::Drive,     EntryKind::Drive,     EntryKind::Drive};
  EXPECT_EQ(kinds(), expectedKinds);
  for (uint32_t i = 0; i < catalogue_->entryCount; ++i) {
    if (catalogue_->slots[static_cast<std::size_t>(i)].kind == EntryKind::PlainFile) {
      // The scan only records names and kinds; a plain file stays marked as not probed until
      // something looks into it.
      EXPECT_EQ(catalogue_->slots[static_cast<std::size_t>(i)].probed, 0) << i;
    }
  }
  for (std::size_t i = catalogue_->entryCount; i < 256; ++i)
    EXPECT_EQ(catalogue_->slots[i].kind, EntryKind::Empty) << i;
}

TEST_F(CatalogueTest, CountAndEmptySlotsAfterAScan) {
  makeDirs({"d1", "d2", "d3"});
  makeFiles({"f1", "f2", "f3", "f4"});
  catalogue_->scanCatalogue();
  // The root lists no "..": 3 + 4 + A:, B:, C:.
  EXPECT_EQ(catalogue_->entryCount, 10);
  for (std::size_t i = 10; i < 256; ++i) EXPECT_EQ(catalogue_->slots[i].kind, EntryKind::Empty) << i;

  // A second scan rebuilds from nothing, also after the slots were used.
  fs::remove(root() / "f4");
  catalogue_->scanCatalogue();
  EXPECT_EQ(catalogue_->entryCount, 9);
  // In the first scan slot 9 held "C:", the tenth entry. With one file fewer the drives move down
  // to 6 to 8, so a slot left over from the earlier scan would show here.
  EXPECT_EQ(catalogue_->slots[9].kind, EntryKind::Empty);
}

TEST_F(CatalogueTest, HiddenAndSpecialEntriesAreLeftOut) {
  makeDirs({"shown", ".hidden_dir"});
  makeFiles({"shown.ans", ".hidden.ans"});
  // The pipe has a name like any art file, so only its file type can keep it out. The assertion
  // matters: if the pipe were not created, the test would pass without testing anything.
  ASSERT_EQ(::mkfifo((root() / "pipe.ans").c_str(), 0600), 0);
  catalogue_->scanCatalogue();
  EXPECT_EQ(names(), (std::vector<std::string>{"SHOWN", "SHOWN.ANS", "A:", "B:", "C:"}));
}

TEST_F(CatalogueTest, MaskSelectsFilesButEveryDirectoryIsListed) {
  rebuild('C', "*.ANS");
  // "misc.txt" is a directory whose name does not match the mask, so its presence in the list
  // shows that the mask is not applied to directories.
  makeDirs({"art", "misc.txt"});
  makeFiles({"one.ans", "two.txt", "three.ans", "readme"});
  catalogue_->scanCatalogue();
  EXPECT_EQ(names(), (std::vector<std::string>{"ART", "MISC.TXT", "ONE.ANS", "THREE.ANS", "A:", "B:", "C:"}));
}

TEST_F(CatalogueTest, DriveEntriesRunFromAToLastDrive) {
  rebuild('E');
  catalogue_->scanCatalogue();
  EXPECT_EQ(names(), (std::vector<std::string>{"A:", "B:", "C:", "D:", "E:"}));
  EXPECT_EQ(kinds(), std::vector<EntryKind>(5, EntryKind::Drive));
}

TEST_F(CatalogueTest, LimitOf225IsSharedByDirectoriesAndFiles) {
  struct Case {
    const char* name;
    int directories;  // besides ".."
    int files;
  };
  // ".." takes one of the 225 places. 230 directories make 231, which leaves no room for files;
  // 200 make 201, which leaves 24; 100 with 123 files make 224, and with 125 files 226.
  const Case cases[] = {
      {"230 directories: the first 225 DOS returns, no files", 230, 10},
      {"200 directories and 100 files: the first 24 files", 200, 100},
      {"one entry below the limit", 100, 123},
      {"one entry over the limit", 100, 125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root() / "limit";
    // Each case starts from an empty folder, since entries left from the case before would count
    // towards the limit.
    fs::remove_all(dir);
    fs::create_directory(dir);
    for (int i = 0; i < c.directories; ++i) fs::create_directory(dir / ("D" + std::to_string(i)));
    for (int i = 0; i < c.files; ++i) writeFile(dir / ("F" + std::to_string(i) + ".ANS"), "x");
    // The path is absolute because from the second case on the current directory is already LIMIT,
    // and a relative name would be looked up inside it.
    dos_->changeDirectory("C:\\LIMIT");
    ASSERT_EQ(dos_->takeIoError(), 0);

    // Which entries survive the limit follows the order DOS returns them in.
    std::vector<std::string> dosDirs;
    std::vector<std::string> dosFiles;
    platform::DosServices::SearchRecord record;
    for (dos_->findFirst("*.*", platform::kAttrDirectory, record); dos_->lastSearchError == 0; dos_->findNext(record)) {
      // A search with the directory attribute returns ordinary files as well, so the attribute of
      // each record is checked. "." is dropped but ".." kept, as in the catalogue.
      if ((record.attribute & platform::kAttrDirectory) != 0 && record.name != ".") dosDirs.push_back(record.name);
    }
    for (dos_->findFirst("*.*", platform::kAttrReadOnly, record); dos_->lastSearchError == 0; dos_->findNext(record)) {
      dosFiles.push_back(record.name);
    }
    ASSERT_EQ(static_cast<int>(dosDirs.size()), c.directories + 1);
    ASSERT_EQ(static_cast<int>(dosFiles.size()), c.files);
    const std::size_t listedDirs = std::min<std::size_t>(dosDirs.size(), 225);
    const std::size_t listedFiles = std::min<std::size_t>(dosFiles.size(), 225 - listedDirs);
    // The lists are cut before they are sorted. Sorting first would keep the lowest names instead
    // of the first ones found.
    dosDirs.resize(listedDirs);
    dosFiles.resize(listedFiles);
    std::sort(dosDirs.begin(), dosDirs.end());
    std::sort(dosFiles.begin(), dosFiles.end());
    std::vector<std::string> expected = dosDirs;
    expected.insert(expected.end(), dosFiles.begin(), dosFiles.end());
    for (const char* d : {"A:", "B:", "C:"}) expected.emplace_back(d);

    catalogue_->scanCatalogue();
    EXPECT_EQ(names(), expected);
    // The drives come on top of the limit: a full listing has 225 + 3 = 228 entries, the case
    // below the limit 224 + 3 = 227.
    EXPECT_EQ(catalogue_->entryCount, std::min(c.directories + 1 + c.files, 225) + 3);
  }
}

TEST_F(CatalogueTest, PendingErrorSendsTheListingBackToTheStartDirectory) {
  rebuild('C', "*.ANS");
  makeDirs({"art", "pics.ans", "other"});
  makeFiles({"top.ans", "top.txt"});
  fs::create_directory(root() / "other" / "inner");
  writeFile(root() / "other" / "x.ans", "x");
  dos_->changeDirectory("OTHER");
  ASSERT_EQ(dos_->takeIoError(), 0);
  // An error nobody read, as a failed change of directory leaves it.
  dos_->pendingIoError = platform::dos_error::kPathNotFound;

  catalogue_->scanCatalogue();

  EXPECT_EQ(dos_->currentDirectory(), start_.startDirectory);
  // Directories are searched with the mask too after the fallback.
  EXPECT_EQ(names(), (std::vector<std::string>{"PICS.ANS", "TOP.ANS", "A:", "B:", "C:"}));
  EXPECT_EQ(dos_->pendingIoError, 0);
}

TEST_F(CatalogueTest, EmptyFloppyFallsBackToTheStartDirectory) {
  makeFiles({"here.ans"});
  dos_->changeDirectory("A:");
  ASSERT_EQ(dos_->takeIoError(), 0);  // DOS selects the drive; reading it fails
  catalogue_->scanCatalogue();
  EXPECT_EQ(dos_->currentDirectory(), start_.startDirectory);
  // No error was pending before this scan, so the fallback here is set off by the failed read of
  // the drive during the scan.
  EXPECT_EQ(names(), (std::vector<std::string>{"HERE.ANS", "A:", "B:", "C:"}));
}

TEST_F(CatalogueTest, SearchErrorOtherThanNoMoreFilesEndsThePass) {
  makeDirs({"d1", "d2", "d3"});
  makeFiles({"f1", "f2", "f3"});
  // The second find-next of the directory pass fails: the pass keeps what
  // it had, and the file pass runs as usual.
  hooked_->failFindNextAt = 2;
  hooked_->findNextError = platform::dos_error::kPathNotFound;
  catalogue_->scanCatalogue();
  const auto list = names();
  const auto listedKinds = kinds();
  // One directory comes from find-first and one from the first find-next, before the second
  // find-next fails. Only the number is checked, not which two of the three they are.
  EXPECT_EQ(std::count(listedKinds.begin(), listedKinds.end(), EntryKind::Directory), 2);
  EXPECT_EQ(std::vector<std::string>(list.end() - 6, list.end()),
            (std::vector<std::string>{"F1", "F2", "F3", "A:", "B:", "C:"}));
}

TEST_F(CatalogueTest, OpenGapMovesEverySlotUpToTheLast) {
  // Every slot is named after its own index, so after the move a name tells which slot it came
  // from.
  for (std::size_t i = 0; i < 256; ++i) catalogue_->slots[i].name = std::to_string(i);
  catalogue_->slots[10].kind = EntryKind::Directory;
  catalogue_->slots[10].sauce[3] = 0x42;
  catalogue_->openGap(10);
  EXPECT_EQ(catalogue_->slots[9].name, "9");
  EXPECT_EQ(catalogue_->slots[10].name, "10");  // still there until overwritten
  EXPECT_EQ(catalogue_->slots[11].name, "10");
  EXPECT_EQ(catalogue_->slots[11].kind, EntryKind::Directory);
  EXPECT_EQ(catalogue_->slots[11].sauce[3], 0x42);
  // Slot 255 now holds what was in 254; its own old entry "255" is pushed out and lost.
  EXPECT_EQ(catalogue_->slots[255].name, "254");
}

}  // namespace
}  // namespace browser_test
