#include "platform/emulated/dos/dos_filesystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/dos/dos_reading.h"
#include "tests/dos/host_tree.h"

namespace platform::emulated {
namespace {

using dos_test::currentDirectoryText;
using dos_test::HostTree;
using dos_test::readWhole;
namespace err = platform::dos_error;

struct Match {
  std::string name;
  uint8_t attribute;
  uint32_t size;
};

std::string text(const std::array<char, 13>& name) { return std::string(name.data()); }

// A tree with every kind of entry DOS cannot show beside ordinary ones.
class DosFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.file("README.TXT", "readme");
    tree.file("A.ANS", "upper");
    tree.file("a.ans", "lower");
    tree.file("somelongname.ans", "long one");
    tree.file("somelongname2.ans", "long two");
    tree.file("my file.ans", "with space");
    tree.file("caf\xc3\xa9.ans", "utf-8");
    tree.file("new\nline", "newline");
    tree.file("\xff\xfe", "high bytes");
    tree.file("NOEXT", "no extension");
    tree.file(".hidden", "dot file");
    tree.file("NOREAD.ANS", "secret");
    tree.restrict("NOREAD.ANS", 0);
    tree.fifo("PIPE.ANS");
    tree.socket("SOCK.ANS");
    tree.symlink("/dev/zero", "ZERO.ANS");
    tree.symlink("nothing-here", "BROKEN.ANS");
    tree.symlink("README.TXT", "LINK.TXT");
    tree.sparse("BIG.BIN", off_t{5} << 30);
    tree.dir("SUBDIR/DEEP");
    tree.file("SUBDIR/INNER.ANS", "inner");
    tree.dir("long directory name");
    tree.file("long directory name/X.ANS", "x");
    tree.dir("EMPTY");
    tree.dir(".git");
    tree.dir("LOCKED");
    tree.file("LOCKED/IN.ANS", "locked in");
    tree.restrict("LOCKED", 0);
    before = tree.fingerprint();
    config.drives['C'] = tree.root();
    config.drives['D'] = tree / "SUBDIR";
    config.startDirectory = tree.root();
    fs = std::make_unique<DosFileSystem>(config);
  }

  void TearDown() override {
    fs.reset();
    EXPECT_EQ(tree.fingerprint(), before) << "the DOS layer changed the host folder";
  }

  std::vector<Match> list(std::string_view pattern, uint16_t attributes, uint16_t* error = nullptr) {
    std::vector<Match> out;
    DosSearchRecord r;
    uint16_t e = fs->findFirst(pattern, attributes, r);
    if (error != nullptr) *error = e;
    while (e == 0) {
      out.push_back({text(r.name), r.attribute, r.size});
      e = fs->findNext(r);
      if (e != 0) {
        EXPECT_EQ(e, err::kNoMoreFiles);
      }
    }
    return out;
  }

  std::vector<std::string> names(std::string_view pattern, uint16_t attributes) {
    std::vector<std::string> out;
    for (const Match& m : list(pattern, attributes)) out.push_back(m.name);
    return out;
  }

  std::string contents(std::string_view name, uint16_t* error = nullptr) { return readWhole(*fs, name, 7, error); }
  std::string cwd() { return currentDirectoryText(*fs); }

  bool root() const { return ::geteuid() == 0; }

  HostTree tree;
  std::string before;
  DosConfig config;
  std::unique_ptr<DosFileSystem> fs;
};

TEST_F(DosFileSystemTest, ListsTheRootAsDosWould) {
  // No "." or ".." in a root, no dot-files, no FIFO, socket, device or
  // broken link; every other name in its 8.3 form, sorted.
  std::vector<std::string> expected = {"A.ANS",    "A~1.ANS",    "BIG.BIN",    "CAF_~1.ANS",   "EMPTY",
                                       "LINK.TXT", "LOCKED",     "LONGDI~1",   "MYFILE~1.ANS", "NEW_LI~1",
                                       "NOEXT",    "NOREAD.ANS", "README.TXT", "SOMELO~1.ANS", "SOMELO~2.ANS",
                                       "SUBDIR",   "__~1"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names("*.*", kAttrDirectory), expected);

  std::vector<std::string> filesOnly;
  for (const std::string& n : expected) {
    if (n != "EMPTY" && n != "LOCKED" && n != "LONGDI~1" && n != "SUBDIR") filesOnly.push_back(n);
  }
  EXPECT_EQ(names("*.*", kAttrReadOnly), filesOnly);
  EXPECT_EQ(names("*.*", 0), filesOnly);

  for (const Match& m : list("*.*", kAttrDirectory)) {
    SCOPED_TRACE(m.name);
    const bool directory = m.name == "EMPTY" || m.name == "LOCKED" || m.name == "LONGDI~1" || m.name == "SUBDIR";
    EXPECT_EQ(m.attribute & (kAttrDirectory | kAttrHidden | kAttrSystem), directory ? kAttrDirectory : 0);
  }
  // The sparse 5 GiB file shows the largest size DOS can hold.
  EXPECT_EQ(list("BIG.BIN", 0).at(0).size, 0xFFFFFFFFu);
  EXPECT_EQ(list("README.TXT", 0).at(0).size, 6u);
}

