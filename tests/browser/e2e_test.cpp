// The browser in the real viewer, driven through the headless front end:
// text memory dumps of the list window after scripted keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browser_fixture.h"

namespace browser_test {
namespace {

// Every run() starts a new viewer process in the same small folder, so no highlight or directory
// carries over from one run to the next. The two directories, two files and three drives fill the
// seven list rows exactly, and nothing has to scroll.
class ViewerBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "art" / "old");
    fs::create_directory(root() / "music");
    writeFile(root() / "art" / "inside.ans", "x");
    writeFile(root() / "dawn.ans", artWithSauce("Dawn Patrol", "Night Owl"));
    writeFile(root() / "notes.txt", "plain words\r\n");
  }

  const fs::path& root() const { return folder_.path(); }

  // Runs the viewer in the folder with the key script and returns the text
  // memory at frame `dumpFrame`.
  std::vector<uint8_t> run(const std::string& keys, int dumpFrame) {
    // The dump lies in the folder being listed. It is removed before the run so that an old one
    // cannot pass for a new result, and after it so that DUMP.BIN does not appear in the next
    // listing.
    const fs::path dump = root() / "dump.bin";
    fs::remove(dump);
    const std::string command = "cd '" + root().string() + "' && '" VIEWER_PATH "' --frontend=headless --drive=C:'" +
                                root().string() + "' --keys='" + keys + "' --dump=" + std::to_string(dumpFrame) + ":'" +
                                dump.string() + "' --max-frames=3000 >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // system() returns -1 when no child process could be started. A viewer that ran but failed
    // shows up below as a missing or short dump.
    EXPECT_NE(status, -1);
    std::ifstream in(dump, std::ios::binary);
    std::vector<uint8_t> memory((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(dump);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. The callers therefore may get short memory, which row() has to cope with.
    EXPECT_EQ(memory.size(), platform::kTextMemoryBytes);
    return memory;
  }

  // List row 16 + k, columns 4-77, with a check that it has one attribute.
  static std::string row(const std::vector<uint8_t>& memory, int k, uint8_t* attribute = nullptr) {
    std::string text;
    // Text memory for 25 rows of 160 bytes is 4000 bytes; with less, the empty string fails the
    // comparison without reading past the end.
    if (memory.size() < 4000) return text;
    for (int column = 4; column <= 77; ++column) {
      // Two bytes per cell, character first: row 16, column 4 is at 15 * 160 + 3 * 2 = 2406.
      const std::size_t offset = static_cast<std::size_t>((15 + k) * 160 + (column - 1) * 2);
      text.push_back(static_cast<char>(memory[offset]));
      if (attribute != nullptr) {
        if (column == 4) *attribute = memory[offset + 1];
        // Once the cells differ the value stays 0xEE to the end of the row, which matches neither
        // list colour.
        if (memory[offset + 1] != *attribute) *attribute = 0xEE;
      }
    }
    return text;
  }
  static std::string line(std::string name, const std::string& rest = "", const std::string& author = "") {
    name.resize(16, ' ');
    std::string s = name + rest;
    if (!author.empty()) {
      // The author starts at position 53: 16 for the name, 35 for the title and a gap of 2.
      s.resize(53, ' ');
      s += author;
    }
    s.resize(74, ' ');
    return s;
  }
  // A row counts only if all its 74 cells are 0x1F, so a partly coloured row is passed over; -1
  // means that no row is highlighted.
  static int highlightedRow(const std::vector<uint8_t>& memory) {
    for (int k = 0; k < 7; ++k) {
      uint8_t attribute = 0;
      row(memory, k, &attribute);
      if (attribute == 0x1F) return k;
    }
    return -1;
  }

  TempFolder folder_;
};

TEST_F(ViewerBrowserTest, ListsDirectoriesFilesTitlesAndDrives) {
  // Frame 30 lies between the Down and the Esc, while the list is still on the screen.
  const auto memory = run("@10 Down @40 Esc", 30);
  std::string title = "Dawn Patrol";
  title.resize(35, ' ');
  const std::string expected[7] = {line("ART", "DIR"), line("MUSIC", "DIR"), line("DAWN.ANS", title, "Night Owl"),
                                   line("NOTES.TXT"),  line("A:", "Drive"),  line("B:", "Drive"),
                                   line("C:", "Drive")};
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    uint8_t attribute = 0;
    EXPECT_EQ(row(memory, k, &attribute), expected[k]);
    EXPECT_EQ(attribute, k == 1 ? 0x1F : 0x08);
  }
}

TEST_F(ViewerBrowserTest, EnterListsASubdirectoryAndItsParent) {
  const auto inside = run("@10 Enter @40 Esc", 30);
  EXPECT_EQ(row(inside, 0), line("..", "DIR"));
  EXPECT_EQ(row(inside, 1), line("OLD", "DIR"));
  EXPECT_EQ(row(inside, 2), line("INSIDE.ANS"));
  EXPECT_EQ(row(inside, 3), line("A:", "Drive"));
  EXPECT_EQ(highlightedRow(inside), 0);

  // The second Enter needs no arrow key, because a newly entered directory has its highlight on
  // row 0, which is "..".
  const auto back = run("@10 Enter @20 Enter @50 Esc", 40);
  EXPECT_EQ(row(back, 0), line("ART", "DIR"));
  EXPECT_EQ(row(back, 1), line("MUSIC", "DIR"));
  EXPECT_EQ(highlightedRow(back), 0);
}

TEST_F(ViewerBrowserTest, ViewingAFileReturnsToTheSameHighlight) {
  // Down to NOTES.TXT, view it, leave the view: the list is back with the
  // highlight where it was.
  const std::string keys = "@10 Down +8 Down +8 Down +8 Enter @400 Esc @700 Esc";
  // One run yields one dump, so the same script runs twice: frame 300 falls between Enter and the
  // first Esc, frame 600 between the Esc that leaves the view and the one that leaves the list.
  const auto viewing = run(keys, 300);
  // 11 characters, each followed by attribute 0x07, make 22 bytes. The literal is split before "a"
  // and "d" because these are hex digits and would otherwise become part of the \x07 escape.
  EXPECT_EQ(std::string(viewing.begin(), viewing.begin() + 22), std::string("p\x07l\x07"
                                                                            "a\x07i\x07n\x07 \x07w\x07o\x07r\x07"
                                                                            "d\x07s\x07",
                                                                            22));
  const auto back = run(keys, 600);
  EXPECT_EQ(row(back, 3), line("NOTES.TXT"));
  EXPECT_EQ(highlightedRow(back), 3);
}

TEST_F(ViewerBrowserTest, EnterOnTheEmptyFloppyListsTheStartDirectory) {
  // Into ART, then to A: (the fourth entry there), which is never ready.
  const auto memory = run("@10 Enter @20 Down +8 Down +8 Down +8 Enter @80 Esc", 70);
  // ART in row 0 shows the start directory; the list inside ART began with "..". The highlight is
  // back at the top and not on row 3, where A: was chosen.
  EXPECT_EQ(row(memory, 0), line("ART", "DIR"));
  EXPECT_EQ(row(memory, 2), line("DAWN.ANS", "Dawn Patrol                        ", "Night Owl"));
  EXPECT_EQ(highlightedRow(memory), 0);
}

}  // namespace
}  // namespace browser_test
