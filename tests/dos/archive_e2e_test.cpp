// An art pack browsed in the real viewer through the headless front end:
// into the zip, a member viewed, back to the same highlight, out again; and
// a member named on the command line shown at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/dos/archive_writer.h"
#include "tests/dos/host_tree.h"

namespace {

namespace fs = std::filesystem;
using dos_test::ArchiveFormat;

// The size of a whole dump, 128 KiB; the helpers below look only at the first screen, its first
// 4000 bytes.
constexpr std::size_t kTextMemoryBytes = 131072;

// Runs the viewer as a separate process in a temporary folder and judges it by its text memory
// dumps. The dumps are written into that same folder, so each must be removed before TearDown
// compares fingerprints.
class ArchiveInViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.file("PACK.ZIP", dos_test::makeArchive(ArchiveFormat::Zip,
                                                {{"NOTES.TXT", "plain words\r\n"},
                                                 {"MISC/INNER.ANS", "inner"},
                                                 {"artist.ans", dos_test::sauceFile("x", "Zip Title", "Zip Artist")}}));
    tree.file("dawn.ans", "dawn");
    // Taken last, so that it covers both files made above.
    before = tree.fingerprint();
  }
  void TearDown() override { EXPECT_EQ(tree.fingerprint(), before); }

  // Runs the viewer in the folder (mapped as C:) and returns the text memory
  // at each frame asked for.
  std::vector<std::vector<uint8_t>> run(const std::string& keys, const std::vector<int>& frames,
                                        const std::string& arguments = "") {
    std::string dumps;
    for (int frame : frames) {
      dumps +=
          " --dump=" + std::to_string(frame) + ":'" + (tree.root() / ("dump" + std::to_string(frame))).string() + "'";
    }
    // The shell sees this text, so keys and paths stand in single quotes and must hold none
    // themselves. The arguments are passed as they are, which leaves their quoting to the caller.
    // Output is discarded, so a failed run shows only as a nonzero status.
    const std::string command = "cd '" + tree.root().string() +
                                "' && '" VIEWER_PATH "' --frontend=headless --drive=C:'" + tree.root().string() +
                                "' --keys='" + keys + "'" + dumps + " --max-frames=3000 -- " + arguments +
                                " >/dev/null 2>&1";
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<std::vector<uint8_t>> memories;
    for (int frame : frames) {
      const fs::path dump = tree.root() / ("dump" + std::to_string(frame));
      std::ifstream in(dump, std::ios::binary);
      memories.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      // A dump that was never written reads as empty and fails here.
      EXPECT_EQ(memories.back().size(), kTextMemoryBytes);
      in.close();
      fs::remove(dump);
    }
    return memories;
  }

  // List row 16 + k from column 4: the name's 12 columns, trimmed.
  static std::string name(const std::vector<uint8_t>& memory, int k) {
    if (memory.size() < 4000) return {};
    std::string text;
    for (int column = 4; column < 16; ++column) {
      // For k = 0 and column 4 the offset is 15 * 160 + 3 * 2 = 2406.
      text.push_back(static_cast<char>(memory[static_cast<std::size_t>((15 + k) * 160 + (column - 1) * 2)]));
    }
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the name comes out
    // empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // Columns 4 to 77 untrimmed, for searching text that stands beside the name, such as a title or
  // DIR.
  static std::string rowText(const std::vector<uint8_t>& memory, int k) {
    std::string text;
    for (int column = 4; column <= 77; ++column) {
      text.push_back(static_cast<char>(memory[static_cast<std::size_t>((15 + k) * 160 + (column - 1) * 2)]));
    }
    return text;
  }
  static int highlightedRow(const std::vector<uint8_t>& memory) {
    for (int k = 0; k < 7 && memory.size() >= 4000; ++k) {
      // The attribute byte of column 4 marks the highlighted row; for k = 3 it is at 18 * 160 + 7
      // = 2887. With no such row among the seven the result is -1.
      if (memory[static_cast<std::size_t>((15 + k) * 160 + 3 * 2 + 1)] == 0x1F) return k;
    }
    return -1;
  }
  static std::vector<std::string> names(const std::vector<uint8_t>& memory, int count) {
    std::vector<std::string> out;
    for (int k = 0; k < count; ++k) out.push_back(name(memory, k));
    return out;
  }

  dos_test::HostTree tree;
  std::string before;
};