TEST_F(DosFileSystemTest, HiddenEntriesNeedTheHiddenAttribute) {
  const std::vector<Match> all = list("*.*", kAttrDirectory | kAttrHidden | kAttrSystem);
  std::vector<std::string> hidden;
  for (const Match& m : all) {
    if (m.attribute & kAttrHidden) hidden.push_back(m.name);
    EXPECT_NE(m.name, "PIPE.ANS");
    EXPECT_NE(m.name, "SOCK.ANS");
    EXPECT_NE(m.name, "ZERO.ANS");
    EXPECT_NE(m.name, "BROKEN.ANS");
  }
  EXPECT_EQ(hidden, (std::vector<std::string>{"GIT~1", "HIDDEN~1"}));
  EXPECT_EQ(contents("HIDDEN~1"), "dot file");
}

TEST_F(DosFileSystemTest, EveryNameOpensTheFileItNames) {
  struct Case {
    const char* dosName;
    const char* expected;
  };
  const Case cases[] = {
      {"README.TXT", "readme"},
      {"readme.txt", "readme"},
      {"A.ANS", "upper"},
      {"A~1.ANS", "lower"},
      {"SOMELO~1.ANS", "long one"},
      {"SOMELO~2.ANS", "long two"},
      {"MYFILE~1.ANS", "with space"},
      {"CAF_~1.ANS", "utf-8"},
      {"NEW_LI~1", "newline"},
      {"__~1", "high bytes"},
      {"NOEXT", "no extension"},
      {"LINK.TXT", "readme"},
      {"SUBDIR\\INNER.ANS", "inner"},
      {"subdir/inner.ans", "inner"},
      {"LONGDI~1\\X.ANS", "x"},
      {"C:\\SUBDIR\\INNER.ANS", "inner"},
      {"D:INNER.ANS", "inner"},
      {"D:\\DEEP\\..\\INNER.ANS", "inner"},
      {"README.TXTXYZ", "readme"},  // DOS cuts the extension at three
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dosName);
    EXPECT_EQ(contents(c.dosName), c.expected);
  }
}

TEST_F(DosFileSystemTest, FailuresCarryDosErrorCodes) {
  struct Case {
    const char* name;
    uint8_t mode;
    uint16_t expected;
  };
  std::vector<Case> cases = {
      {"MISSING.ANS", kOpenRead, err::kFileNotFound},      {"PIPE.ANS", kOpenRead, err::kFileNotFound},
      {"SOCK.ANS", kOpenRead, err::kFileNotFound},         {"ZERO.ANS", kOpenRead, err::kFileNotFound},
      {"BROKEN.ANS", kOpenRead, err::kFileNotFound},       {"*.ANS", kOpenRead, err::kFileNotFound},
      {"NOPE\\README.TXT", kOpenRead, err::kPathNotFound}, {"README.TXT\\X", kOpenRead, err::kPathNotFound},
      {"Q:README.TXT", kOpenRead, err::kInvalidDrive},     {"A:README.TXT", kOpenRead, err::kDriveNotReady},
      {"B:\\X", kOpenRead, err::kDriveNotReady},           {"README.TXT", kOpenWrite, err::kAccessDenied},
      {"README.TXT", kOpenReadWrite, err::kAccessDenied},  {"README.TXT", 3, err::kInvalidAccessCode},
      {"SUBDIR", kOpenRead, err::kAccessDenied},
  };
  if (!root()) cases.push_back({"NOREAD.ANS", kOpenRead, err::kAccessDenied});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
    uint16_t handle = 0xBEEF;
    EXPECT_EQ(fs->open(c.name, c.mode, handle), c.expected);
  }

  uint16_t count = 1;
  std::array<uint8_t, 4> buffer{};
  uint32_t position = 0;
  for (uint16_t handle : std::initializer_list<uint16_t>{0, 4, 5, 19, 20, 0xFFFF}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(fs->read(handle, buffer, count), err::kInvalidHandle);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(fs->seek(handle, kSeekFromStart, 0, position), err::kInvalidHandle);
    EXPECT_EQ(fs->close(handle), err::kInvalidHandle);
  }

  uint16_t error = 0;
  list("NOPE\\*.*", kAttrDirectory, &error);
  EXPECT_EQ(error, err::kPathNotFound);
  list("*.XYZ", kAttrDirectory, &error);
  EXPECT_EQ(error, err::kNoMoreFiles);
  list("Q:*.*", kAttrDirectory, &error);
  EXPECT_EQ(error, err::kInvalidDrive);
  list("A:\\*.*", kAttrDirectory, &error);
  EXPECT_EQ(error, err::kDriveNotReady);
  DosSearchRecord never;
  EXPECT_EQ(fs->findNext(never), err::kNoMoreFiles);
}

