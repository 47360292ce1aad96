/*
 * Drives DosServices end to end over a DosFileSystem whose drive C: is a small temporary host
 * folder, and checks both the results and the error state left behind. Calls pass from DosServices
 * to RunTimePc, which logs reads and can make one fail, and on to the emulated file system.
 * Failures of directory and file calls wait in pendingIoError until takeIoError returns and clears
 * them, so the order of calls and takes matters in each test. Searches report through
 * lastSearchError instead. The fixture also compares a fingerprint of the host folder before and
 * after each test.
 */
#include "platform/dos.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/emulated/dos/dos_filesystem.h"
#include "tests/dos/host_tree.h"
#include "tests/support/dos_file_system_pc.h"
#include "tests/support/forwarding_pc.h"

namespace platform {
namespace {

using dos_test::HostTree;
namespace err = dos_error;

// The file system behind the run-time, with the command tail a test gives,
// a log of the read sizes and a way to make a read fail.
class RunTimePc final : public test_support::ForwardingPc {
 public:
  // Bases are initialised before members, so ForwardingPc gets a reference to files_ before files_
  // exists. The base constructor may keep that reference but must not call through it.
  explicit RunTimePc(emulated::DosFileSystem& fs) : ForwardingPc(files_), files_(fs) {}

  std::string commandTail;
  std::vector<std::size_t> readSizes;         // every dosRead's buffer size
  std::optional<std::size_t> failReadNumber;  // 0-based index of the read that fails
  uint16_t failReadError = 161;

  // The size is logged before the failure is decided, so a failed read counts too. The index is
  // the log's length, so clearing readSizes starts the numbering for failReadNumber again at 0.
  uint16_t dosRead(uint16_t handle, std::span<uint8_t> buffer, uint16_t& count) override {
    const std::size_t number = readSizes.size();
    readSizes.push_back(buffer.size());
    if (failReadNumber && *failReadNumber == number) {
      count = 0;
      return failReadError;
    }
    return inner_.dosRead(handle, buffer, count);
  }
  std::string dosCommandTail() override { return commandTail; }
  std::string dosProgramName() override { return {}; }

 private:
  test_support::DosFileSystemPc files_;
};

class DosServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.dir("ART/EMPTY");
    tree.file("ART/ONE.ANS", "one");
    tree.file("README.TXT", "readme");
    tree.file("SAUCE.ANS", std::string(200, 'x'));
    // Taken once the tree is complete and before any DOS object exists, so that a difference in
    // TearDown can only come from the test itself.
    before = tree.fingerprint();
    config.drives['C'] = tree.root();
    config.startDirectory = tree.root();
    fs = std::make_unique<emulated::DosFileSystem>(config);
    pc = std::make_unique<RunTimePc>(*fs);
    dos = std::make_unique<DosServices>(*pc);
  }
  void TearDown() override {
    // Users go before what they use: dos refers to pc, and pc to fs. The fingerprint is compared
    // last, so it also covers anything done on destruction.
    dos.reset();
    pc.reset();
    fs.reset();
    EXPECT_EQ(tree.fingerprint(), before) << "the run-time changed the host folder";
  }

  // Reads a whole text file by the reader's tests: characters as they come,
  // "|" for each line end that skipLine passes.
  std::string readText(const std::string& name) {
    DosServices::TextFile file(*dos);
    file.open(name);
    std::string out;
    // End of file is asked before end of line because endOfLine is also true once an error is
    // pending. In the other order a failure would add a stray "|" to the text.
    while (!file.endOfFile()) {
      if (file.endOfLine()) {
        out += '|';
        file.skipLine();
      } else {
        out += static_cast<char>(file.readChar());
      }
    }
    file.close();
    return out;
  }

  HostTree tree;
  std::string before;
  emulated::DosConfig config;
  std::unique_ptr<emulated::DosFileSystem> fs;
  std::unique_ptr<RunTimePc> pc;
  std::unique_ptr<DosServices> dos;
};

TEST_F(DosServicesTest, CurrentDirectoryText) {
  EXPECT_EQ(dos->currentDirectory(), "C:\\");
  dos->changeDirectory("ART\\EMPTY");
  EXPECT_EQ(dos->currentDirectory(), "C:\\ART\\EMPTY");
  EXPECT_EQ(dos->pendingIoError, 0);
  // DOS refuses the path of an empty floppy drive.
  dos->changeDirectory("A:");
  // Naming a drive alone only selects it, so the empty floppy goes unnoticed here. The refusal
  // comes when the path is asked for: the text is still "A:\", and the error is left pending.
  EXPECT_EQ(dos->pendingIoError, 0);
  EXPECT_EQ(dos->currentDirectory(), "A:\\");
  EXPECT_EQ(dos->takeIoError(), err::kDriveNotReady);
  EXPECT_EQ(dos->pendingIoError, 0);
}