// The dump frames fall between the keys. Frame 8 precedes the first Enter at 10; 40 follows the
// Downs at 20, 28 and 36 but precedes the Enter at 44; 300 is within the view, which Esc leaves at
// 400; 600 shows the list again; 760 follows Home at 700 and Enter at 708. Changing one key's time
// can move a dump to another screen.
TEST_F(ArchiveInViewer, IntoTheZipViewAMemberAndBack) {
  // Enter on PACK.ZIP (listed first, with the directories), down to
  // NOTES.TXT, view it, leave the view, then back up with Home and Enter.
  const auto screens =
      run("@10 Enter @20 Down +8 Down +8 Down +8 Enter @400 Esc @700 Home +8 Enter @800 Esc", {8, 40, 300, 600, 760});
  // PACK.ZIP precedes DAWN.ANS despite its name because it lists as a directory; the drives follow
  // the files.
  EXPECT_EQ(names(screens[0], 5), (std::vector<std::string>{"PACK.ZIP", "DAWN.ANS", "A:", "B:", "C:"}));
  EXPECT_NE(rowText(screens[0], 0).find("DIR"), std::string::npos);

  EXPECT_EQ(names(screens[1], 5), (std::vector<std::string>{"..", "MISC", "ARTIST.ANS", "NOTES.TXT", "A:"}));
  EXPECT_NE(rowText(screens[1], 2).find("Zip Title"), std::string::npos) << "the probe reads the member's SAUCE";
  EXPECT_NE(rowText(screens[1], 2).find("Zip Artist"), std::string::npos);
  // Three Downs from the first row, "..", end on row 3, NOTES.TXT.
  EXPECT_EQ(highlightedRow(screens[1]), 3);

  // "plain words" is 11 characters, each with its attribute byte, so 22 bytes.
  const std::string top(screens[2].begin(), screens[2].begin() + 22);
  // The literal is split before a and d because they are hex digits and would otherwise be taken
  // into the \x07 escape.
  EXPECT_EQ(top, std::string("p\x07l\x07"
                             "a\x07i\x07n\x07 \x07w\x07o\x07r\x07"
                             "d\x07s\x07",
                             22));

  EXPECT_EQ(names(screens[3], 4), (std::vector<std::string>{"..", "MISC", "ARTIST.ANS", "NOTES.TXT"}));
  // Leaving the view must bring back the highlight on the member that was viewed, not the top of
  // the list.
  EXPECT_EQ(highlightedRow(screens[3]), 3);

  EXPECT_EQ(names(screens[4], 2), (std::vector<std::string>{"PACK.ZIP", "DAWN.ANS"}));
  // Home moved to ".." and Enter left the archive, with the highlight on the zip just left.
  EXPECT_EQ(highlightedRow(screens[4]), 0);
}

TEST_F(ArchiveInViewer, AMemberOnTheCommandLineIsShownAtOnce) {
  // The path runs through the zip as if it were a folder. No key comes before Esc at 100, so the
  // screen at frame 60 is due to the argument alone.
  const auto screens = run("@100 Esc", {60}, "'" + (tree.root() / "PACK.ZIP" / "NOTES.TXT").string() + "'");
  const std::string top(screens[0].begin(), screens[0].begin() + 22);
  EXPECT_EQ(top, std::string("p\x07l\x07"
                             "a\x07i\x07n\x07 \x07w\x07o\x07r\x07"
                             "d\x07s\x07",
                             22));
}

TEST_F(ArchiveInViewer, NoArchivesShowsTheZipAsAFile) {
  // With archives left on, the zip comes first; this is the listing that the second run is
  // compared with.
  const auto screens = run("@20 Esc", {10}, "");
  EXPECT_EQ(name(screens[0], 0), "PACK.ZIP");
  // Builds its own command because run puts its arguments after the "--", where an option such as
  // --no-archives could not be placed among the others.
  const auto plain = [&] {
    const std::string command = "cd '" + tree.root().string() +
                                "' && '" VIEWER_PATH "' --frontend=headless --no-archives --drive=C:'" +
                                tree.root().string() + "' --keys='@20 Esc' --dump=10:'" +
                                (tree.root() / "plain").string() + "' --max-frames=3000 >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(tree.root() / "plain", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> memory((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // Removed for the same reason as in run: TearDown expects the folder unchanged.
    fs::remove(tree.root() / "plain");
    return memory;
  }();
  // Files sort after the directories: DAWN.ANS before PACK.ZIP, no DIR.
  EXPECT_EQ(names(plain, 2), (std::vector<std::string>{"DAWN.ANS", "PACK.ZIP"}));
  EXPECT_EQ(rowText(plain, 1).find("DIR"), std::string::npos);
}

}  // namespace
