// The browser: the index arithmetic of its keys as a table, and the screen
// and the directory moves on a real folder.
#include "browser/browser.h"

#include <algorithm>

#include "browser/backdrop.h"
#include "browser/sauce.h"
#include "browser_fixture.h"

namespace browser_test {
namespace {

using browser::EntryKind;
using browser::WindowIndices;

// One key from an aligned window: the key's move, then the next drawing's
// alignment, as runBrowser does them.
TEST(WindowArithmetic, KeysMoveTheHighlightAndTheWindow) {
  struct Case {
    const char* name;
    uint8_t entryCount;
    int16_t cursor, top;  // before the key, as the last drawing left them
    uint8_t scanCode;
    int16_t movedCursor, movedTop;               // straight after the key
    int16_t cursorAfter, topAfter, bottomAfter;  // after the next alignment
  };
  using namespace browser;
  using namespace platform;
  const Case cases[] = {
      {"PgDn near the end of 20", 20, 15, 10, kScanPgDn, 19, 17, 19, 17, 19},
      {"PgDn keeps the highlight's row", 40, 2, 0, kScanPgDn, 9, 7, 9, 7, 13},
      {"PgUp gives it back", 40, 9, 7, kScanPgUp, 2, 0, 2, 0, 6},
      {"PgUp above the top", 40, 3, 2, kScanPgUp, 0, -5, 0, 0, 6},
      {"Down on the last row scrolls", 40, 6, 0, kScanDown, 7, 1, 7, 1, 7},
      {"Up on the first row scrolls back", 40, 7, 7, kScanUp, 6, 6, 6, 6, 12},
      {"Down inside the window", 40, 3, 0, kScanDown, 4, 0, 4, 0, 6},
      {"Up on entry 0", 40, 0, 0, kScanUp, 0, 0, 0, 0, 6},
      {"Down on the last entry", 10, 9, 3, kScanDown, 9, 3, 9, 3, 9},
      {"End of 30", 30, 4, 2, kScanEnd, 30, 23, 29, 23, 29},
      {"End of 5", 5, 1, 0, kScanEnd, 5, -2, 4, 0, 4},
      {"Home", 30, 20, 18, kScanHome, 0, 0, 0, 0, 6},
      {"another key", 30, 20, 18, 0x3B, 20, 18, 20, 18, 24},
      {"PgDn at the end of 251", 251, 249, 243, kScanPgDn, 250, 250, 250, 250, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowIndices drawn = alignWindow({c.cursor, c.top, 0}, c.entryCount);
    ASSERT_EQ(drawn.cursorIndex, c.cursor);
    ASSERT_EQ(drawn.topIndex, c.top);
    const WindowIndices moved = moveHighlight(drawn, c.scanCode, c.entryCount);
    EXPECT_EQ(moved.cursorIndex, c.movedCursor);
    EXPECT_EQ(moved.topIndex, c.movedTop);
    const WindowIndices next = alignWindow(moved, c.entryCount);
    EXPECT_EQ(next, (WindowIndices{c.cursorAfter, c.topAfter, c.bottomAfter}));
  }
}

// The characters (as bytes) and attributes of columns `from`..`to` of a row.
struct Cells {
  std::string text;
  std::vector<uint8_t> attributes;
};
Cells cellsOf(std::span<const uint8_t> memory, int row, int from, int to) {
  Cells cells;
  for (int column = from; column <= to; ++column) {
    const std::size_t offset = static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2);
    cells.text.push_back(static_cast<char>(memory[offset]));
    cells.attributes.push_back(memory[offset + 1]);
  }
  return cells;
}

class BrowserTest : public BrowserRig {
 protected:
  // The 74 characters of list row 16 + k.
  std::string line(int k) { return cellsOf(machine_->textMemory(), 16 + k, 4, 77).text; }
  uint8_t lineAttribute(int k) {
    const Cells cells = cellsOf(machine_->textMemory(), 16 + k, 4, 77);
    const bool same = std::all_of(cells.attributes.begin(), cells.attributes.end(),
                                  [&](uint8_t a) { return a == cells.attributes.front(); });
    return same ? cells.attributes.front() : 0xEE;
  }
  static std::string padded(std::string s) {
    s.resize(74, ' ');
    return s;
  }
  static std::string at17(const std::string& name, const std::string& rest) {
    std::string s = name;
    s.resize(16, ' ');
    return padded(s + rest);
  }
};

TEST_F(BrowserTest, WindowShowsNamesKindsTitlesAndTheHighlight) {
  fs::create_directory(root() / "gallery");
  writeFile(root() / "plain.txt", "hello");
  writeFile(root() / "nice.ans", artWithSauce("Sunset Over Water", "Ansi Artist"));
  browse({"Down", "Esc"});

  // The title fills positions 17-51 with the record's own padding; the
  // author starts at 54.
  std::string sunset = "Sunset Over Water";
  sunset.resize(35, ' ');
  const std::string expected[7] = {
      at17("GALLERY", "DIR"),
      at17("NICE.ANS", sunset + "  Ansi Artist"),
      padded("PLAIN.TXT"),
      at17("A:", "Drive"),
      at17("B:", "Drive"),
      at17("C:", "Drive"),
      padded(""),
  };
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(line(k), expected[k]);
    EXPECT_EQ(lineAttribute(k), k == 1 ? 0x1F : 0x08);
  }
  EXPECT_EQ(browser_->selectedName, "*");
  EXPECT_EQ(browser_->cursorIndex, 1);
  EXPECT_EQ(console_->attribute.currentAttribute, 0x08);