TEST_F(DosServicesTest, ChangeDirectoryDriveRules) {
  struct Step {
    const char* path;
    uint16_t pending;  // taken after the step
    const char* cwd;
  };
  // The steps build on each other, so their order matters. "C:.." gives C:\ART only because the
  // step before it entered EMPTY, and the last "C:" gives the root because "C:\" was chosen before
  // the move to B:.
  const Step steps[] = {
      {"", 0, "C:\\"},
      {"ART", 0, "C:\\ART"},
      {"Q:", err::kInvalidDrive, "C:\\ART"},
      {"Q:\\", err::kInvalidDrive, "C:\\ART"},
      {"1:", err::kInvalidDrive, "C:\\ART"},
      {"c:", 0, "C:\\ART"},  // the drive with the directory DOS keeps on it
      {"NOPE", err::kPathNotFound, "C:\\ART"},
      {"c:\\art\\empty\\", 0, "C:\\ART\\EMPTY"},
      {"C:..", 0, "C:\\ART"},
      {"A:\\", err::kDriveNotReady, "<A>"},  // A: became current, then the change failed
      {"C:\\", 0, "C:\\"},
      {"B:", 0, "<B>"},
      {"C:", 0, "C:\\"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.path);
    dos->changeDirectory(s.path);
    EXPECT_EQ(dos->takeIoError(), s.pending);
    std::string path;
    // Asks the Pc directly, since dos->currentDirectory() would hide a refusal behind "A:\" and
    // leave an error pending for the next step. A refusal is written as "<A>" to match the table.
    const uint8_t drive = pc->dosGetCurrentDrive();
    if (pc->dosGetCurrentDirectory(0, path) == 0) {
      EXPECT_EQ(std::string(1, static_cast<char>('A' + drive)) + ":\\" + path, s.cwd);
    } else {
      EXPECT_EQ(std::string("<") + static_cast<char>('A' + drive) + ">", s.cwd);
    }
  }
  // A success leaves an earlier error pending.
  dos->pendingIoError = 42;
  dos->changeDirectory("ART");
  EXPECT_EQ(dos->pendingIoError, 42);
  // The whole name goes to DOS, at most 127 characters of it.
  dos->pendingIoError = 0;
  // The first 127 characters are all backslashes, which lead to the root without an error. If the
  // cut came any later, part of NOPE would reach DOS and the change would fail.
  dos->changeDirectory("\\" + std::string(126, '\\') + "NOPE");
  EXPECT_EQ(dos->takeIoError(), 0);
  EXPECT_EQ(dos->currentDirectory(), "C:\\");
}

TEST_F(DosServicesTest, SearchesKeepTheirOwnErrorButPassCriticalOnes) {
  DosServices::SearchRecord r;
  std::vector<std::string> names;
  // The record carries the search from one call to the next, so the same r must go to findNext.
  // The loop ends on any search error, which is why the code that ended it is checked below.
  for (dos->findFirst("*.*", kAttrDirectory, r); dos->lastSearchError == 0; dos->findNext(r)) {
    names.push_back(r.name);
    EXPECT_EQ(r.attribute, r.dta.attribute);
  }
  // kAttrDirectory adds directories to the ordinary files rather than selecting directories alone.
  // The root has no "." or ".." entries to filter out.
  EXPECT_EQ(names, (std::vector<std::string>{"ART", "README.TXT", "SAUCE.ANS"}));
  EXPECT_EQ(dos->lastSearchError, err::kNoMoreFiles);
  EXPECT_EQ(dos->pendingIoError, 0);

  dos->findFirst("NOPE\\*.*", kAttrDirectory, r);
  EXPECT_EQ(dos->lastSearchError, err::kPathNotFound);
  EXPECT_EQ(dos->pendingIoError, 0);

  // An empty floppy: the critical error also lands in the pending error, so
  // that the catalogue goes back to the start directory.
  dos->changeDirectory("A:");
  EXPECT_EQ(dos->pendingIoError, 0);
  dos->findFirst("*.*", kAttrDirectory, r);
  EXPECT_EQ(dos->lastSearchError, err::kDriveNotReady);
  EXPECT_EQ(dos->takeIoError(), err::kDriveNotReady);
  dos->changeDirectory("C:\\ART");
  dos->findFirst("*.ANS", kAttrReadOnly, r);
  EXPECT_EQ(dos->lastSearchError, 0);
  EXPECT_EQ(r.name, "ONE.ANS");
  EXPECT_EQ(r.attribute & kAttrDirectory, 0);
}