TEST_F(DosFileSystemTest, FifteenHandlesThenTooManyOpenFiles) {
  std::vector<uint16_t> handles;
  for (int i = 0; i < 15; ++i) {
    uint16_t h = 0;
    ASSERT_EQ(fs->open("README.TXT", kOpenRead, h), 0) << i;
    handles.push_back(h);
  }
  uint16_t h = 0;
  EXPECT_EQ(fs->open("README.TXT", kOpenRead, h), err::kTooManyOpenFiles);
  EXPECT_EQ(fs->close(handles[3]), 0);
  EXPECT_EQ(fs->close(handles[3]), err::kInvalidHandle);
  EXPECT_EQ(fs->open("README.TXT", kOpenRead, h), 0);
  EXPECT_EQ(h, handles[3]);
}

TEST_F(DosFileSystemTest, SubdirectoriesListDotEntriesFirst) {
  EXPECT_EQ(names("SUBDIR\\*.*", kAttrDirectory), (std::vector<std::string>{".", "..", "DEEP", "INNER.ANS"}));
  EXPECT_EQ(names("SUBDIR\\*.*", kAttrReadOnly), (std::vector<std::string>{"INNER.ANS"}));
  EXPECT_EQ(names("SUBDIR\\*", kAttrDirectory), (std::vector<std::string>{".", "..", "DEEP"}));
  EXPECT_EQ(names("SUBDIR\\*.ANS", kAttrDirectory), (std::vector<std::string>{"INNER.ANS"}));
  EXPECT_EQ(names("EMPTY\\*.*", kAttrDirectory), (std::vector<std::string>{".", ".."}));
  uint16_t error = 0;
  EXPECT_TRUE(list("EMPTY\\*.*", kAttrReadOnly, &error).empty());
  EXPECT_EQ(error, err::kNoMoreFiles);
  // The root of drive D: is SUBDIR: no dot entries there.
  EXPECT_EQ(names("D:*.*", kAttrDirectory), (std::vector<std::string>{"DEEP", "INNER.ANS"}));
  for (const Match& m : list("SUBDIR\\*.*", kAttrDirectory)) {
    if (m.name == "." || m.name == "..") {
      EXPECT_EQ(m.attribute, kAttrDirectory);
    }
  }
}