  // The backdrop is there around the window: columns 2, 3, 78, 79 keep its
  // blanks, and rows 1-15 and 23-25 are the backdrop's own.
  const auto memory = machine_->textMemory();
  for (int row = 16; row <= 22; ++row) {
    for (int column : {1, 2, 3, 78, 79, 80}) {
      const std::size_t offset = static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2);
      EXPECT_EQ(memory[offset], browser::backdropScreen[offset]) << row << "," << column;
      EXPECT_EQ(memory[offset + 1], browser::backdropScreen[offset + 1]) << row << "," << column;
    }
  }
  EXPECT_TRUE(std::equal(memory.begin(), memory.begin() + 15 * 160, browser::backdropScreen.begin()));
  EXPECT_TRUE(std::equal(memory.begin() + 22 * 160, memory.begin() + 4000, browser::backdropScreen.begin() + 22 * 160));
}

TEST_F(BrowserTest, TitleBytesShowAsGlyphsAndFillerAsIs) {
  // Bell, backspace, line feed and carriage return in a title, and a title
  // padded with zero bytes.
  std::string record = sauceRecord("", "By\rMe");
  record.replace(7, 35,
                 std::string("A\x07"
                             "B\x08"
                             "C\x0A"
                             "D\x0D"
                             "E") +
                     std::string(26, '\0'));
  writeFile(root() / "odd.ans", "x" + record);
  browse({"Esc"});
  std::string expectedTitle = std::string(
                                  "A\x07"
                                  "B\x08"
                                  "C\x0A"
                                  "D\x0D"
                                  "E") +
                              std::string(26, '\0');
  std::string author = "By\rMe";
  author.resize(20, ' ');
  EXPECT_EQ(line(0), at17("ODD.ANS", expectedTitle + "  " + author));
  EXPECT_EQ(lineAttribute(0), 0x1F);
  EXPECT_EQ(line(1), at17("A:", "Drive"));
  EXPECT_EQ(machine_->waitingForKey(), false);
}