TEST_F(DosServicesTest, DiskSize) {
  // Drives are counted from 1 here, so 3 is C:, unlike dosGetCurrentDrive, where 0 is A:. Empty
  // floppies and drives that are not configured both give -1 and leave no error pending.
  const int32_t c = dos->diskSize(3);
  EXPECT_GT(c, 0);
  EXPECT_EQ(dos->diskSize(1), -1);
  EXPECT_EQ(dos->diskSize(2), -1);
  EXPECT_EQ(dos->diskSize(4), -1);
  EXPECT_EQ(dos->diskSize(26), -1);
  EXPECT_EQ(dos->pendingIoError, 0);
}

TEST_F(DosServicesTest, FilesOfBytes) {
  DosServices::ByteFile file(*dos);
  // The DOS is read-only: write access is denied.
  file.open("SAUCE.ANS", kOpenReadWrite);
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(dos->takeIoError(), err::kAccessDenied);
  file.close();
  // Closing a file that did not open is an error of its own. The access error had to be taken
  // first to be seen apart from it.
  EXPECT_EQ(dos->takeIoError(), err::kFileNotOpen);

  file.open("SAUCE.ANS", kOpenRead);
  ASSERT_TRUE(file.isOpen());
  std::array<uint8_t, 8> head{};
  EXPECT_EQ(file.read(std::span(head).first(2)), 2u);
  EXPECT_EQ(file.fileSize(), 200);
  // The size left the position where it was.
  EXPECT_EQ(file.read(std::span(head).first(1)), 1u);
  EXPECT_EQ(dos->pendingIoError, 0);
  // Position 72 leaves exactly 128 bytes, so the buffer fills and no error is raised.
  file.seek(200 - 128);
  std::array<uint8_t, 128> tail{};
  EXPECT_EQ(file.read(tail), 128u);
  EXPECT_EQ(dos->pendingIoError, 0);
  file.seek(150);
  // Only 50 of the 200 bytes follow position 150. The read delivers them and returns 50, yet also
  // leaves kShortRead pending because the buffer was not filled.
  EXPECT_EQ(file.read(tail), 50u);
  EXPECT_EQ(dos->takeIoError(), err::kShortRead);
  file.close();
  EXPECT_EQ(dos->pendingIoError, 0);
  EXPECT_FALSE(file.isOpen());

  file.open("MISSING.ANS", kOpenRead);
  EXPECT_EQ(dos->takeIoError(), err::kFileNotFound);
  EXPECT_EQ(file.read(tail), 0u);
  EXPECT_EQ(dos->takeIoError(), err::kFileNotOpen);
}

