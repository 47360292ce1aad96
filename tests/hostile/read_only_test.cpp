// Neither the viewer nor its DOS layer ever writes to the user's files: a
// whole session over a folder tree leaves every name, size, mode, time and
// byte as it was, and the DOS layer refuses every open for writing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/emulated/dos/dos_filesystem.h"
#include "platform/emulated/emulated_pc.h"
#include "tests/dos/host_tree.h"
#ifdef VIEWER_BINARY
#include "tests/hostile/viewer_process.h"
#endif

namespace {

void makeArtTree(dos_test::HostTree& tree) {
  std::string tall;
  for (int i = 0; i < 60; ++i) tall += "\x1b[1;3" + std::to_string(i % 7 + 1) + "mrow " + std::to_string(i) + "\r\n";
  tree.file("TALL.ANS", tall);
  tree.file("SHORT.ANS", "\x1b[2J\x1b[5;5Hshort\x07\r\n");
  std::string sauce(128, ' ');
  sauce.replace(0, 7, "SAUCE00");
  sauce.replace(7, 5, "Title");
  tree.file("TITLED.ANS", "titled\r\n\x1a" + sauce);
  tree.dir("SUB");
  tree.file("SUB/INNER.ANS", "inner\r\n");
  tree.file("SUB/long name here.ans", "long\r\n");
  tree.dir("SUB/DEEP");
  tree.file("SUB/DEEP/LAST.ANS", "last\r\n");
  tree.file("zelmuk.hsc", std::string(3000, '\x01'));
  tree.file("READONLY.ANS", "read only\r\n");
  tree.restrict("READONLY.ANS", 0444);
}

#ifdef VIEWER_BINARY
TEST(ReadOnly, AFullSessionChangesNothingInTheTree) {
  dos_test::HostTree tree;
  makeArtTree(tree);
  const std::string before = tree.fingerprint();
  dos_test::HostTree outputs;

  // Browse: view the files at the top level, enter SUB and view its files,
  // enter DEEP, come back up, try a floppy drive, and leave.
  const std::string keys =
      "@20 Down Enter @60 Esc @80 Down Enter @120 Esc @140 Down Enter @200 End @220 Esc "
      "@240 Home Enter @260 Down Enter @300 Esc @320 Down Enter @360 Esc "
      "@380 Home Down Down Down Enter @400 Home Enter @420 Home Enter "
      "@440 End Up Up Up Enter @460 Esc";
  const hostile::ProcessResult run = hostile::runViewer(tree.root(), keys, {}, outputs.root());
  EXPECT_FALSE(run.blocked) << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(tree.fingerprint(), before);
}
#endif

TEST(ReadOnly, TheDosLayerRefusesEveryOpenForWriting) {
  dos_test::HostTree tree;
  makeArtTree(tree);
  const std::string before = tree.fingerprint();
  platform::emulated::EmulatedPcConfig config;
  config.dos.drives = {{'C', tree.root()}};
  config.dos.startDirectory = tree.root();
  platform::emulated::EmulatedPc pc(config);

  struct Case {
    const char* name;
    const char* file;
    uint8_t mode;
    uint16_t expected;
  };
  const Case cases[] = {
      {"write to an existing file", "TALL.ANS", platform::kOpenWrite, platform::dos_error::kAccessDenied},
      {"write to a read-only file", "READONLY.ANS", platform::kOpenWrite, platform::dos_error::kAccessDenied},
      {"write to a file in a subdirectory", "SUB\\INNER.ANS", platform::kOpenWrite, platform::dos_error::kAccessDenied},
      // An open never makes a file: a new name is not found, as in DOS.
      {"write to a new name", "NEW.ANS", platform::kOpenWrite, platform::dos_error::kFileNotFound},
      {"write to a directory", "SUB", platform::kOpenWrite, platform::dos_error::kAccessDenied},
      {"write with sharing bits", "TALL.ANS", static_cast<uint8_t>(0x40 | platform::kOpenWrite),
       platform::dos_error::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t handle = 0xFFFF;
    EXPECT_EQ(pc.dosOpen(c.file, c.mode, handle), c.expected);
  }
  // Read and write access opens what exists (the viewer's files of bytes use
  // it), but there is no way to write through it, and a new name is not made.
  uint16_t handle = 0;
  EXPECT_NE(pc.dosOpen("NEW2.ANS", platform::kOpenReadWrite, handle), 0);
  EXPECT_EQ(tree.fingerprint(), before);
}

}  // namespace