TEST_F(BrowserTest, HighlightOnTheSeventhRowLeavesItsColours) {
  for (const char* n : {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8"}) writeFile(root() / n, "x");
  browse({"End", "Up", "Up", "Up", "Up", "Esc"});
  // 11 entries; End shows 4-10 with the highlight on 10, four Ups on 6.
  EXPECT_EQ(browser_->topIndex, 4);
  EXPECT_EQ(browser_->cursorIndex, 6);
  EXPECT_EQ(lineAttribute(2), 0x1F);
  browse({"Down", "Down", "Down", "Down", "Esc"});
  EXPECT_EQ(lineAttribute(6), 0x1F);
  EXPECT_EQ(console_->attribute.currentAttribute, 0x1F);
}

TEST_F(BrowserTest, EnterOnDirectoriesAndDrivesAndFiles) {
  fs::create_directories(root() / "art" / "deep");
  writeFile(root() / "art" / "inner.ans", artWithSauce("Inner", "Someone"));
  writeFile(root() / "top.ans", "x");

  // Into ART: "..", DEEP, INNER.ANS, then the drives.
  browse({"Enter", "Esc"});
  EXPECT_EQ(dos_->currentDirectory(), "C:\\ART");
  EXPECT_EQ(line(0), at17("..", "DIR"));
  EXPECT_EQ(line(1), at17("DEEP", "DIR"));
  EXPECT_EQ(line(2).substr(0, 30), at17("INNER.ANS", "Inner").substr(0, 30));
  EXPECT_EQ(browser_->cursorIndex, 0);

  // Pick the file: its name comes back, and the next call opens on it again.
  browse({"Down", "Down", "Enter"});
  EXPECT_EQ(browser_->selectedName, "INNER.ANS");
  browse({"Esc"});
  EXPECT_EQ(browser_->cursorIndex, 2);
  EXPECT_EQ(lineAttribute(2), 0x1F);

  // ".." goes back up.
  browse({"Home", "Enter", "Esc"});
  EXPECT_EQ(dos_->currentDirectory(), start_.startDirectory);
  EXPECT_EQ(line(0), at17("ART", "DIR"));

  // The never-ready floppy A: ends in the start directory's list, from the top.
  dos_->changeDirectory("ART");
  ASSERT_EQ(dos_->takeIoError(), 0);
  catalogue_->scanCatalogue();
  browse({"End", "Up", "Up", "Enter", "Esc"});  // "..", DEEP, INNER.ANS, A:, B:, C:
  EXPECT_EQ(dos_->currentDirectory(), start_.startDirectory);
  EXPECT_EQ(line(0), at17("ART", "DIR"));
  EXPECT_EQ(line(1), padded("TOP.ANS"));
  EXPECT_EQ(browser_->cursorIndex, 0);
  EXPECT_EQ(browser_->topIndex, 0);

  // C: is the drive's current directory.
  browse({"End", "Enter", "Esc"});
  EXPECT_EQ(dos_->currentDirectory(), start_.startDirectory);
}

TEST_F(BrowserTest, DirectoryRemovedAfterTheScanListsTheStartDirectory) {
  fs::create_directories(root() / "here" / "gone");
  writeFile(root() / "here" / "stay.ans", "x");
  dos_->changeDirectory("HERE");
  ASSERT_EQ(dos_->takeIoError(), 0);
  catalogue_->scanCatalogue();
  fs::remove(root() / "here" / "gone");
  browse({"Down", "Enter", "Esc"});  // "..", GONE
  EXPECT_EQ(dos_->currentDirectory(), start_.startDirectory);
  EXPECT_EQ(line(0), at17("HERE", "DIR"));
}

TEST_F(BrowserTest, OnlyFilesThatComeIntoViewAreOpened) {
  for (int i = 0; i < 200; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.ANS", i);
    writeFile(root() / name, artWithSauce("T" + std::to_string(i), "A"));
  }
  catalogue_->scanCatalogue();
  ASSERT_EQ(catalogue_->entryCount, 203);
  auto probedCount = [&] {
    return std::count_if(catalogue_->slots.begin(), catalogue_->slots.end(),
                         [](const browser::CatalogueEntry& e) { return e.probed == 1; });
  };

  browse({"Esc"});
  EXPECT_EQ(hooked_->openCount, 7);
  EXPECT_EQ(probedCount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(catalogue_->slots[static_cast<std::size_t>(i)].kind, EntryKind::SauceFile);
  EXPECT_EQ(catalogue_->slots[7].kind, EntryKind::PlainFile);

  // Scrolling by a page opens the next seven; going back opens nothing.
  browse({"PgDn", "PgUp", "Down", "Esc"});
  EXPECT_EQ(hooked_->openCount, 14);
  EXPECT_EQ(probedCount(), 14);

  // A fresh scan probes again as entries come into view.
  catalogue_->scanCatalogue();
  browse({"Esc"});
  EXPECT_EQ(hooked_->openCount, 21);
}

}  // namespace
}  // namespace browser_test