TEST_F(DosServicesTest, TextReaderRules) {
  struct Case {
    const char* name;
    std::string contents;
    std::string expected;
  };
  const std::string x127(127, 'x');
  const std::string x128(128, 'x');
  // The long cases put a line end or Ctrl-Z on the edge of the 128-byte buffer. With 127 x's the
  // CR is the last byte of the first buffer, so skipLine must refill to find the LF and drop it;
  // otherwise the LF would show up in the text.
  const Case cases[] = {
      {"empty", "", ""},
      {"no line end", "AB", "AB"},
      {"CR LF", "AB\r\nCD\r\n", "AB|CD|"},
      {"lone LF is no line end", "A\nB", "A\nB"},
      {"lone CR", "A\rB", "A|B"},
      {"CR CR LF", "A\r\r\nB", "A||B"},
      {"empty lines", "A\r\n\r\n\r\nB", "A|||B"},
      {"Ctrl-Z ends the file",
       "AB\x1a"
       "CD",
       "AB"},
      {"Ctrl-Z first",
       "\x1a"
       "AB",
       ""},
      {"Ctrl-Z after a line end", "A\r\n\x1a\r\nB", "A|"},
      {"CR at the end of a buffer, LF in the next", x127 + "\r\nY", x127 + "|Y"},
      {"CR first in the second buffer", x128 + "\r\nY", x128 + "|Y"},
      {"LF alone first in the second buffer", x128 + "\nY", x128 + "\nY"},
      {"exactly two buffers", x128 + x128, x128 + x128},
      {"Ctrl-Z first in the second buffer", x128 + "\x1a" + "Z", x128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own folder and Pc, so readSizes starts empty and the limits below count
    // this file's reads alone.
    HostTree own;
    own.file("T.TXT", c.contents);
    emulated::DosConfig cfg;
    cfg.drives['C'] = own.root();
    cfg.startDirectory = own.root();
    emulated::DosFileSystem ownFs(cfg);
    RunTimePc ownPc(ownFs);
    DosServices ownDos(ownPc);
    DosServices::TextFile file(ownDos);
    file.open("T.TXT");
    std::string out;
    while (!file.endOfFile()) {
      if (file.endOfLine()) {
        out += '|';
        file.skipLine();
      } else {
        out += static_cast<char>(file.readChar());
      }
    }
    file.close();
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(ownDos.pendingIoError, 0);
    // Every refill asks for 128 bytes.
    for (std::size_t size : ownPc.readSizes) EXPECT_EQ(size, 128u);
    // Two full buffers, 256 bytes, may take 256 / 128 + 2 = 4 reads, which leaves room for finding
    // the end. A reader that went back to DOS on each test for the end would exceed this.
    EXPECT_LE(ownPc.readSizes.size(), c.contents.size() / 128 + 2);
  }
}

TEST_F(DosServicesTest, TextReaderErrors) {
  // A pending error: end of file at once, nothing read, the file still
  // closed, the error kept.
  {
    DosServices::TextFile file(*dos);
    file.open("README.TXT");
    ASSERT_TRUE(file.isOpen());
    dos->pendingIoError = 5;
    EXPECT_TRUE(file.endOfFile());
    EXPECT_TRUE(file.endOfLine());
    // No test before this point has read through this Pc, so an empty log proves that neither open
    // nor endOfFile fetched a buffer.
    EXPECT_TRUE(pc->readSizes.empty());
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(dos->takeIoError(), 5);
  }
  // A failed refill is the end of the data; what came before it is read.
  {
    // Restarts the read numbering, so that index 1 is the second refill. The first delivers 128 of
    // the 200 x's, the second fails, and the remaining 72 are never seen.
    pc->readSizes.clear();
    pc->failReadNumber = 1;
    DosServices::TextFile file(*dos);
    file.open("SAUCE.ANS");
    std::string out;
    while (!file.endOfFile()) out += static_cast<char>(file.readChar());
    EXPECT_EQ(out, std::string(128, 'x'));
    EXPECT_EQ(pc->readSizes.size(), 2u);
    file.close();
    // The close succeeds but does not clear the error of the failed refill.
    EXPECT_EQ(dos->takeIoError(), 161);
    pc->failReadNumber.reset();
  }
  // A file that never opened: its error pending, end of file; the close
  // turns the error into 103.
  {
    DosServices::TextFile file(*dos);
    file.open("MISSING.TXT");
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(dos->pendingIoError, err::kFileNotFound);
    EXPECT_TRUE(file.endOfFile());
    file.close();
    EXPECT_EQ(dos->takeIoError(), err::kFileNotOpen);
  }
  EXPECT_EQ(readText("ART\\ONE.ANS"), "one");
  EXPECT_EQ(dos->pendingIoError, 0);
}

TEST_F(DosServicesTest, CommandLineArguments) {
  struct Case {
    const char* tail;
    std::vector<std::string> arguments;
  };
  // Control characters separate arguments just as spaces do, and quotes do not group words. The
  // \xe9 case needs bytes compared as unsigned: as a signed char it would fall below the space and
  // split the word.
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {" FILE.ANS", {"FILE.ANS"}},
      {"\tC:\\ART\\*.ANS  second\x01third", {"C:\\ART\\*.ANS", "second", "third"}},
      {"\"quoted name\"", {"\"quoted", "name\""}},
      {"caf\xe9", {"caf\xe9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    // The tail changes while dos stays the same, so the arguments must follow the current tail and
    // not one remembered from an earlier case.
    pc->commandTail = c.tail;
    ASSERT_EQ(dos->argumentCount(), static_cast<int>(c.arguments.size()));
    for (std::size_t i = 0; i < c.arguments.size(); ++i) {
      EXPECT_EQ(dos->argument(static_cast<int>(i + 1)), c.arguments[i]);
    }
    // Arguments are numbered from 1. Both 0 and the number after the last give an empty string.
    EXPECT_EQ(dos->argument(static_cast<int>(c.arguments.size() + 1)), "");
    EXPECT_EQ(dos->argument(0), "");
  }
}

}  // namespace
}  // namespace platform
