// The run-time's DOS services on the emulated PC, in the sequences the
// programs use them: the catalogue's return from an empty floppy drive, the
// command line, a text file and the probe's file of bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/emulated/emulated_pc.h"
#include "tests/dos/host_tree.h"

namespace platform {
namespace {

class DosOnEmulatedPc : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.dir("ART");
    tree.file("ART/First Light.ans",
              "\x1b[1;31mHello\r\nWorld\x1a"
              "SAUCE00");
    tree.file("ART/b.ans", "b");
    before = tree.fingerprint();
    emulated::EmulatedPcConfig config;
    config.dos.drives['C'] = tree.root();
    config.dos.startDirectory = tree / "ART";
    config.commandTail = " FIRSTL~1.ANS  extra";
    pc = std::make_unique<emulated::EmulatedPc>(std::move(config));
    dos = std::make_unique<DosServices>(*pc);
  }
  void TearDown() override {
    dos.reset();
    pc.reset();
    EXPECT_EQ(tree.fingerprint(), before);
  }

  std::vector<std::string> search(std::string_view pattern, uint8_t attributes) {
    std::vector<std::string> names;
    DosServices::SearchRecord r;
    for (dos->findFirst(pattern, attributes, r); dos->lastSearchError == 0; dos->findNext(r)) {
      names.push_back(r.name);
    }
    return names;
  }

  dos_test::HostTree tree;
  std::string before;
  std::unique_ptr<emulated::EmulatedPc> pc;
  std::unique_ptr<DosServices> dos;
};

TEST_F(DosOnEmulatedPc, EmptyFloppyFallsBackToTheStartDirectory) {
  const std::string start = dos->currentDirectory();
  EXPECT_EQ(start, "C:\\ART");
  // The browser enters A:, which DOS accepts.
  dos->changeDirectory("A:");
  EXPECT_EQ(dos->takeIoError(), 0);
  // The scan's search meets the critical error, and so does the test after it.
  EXPECT_TRUE(search("*.*", kAttrDirectory).empty());
  EXPECT_EQ(dos->lastSearchError, dos_error::kDriveNotReady);
  ASSERT_EQ(dos->takeIoError(), dos_error::kDriveNotReady);
  dos->changeDirectory(start);
  EXPECT_EQ(dos->takeIoError(), 0);
  EXPECT_EQ(dos->currentDirectory(), start);
  EXPECT_EQ(search("*.*", kAttrDirectory), (std::vector<std::string>{".", "..", "B.ANS", "FIRSTL~1.ANS"}));
}

TEST_F(DosOnEmulatedPc, CommandLineNamesAFileThatOpens) {
  ASSERT_EQ(dos->argumentCount(), 2);
  const std::string name = dos->argument(1);
  EXPECT_EQ(search(name, kAttrReadOnly), (std::vector<std::string>{"FIRSTL~1.ANS"}));
  EXPECT_EQ(dos->lastSearchError, dos_error::kNoMoreFiles);

  DosServices::TextFile text(*dos);
  text.open(name);
  std::string read;
  while (!text.endOfFile()) read += static_cast<char>(text.readChar());
  text.close();
  EXPECT_EQ(read, "\x1b[1;31mHello\r\nWorld");
  EXPECT_EQ(dos->pendingIoError, 0);

  DosServices::ByteFile bytes(*dos);
  bytes.open(name, kOpenRead);
  EXPECT_EQ(bytes.fileSize(), 27);
  bytes.close();
  EXPECT_EQ(dos->pendingIoError, 0);
  // The DOS never writes: the probe's read-write open is refused.
  bytes.open(name, kOpenReadWrite);
  EXPECT_EQ(dos->takeIoError(), dos_error::kAccessDenied);
}

}  // namespace
}  // namespace platform
