// Files and directories that vanish between the scan and Enter, and a soak
// of many files viewed one after another in one session.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/dos/host_tree.h"
#include "tests/hostile/session_rig.h"

namespace {

namespace fs = std::filesystem;
using hostile::Session;
using platform::emulated::EmulatedPc;

TEST(VanishingEntries, AFileDeletedBeforeEnterShowsNothingAndTheBrowserComesBack) {
  dos_test::HostTree tree;
  tree.file("GONE.ANS", "gone\r\n");
  tree.file("KEEP.ANS", "keep\r\n");
  Session session(tree.root());
  std::string during, after;
  // The list: GONE.ANS, KEEP.ANS, the drives; the highlight on GONE.ANS.
  session.host.then([&](EmulatedPc&) { fs::remove(tree.root() / "GONE.ANS"); }, "Enter");
  session.host.then([&](EmulatedPc&) { during = session.row(1); }, "Esc");
  session.host.then([&](EmulatedPc&) { after = session.row(16); }, "Esc");
  EXPECT_EQ(session.run(), 0) << session.message;
  EXPECT_EQ(during, std::string(80, '\0')) << "the view of a vanished file draws nothing";
  EXPECT_TRUE(after.substr(3).starts_with("GONE.ANS")) << after;  // the list as it was scanned
}

TEST(VanishingEntries, ADirectoryRemovedBeforeEnterGoesBackToTheStartDirectory) {
  dos_test::HostTree tree;
  tree.dir("AWAY");
  tree.file("AWAY/IN.ANS", "in\r\n");
  tree.file("HOME.ANS", "home\r\n");
  Session session(tree.root());
  std::string first, second;
  uint8_t highlight = 0;
  session.host.then([&](EmulatedPc&) { fs::remove_all(tree.root() / "AWAY"); }, "Enter");
  session.host.then(
      [&](EmulatedPc& pc) {
        first = session.row(16);
        second = session.row(17);
        highlight = pc.textMemory()[15 * 160 + 3 * 2 + 1];
      },
      "Esc");
  EXPECT_EQ(session.run(), 0) << session.message;
  // A fresh scan of the start directory, the highlight on its first entry.
  EXPECT_TRUE(first.substr(3).starts_with("HOME.ANS")) << first;
  EXPECT_TRUE(second.substr(3).starts_with("A:")) << second;
  EXPECT_EQ(highlight, 0x1F);
}

TEST(Soak, TwoHundredFilesInOneSession) { hostile::soak(200); }

}  // namespace