TEST_F(DosFileSystemTest, PatternsMatchNamesTheDosWay) {
  struct Case {
    const char* pattern;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"*.ANS", {"A.ANS", "A~1.ANS", "CAF_~1.ANS", "MYFILE~1.ANS", "NOREAD.ANS", "SOMELO~1.ANS", "SOMELO~2.ANS"}},
      {"*", {"NEW_LI~1", "NOEXT", "__~1"}},
      {"*.", {"NEW_LI~1", "NOEXT", "__~1"}},
      {"?.ANS", {"A.ANS"}},
      {"SOMELO~?.*", {"SOMELO~1.ANS", "SOMELO~2.ANS"}},
      {"*.T?T", {"LINK.TXT", "README.TXT"}},
      {"readme.txt", {"README.TXT"}},
      {"N*", {"NEW_LI~1", "NOEXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(names(c.pattern, kAttrReadOnly), c.expected);
  }
}

TEST_F(DosFileSystemTest, ChangeDirectoryFollowsDosRules) {
  struct Step {
    const char* path;
    uint16_t error;
    const char* cwd;  // afterwards, of the current drive
  };
  const Step steps[] = {
      {"SUBDIR", 0, "C:\\SUBDIR"},
      {"DEEP", 0, "C:\\SUBDIR\\DEEP"},
      {"..", 0, "C:\\SUBDIR"},
      {".", 0, "C:\\SUBDIR"},
      {"\\", 0, "C:\\"},
      {"subdir\\deep\\", 0, "C:\\SUBDIR\\DEEP"},
      {"/", 0, "C:\\"},
      {"SUBDIR/DEEP/../..", 0, "C:\\"},
      {"..\\..\\..", 0, "C:\\"},
      {"..\\..\\..\\SUBDIR", 0, "C:\\SUBDIR"},
      {"NOPE", err::kPathNotFound, "C:\\SUBDIR"},
      {"\\README.TXT", err::kPathNotFound, "C:\\SUBDIR"},
      {"\\PIPE.ANS", err::kPathNotFound, "C:\\SUBDIR"},
      {"\\SUB*", err::kPathNotFound, "C:\\SUBDIR"},
      {"\\LONGDI~1", 0, "C:\\LONGDI~1"},
      {"\\.git", err::kPathNotFound, "C:\\LONGDI~1"},  // "." starts no DOS name
      {"\\GIT~1", 0, "C:\\GIT~1"},                     // hidden, but it can be entered
      {"C:\\SUBDIR", 0, "C:\\SUBDIR"},
      {"Q:\\", err::kInvalidDrive, "C:\\SUBDIR"},
      {"A:\\", err::kDriveNotReady, "C:\\SUBDIR"},
      {"D:DEEP", 0, "C:\\SUBDIR"},  // another drive's directory, not the current drive
      {"C:", 0, "C:\\SUBDIR"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.path);
    EXPECT_EQ(fs->changeDirectory(s.path), s.error);
    EXPECT_EQ(cwd(), s.cwd);
  }
  std::string path;
  EXPECT_EQ(fs->getCurrentDirectory(4, path), 0);  // D:
  EXPECT_EQ(path, "DEEP");
  EXPECT_EQ(fs->changeDirectory("D:..\\..\\.."), 0);
  EXPECT_EQ(fs->getCurrentDirectory(4, path), 0);
  EXPECT_EQ(path, "");
  // The current directory is where relative names start.
  EXPECT_EQ(contents("INNER.ANS"), "inner");
  EXPECT_EQ(contents("..\\README.TXT"), "readme");
  EXPECT_EQ(names("*.*", kAttrDirectory), (std::vector<std::string>{".", "..", "DEEP", "INNER.ANS"}));
}

TEST_F(DosFileSystemTest, DirectoriesThatCannotBeReadListAsEmpty) {
  if (root()) GTEST_SKIP() << "root reads every directory";
  EXPECT_EQ(fs->changeDirectory("LOCKED"), 0);
  EXPECT_EQ(names("*.*", kAttrDirectory), (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(contents("IN.ANS"), "<2>");
}

TEST_F(DosFileSystemTest, DrivesAndTheFloppiesThatAreNeverReady) {
  EXPECT_EQ(fs->getCurrentDrive(), 2);
  EXPECT_EQ(fs->selectDrive(2), 5);  // LASTDRIVE=E
  std::string path;

  // Invalid letters do not become current.
  for (uint8_t drive : std::initializer_list<uint8_t>{5, 16, 25, 26, 200}) {
    SCOPED_TRACE(int{drive});
    fs->selectDrive(drive);
    EXPECT_EQ(fs->getCurrentDrive(), 2);
    EXPECT_EQ(fs->getCurrentDirectory(static_cast<uint8_t>(drive + 1), path), err::kInvalidDrive);
    EXPECT_EQ(fs->getDiskFreeSpace(static_cast<uint8_t>(drive + 1)).ax, 0xFFFF);
  }

  // A: and B: can be selected without touching the disk; everything else
  // on them is "drive not ready".
  for (uint8_t drive : std::initializer_list<uint8_t>{0, 1}) {
    SCOPED_TRACE(int{drive});
    EXPECT_EQ(fs->selectDrive(drive), 5);
    EXPECT_EQ(fs->getCurrentDrive(), drive);
    EXPECT_EQ(fs->getCurrentDirectory(0, path), err::kDriveNotReady);
    EXPECT_EQ(fs->getCurrentDirectory(static_cast<uint8_t>(drive + 1), path), err::kDriveNotReady);
    EXPECT_EQ(fs->changeDirectory("\\"), err::kDriveNotReady);
    DosSearchRecord r;
    EXPECT_EQ(fs->findFirst("*.*", kAttrDirectory, r), err::kDriveNotReady);
    uint16_t h = 0;
    EXPECT_EQ(fs->open("X.ANS", kOpenRead, h), err::kDriveNotReady);
    EXPECT_EQ(fs->getDiskFreeSpace(0).ax, 0xFFFF);
    EXPECT_EQ(fs->getDiskFreeSpace(static_cast<uint8_t>(drive + 1)).ax, 0xFFFF);
    // Other drives still answer while the floppy is current.
    EXPECT_EQ(fs->changeDirectory("C:\\SUBDIR"), 0);
    EXPECT_EQ(contents("C:INNER.ANS"), "inner");
  }
  fs->selectDrive(2);
  EXPECT_EQ(cwd(), "C:\\SUBDIR");

  for (uint8_t drive : std::initializer_list<uint8_t>{0, 3, 4}) {
    SCOPED_TRACE(int{drive});
    const DosDiskSpace s = fs->getDiskFreeSpace(drive);
    ASSERT_NE(s.ax, 0xFFFF);
    EXPECT_GE(s.ax, 1);
    EXPECT_LE(s.ax, 64);
    EXPECT_EQ(s.cx, 512);
    EXPECT_GE(s.dx, 1);
    EXPECT_LE(s.bx, s.dx);
    const uint64_t size = uint64_t{s.ax} * s.cx * s.dx;
    EXPECT_GT(size, 0u);
    EXPECT_LE(size, 0x7FFFFFFFu);
  }
}

TEST_F(DosFileSystemTest, ReadsAndSeeksAsDosDoes) {
  uint16_t h = 0;
  ASSERT_EQ(fs->open("README.TXT", kOpenRead, h), 0);
  std::array<uint8_t, 4> buffer{};
  uint16_t count = 0;
  uint32_t position = 0;
  EXPECT_EQ(fs->read(h, buffer, count), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(fs->read(h, buffer, count), 0);
  EXPECT_EQ(count, 2);  // "me"
  EXPECT_EQ(buffer[0], 'm');
  EXPECT_EQ(fs->read(h, buffer, count), 0);
  EXPECT_EQ(count, 0);

  EXPECT_EQ(fs->seek(h, kSeekFromEnd, 0, position), 0);
  EXPECT_EQ(position, 6u);
  EXPECT_EQ(fs->seek(h, kSeekFromEnd, 100, position), 0);  // past the end is allowed
  EXPECT_EQ(position, 106u);
  EXPECT_EQ(fs->read(h, buffer, count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(fs->seek(h, kSeekFromStart, 2, position), 0);
  EXPECT_EQ(fs->seek(h, kSeekFromCurrent, 1, position), 0);
  EXPECT_EQ(position, 3u);
  EXPECT_EQ(fs->read(h, buffer, count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(buffer[0], 'd');
  // Before the start the pointer wraps around, as DOS's does.
  EXPECT_EQ(fs->seek(h, kSeekFromStart, -1, position), 0);
  EXPECT_EQ(position, 0xFFFFFFFFu);
  EXPECT_EQ(fs->read(h, buffer, count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(fs->seek(h, 3, 0, position), err::kInvalidFunction);
  EXPECT_EQ(fs->close(h), 0);

  // The 5 GiB sparse file: its end is as far as DOS counts, and reading it
  // reads only what is asked.
  ASSERT_EQ(fs->open("BIG.BIN", kOpenRead, h), 0);
  EXPECT_EQ(fs->seek(h, kSeekFromEnd, 0, position), 0);
  EXPECT_EQ(position, 0xFFFFFFFFu);
  EXPECT_EQ(fs->seek(h, kSeekFromEnd, -128, position), 0);
  std::vector<uint8_t> big(0x10000, 0xAA);
  EXPECT_EQ(fs->read(h, big, count), 0);
  EXPECT_EQ(count, 128);  // the pointer stops at 4 GiB - 1
  EXPECT_EQ(big[0], 0);
  EXPECT_EQ(fs->seek(h, kSeekFromStart, 0, position), 0);
  EXPECT_EQ(fs->read(h, big, count), 0);
  EXPECT_EQ(count, 0xFFFF);
  EXPECT_EQ(fs->close(h), 0);
}

TEST_F(DosFileSystemTest, SearchesAreIndependentAndBounded) {
  DosSearchRecord a;
  DosSearchRecord b;
  ASSERT_EQ(fs->findFirst("*.ANS", kAttrReadOnly, a), 0);
  ASSERT_EQ(fs->findFirst("SUBDIR\\*.*", kAttrDirectory, b), 0);
  EXPECT_EQ(text(a.name), "A.ANS");
  EXPECT_EQ(text(b.name), ".");
  ASSERT_EQ(fs->findNext(a), 0);
  ASSERT_EQ(fs->findNext(b), 0);
  EXPECT_EQ(text(a.name), "A~1.ANS");
  EXPECT_EQ(text(b.name), "..");
  // A copy of the record goes on from where the copy was taken.
  DosSearchRecord copy = a;
  ASSERT_EQ(fs->findNext(a), 0);
  ASSERT_EQ(fs->findNext(copy), 0);
  EXPECT_EQ(text(copy.name), text(a.name));

  // Thousands of searches left unfinished do not pile up; the oldest are
  // forgotten and end as "no more files", the newest go on.
  std::vector<DosSearchRecord> abandoned(5000);
  for (auto& r : abandoned) ASSERT_EQ(fs->findFirst("*.*", kAttrDirectory, r), 0);
  EXPECT_EQ(fs->findNext(abandoned.front()), err::kNoMoreFiles);
  EXPECT_EQ(fs->findNext(abandoned.back()), 0);
  EXPECT_EQ(text(abandoned.back().name), "A~1.ANS");
}

TEST_F(DosFileSystemTest, HostPathsInDosForm) {
  struct Case {
    std::filesystem::path host;
    const char* expected;
  };
  const Case cases[] = {
      {tree.root(), "C:\\"},
      {tree / "README.TXT", "C:\\README.TXT"},
      {tree / "somelongname2.ans", "C:\\SOMELO~2.ANS"},
      {tree / "a.ans", "C:\\A~1.ANS"},
      {tree / "long directory name" / "X.ANS", "C:\\LONGDI~1\\X.ANS"},
      {tree / "long directory name" / "", "C:\\LONGDI~1\\"},
      {tree / "SUBDIR", "D:\\"},  // the longest mapped prefix wins
      {tree / "SUBDIR" / "INNER.ANS", "D:\\INNER.ANS"},
      {tree / "*.ans", "C:\\*.ANS"},
      {tree / "missing file name.text", "C:\\MISSINGF.TEX"},
      {tree / "nodir" / "longfilename.ansi", "C:\\NODIR\\LONGFILE.ANS"},
      {tree / "SUBDIR" / ".." / "NOEXT", "C:\\NOEXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host.string());
    EXPECT_EQ(fs->dosPathForHost(c.host).value_or("<none>"), c.expected);
  }
}

TEST_F(DosFileSystemTest, StartsInTheStartDirectory) {
  config.startDirectory = tree / "long directory name";
  DosFileSystem other(config);
  std::string path;
  EXPECT_EQ(other.getCurrentDrive(), 2);
  EXPECT_EQ(other.getCurrentDirectory(0, path), 0);
  EXPECT_EQ(path, "LONGDI~1");

  config.startDirectory = tree / "SUBDIR" / "DEEP";
  DosFileSystem onD(config);
  EXPECT_EQ(onD.getCurrentDrive(), 3);
  EXPECT_EQ(onD.getCurrentDirectory(0, path), 0);
  EXPECT_EQ(path, "DEEP");
  EXPECT_EQ(onD.getCurrentDirectory(3, path), 0);  // C: stays at its root
  EXPECT_EQ(path, "");
}

// Changes to the host folder: a tree of its own, outside the unchanged one.
TEST(DosFileSystemChanges, AliasesStayWithTheirFilesAndSearchesAreSnapshots) {
  HostTree tree;
  tree.file("somelongname1.ans", "one");
  tree.file("somelongname2.ans", "two");
  DosConfig config;
  config.drives['C'] = tree.root();
  config.startDirectory = tree.root();
  DosFileSystem fs(config);

  DosSearchRecord r;
  ASSERT_EQ(fs.findFirst("*.*", 0, r), 0);
  EXPECT_EQ(std::string(r.name.data()), "SOMELO~1.ANS");
  // A file that sorts first arrives during the search: the search does not
  // see it, and the names already given stay.
  tree.file("somelongname0.ans", "zero");
  ASSERT_EQ(fs.findNext(r), 0);
  EXPECT_EQ(std::string(r.name.data()), "SOMELO~2.ANS");
  EXPECT_EQ(fs.findNext(r), dos_error::kNoMoreFiles);

  std::vector<std::string> listed;
  for (uint16_t e = fs.findFirst("*.*", 0, r); e == 0; e = fs.findNext(r)) listed.emplace_back(r.name.data());
  EXPECT_EQ(listed, (std::vector<std::string>{"SOMELO~1.ANS", "SOMELO~2.ANS", "SOMELO~3.ANS"}));
  uint16_t h = 0;
  std::array<uint8_t, 8> buffer{};
  uint16_t count = 0;
  ASSERT_EQ(fs.open("SOMELO~3.ANS", kOpenRead, h), 0);
  ASSERT_EQ(fs.read(h, buffer, count), 0);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + count), "zero");
  fs.close(h);

  // A file that is replaced by a FIFO under the same name is no longer
  // opened, and nothing blocks.
  std::filesystem::remove(tree / "somelongname1.ans");
  tree.fifo("somelongname1.ans");
  EXPECT_EQ(fs.open("SOMELO~1.ANS", kOpenRead, h), dos_error::kFileNotFound);

  // A fresh start names the folder's entries in host-name order again.
  DosFileSystem again(config);
  listed.clear();
  for (uint16_t e = again.findFirst("*.*", 0, r); e == 0; e = again.findNext(r)) listed.emplace_back(r.name.data());
  EXPECT_EQ(listed, (std::vector<std::string>{"SOMELO~1.ANS", "SOMELO~2.ANS"}));
}

// A kept listing is used only while the folder is unchanged: entries that
// arrive or leave after it settled are seen at the next search or open.
TEST(DosFileSystemChanges, KeptListingsFollowTheFolder) {
  HostTree tree;
  tree.file("first.ans", "1");
  tree.dir("SUB");
  DosConfig config;
  config.drives['C'] = tree.root();
  config.startDirectory = tree.root();
  DosFileSystem fs(config);
  const auto listed = [&](std::string_view pattern) {
    std::vector<std::string> names;
    DosSearchRecord r;
    for (uint16_t e = fs.findFirst(pattern, 0, r); e == 0; e = fs.findNext(r)) names.emplace_back(r.name.data());
    return names;
  };
  uint16_t h = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Round 1 lists the folder after its last change has settled, so the
    // listing is trusted and kept.
    if (round == 1) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(listed("*.*"), (std::vector<std::string>{"FIRST.ANS"}));
    EXPECT_EQ(fs.open("SECOND.ANS", kOpenRead, h), dos_error::kFileNotFound);
    tree.file("second.ans", "2");
    EXPECT_EQ(listed("*.*"), (std::vector<std::string>{"FIRST.ANS", "SECOND.ANS"}));
    ASSERT_EQ(fs.open("SECOND.ANS", kOpenRead, h), 0);
    fs.close(h);
    std::filesystem::remove(tree / "second.ans");
    EXPECT_EQ(fs.open("SECOND.ANS", kOpenRead, h), dos_error::kFileNotFound);
    EXPECT_EQ(listed("SUB\\*.*"), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace platform::emulated

namespace platform::emulated {
namespace {

// Following a path reads only the names of the folders on the way, or
// looks at a name that is valid as it stands on its own; either way every
// name it finds is the one a listing of the folder gives, before and after
// the folder is listed, and a name given out stays with its file.
TEST(DosFileSystemPaths, NamesFoundOnTheWayAreTheListingsNames) {
  HostTree tree;
  tree.fifo("X.ANS");  // a system entry cannot take the name from x.ans
  tree.file("x.ans", "lower x");
  tree.file("Y.ans", "mixed y");  // sorts before y.ans, so it is Y.ANS
  tree.file("y.ans", "lower y");
  tree.file("Z.ANS", "upper z");
  tree.file("z.ans", "lower z");
  tree.dir("art pack");
  tree.file("art pack/the end.ans", "end");
  tree.symlink("art pack", "PACKLINK");
  tree.symlink("/dev/null", "NULL.ANS");
  DosConfig config;
  config.drives['C'] = tree.root();
  config.startDirectory = tree.root();

  struct Case {
    const char* dosPath;
    const char* expected;
  };
  const Case cases[] = {
      {"X.ANS", "lower x"},
      {"Y.ANS", "mixed y"},
      {"Y~1.ANS", "lower y"},
      {"Z.ANS", "upper z"},
      {"Z~1.ANS", "lower z"},
      {"ARTPAC~1\\THEEND~1.ANS", "end"},
      {"PACKLINK\\THEEND~1.ANS", "end"},
      {"NULL.ANS", "<2>"},
  };
  DosFileSystem listedFirst(config);
  DosSearchRecord r;
  std::vector<std::string> listed;
  for (uint16_t e = listedFirst.findFirst("*.*", kAttrDirectory, r); e == 0; e = listedFirst.findNext(r)) {
    listed.emplace_back(r.name.data());
  }
  EXPECT_EQ(listed,
            (std::vector<std::string>{"ARTPAC~1", "PACKLINK", "X.ANS", "Y.ANS", "Y~1.ANS", "Z.ANS", "Z~1.ANS"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dosPath);
    DosFileSystem cold(config);  // nothing read before
    EXPECT_EQ(readWhole(cold, c.dosPath, 3), c.expected);
    EXPECT_EQ(readWhole(listedFirst, c.dosPath, 3), c.expected);
  }

  DosFileSystem fs(config);
  EXPECT_EQ(fs.dosPathForHost(tree / "art pack" / "the end.ans").value_or("<none>"), "C:\\ARTPAC~1\\THEEND~1.ANS");
  EXPECT_EQ(fs.dosPathForHost(tree / "Z.ANS").value_or("<none>"), "C:\\Z.ANS");
  // Once the folder's names are known, a file that arrives later with the
  // name as it stands does not take it from the file that holds it.
  tree.file("w.ans", "lower w");
  EXPECT_EQ(readWhole(fs, "W.ANS", 3), "lower w");
  tree.file("W.ANS", "later");
  EXPECT_EQ(readWhole(fs, "W.ANS", 3), "lower w");
  EXPECT_EQ(readWhole(fs, "W~1.ANS", 3), "later");
}

}  // namespace
}  // namespace platform::emulated

namespace platform::emulated {
namespace {

// Hostile host entries: symbolic link loops are system entries, a 100 GiB
// sparse file lists at DOS's largest size and reads without being read
// whole, and a file that shrinks or grows while it is open reads what is
// there, never hanging and never failing.
TEST(DosFileSystemHostile, LoopsHugeFilesAndFilesThatChange) {
  HostTree tree;
  tree.symlink("LOOP", "LOOP");
  tree.symlink("PING", "PONG");
  tree.symlink("PONG", "PING");
  tree.sparse("HUGE.BIN", off_t{100} << 30);
  tree.file("CHANGES.ANS", std::string(200 * 1024, 'a'));
  DosConfig config;
  config.drives['C'] = tree.root();
  config.startDirectory = tree.root();
  DosFileSystem fs(config);

  std::vector<std::string> names;
  DosSearchRecord r;
  for (uint16_t e = fs.findFirst("*.*", kAttrDirectory, r); e == 0; e = fs.findNext(r)) {
    names.emplace_back(r.name.data());
    if (names.back() == "HUGE.BIN") {
      EXPECT_EQ(r.size, 0xFFFFFFFFu);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"CHANGES.ANS", "HUGE.BIN"}));
  EXPECT_EQ(fs.changeDirectory("LOOP"), dos_error::kPathNotFound);

  uint16_t h = 0;
  ASSERT_EQ(fs.open("HUGE.BIN", kOpenRead, h), 0);
  uint32_t at = 0;
  EXPECT_EQ(fs.seek(h, kSeekFromEnd, -16, at), 0);
  EXPECT_EQ(at, 0xFFFFFFFFu - 16);
  std::array<uint8_t, 64> buffer{};
  uint16_t count = 0;
  EXPECT_EQ(fs.read(h, buffer, count), 0);
  EXPECT_EQ(count, 16);  // the pointer stops at 4 GiB - 1
  fs.close(h);

  ASSERT_EQ(fs.open("CHANGES.ANS", kOpenRead, h), 0);
  ASSERT_EQ(fs.read(h, buffer, count), 0);
  ASSERT_EQ(::truncate((tree / "CHANGES.ANS").c_str(), 100), 0);
  EXPECT_EQ(fs.seek(h, kSeekFromStart, 150 * 1024, at), 0);
  EXPECT_EQ(fs.read(h, buffer, count), 0);
  EXPECT_EQ(count, 0);  // gone
  tree.file("CHANGES.ANS", std::string(300 * 1024, 'b'));
  EXPECT_EQ(fs.seek(h, kSeekFromStart, 250 * 1024, at), 0);
  EXPECT_EQ(fs.read(h, buffer, count), 0);
  EXPECT_EQ(count, buffer.size());
  EXPECT_EQ(buffer[0], 'b');
  fs.close(h);
}

}  // namespace
}  // namespace platform::emulated
