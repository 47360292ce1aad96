/*
 * Feeds whole files to the art reader through ArtRig and reads back what they left: cells,
 * colours, the cursor, the highest counted row and the pending I/O error. The tests fix how lines
 * end and wrap, which rows count, and how reading stops once row 255 is reached. Where state may
 * pass from one file to the next, a test renders twice on one rig, so the order of those calls
 * matters. One test also exports the rendered file, to hold the picture's height to the canvas's
 * count.
 */
#include "ansi/art_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/export.h"
#include "tests/support/art_rig.h"
#include "tests/support/golden_screen.h"

namespace {

using ansi::ParserState;
using test_support::ArtRig;

// A std::string, so that kEsc + "[1;3" concatenates; two plain literals cannot be joined with +.
const std::string kEsc = "\x1b";

// The glyphs of a canvas row from column 1 up to the first cleared cell.
std::string rowText(ArtRig& rig, int row) {
  // A written space is 0x20 and stays in the text, while a cell skipped by a cursor move is 0 and
  // ends it, hiding whatever follows the gap.
  std::string text;
  for (int column = 1; column <= 80 && rig.character(column, row) != 0; ++column) {
    text += static_cast<char>(rig.character(column, row));
  }
  return text;
}

std::string numberedLines(int count, const std::string& lineEnd) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "L%03d tail", i);
    text += line + lineEnd;
  }
  return text;
}

TEST(ArtFileReader, DrawsLinesAndStopsWhereTheFileSays) {
  struct Case {
    std::string name;
    std::string file;
    std::vector<std::string> rows;  // expected text of rows 1, 2, ...
    uint16_t highestRow;
  };
  // In the 80-glyph case the last glyph already wraps the cursor to row 2, and CR LF then moves it
  // to row 3, where X lands. With LF alone, AB leaves the cursor in column 3, so CD fills columns
  // 3 and 4 and E falls in column 5.
  const std::vector<Case> cases = {
      {"empty file", "", {""}, 0},
      {"no line end", "AB", {"AB", ""}, 1},
      {"three lines", "one\r\ntwo two\r\nthree\r\n", {"one", "two two", "three", ""}, 3},
      {"80 glyphs then a line end leave an empty row",
       std::string(80, '=') + "\r\nX",
       {std::string(80, '='), "", "X"},
       3},
      {"empty lines", "A\r\n\r\n\r\nB", {"A", "", "", "B"}, 4},
      {"empty first line", "\r\nA", {"", "A"}, 2},
      {"Ctrl-Z ends the drawing",
       "AB\x1a"
       "CD\r\nEF",
       {"AB", ""},
       1},
      {"SAUCE behind Ctrl-Z never shows", "art\r\n\x1aSAUCE00Title", {"art", ""}, 1},
      {"form feeds are dropped",
       "A\x0c"
       "B\x0c\x0c C",
       {"AB C"},
       1},
      {"LF alone keeps the column", "AB\nCD\nE", {"AB", "  CD", "    E"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    rig.render(c.file);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      std::string expected = c.rows[i];
      // Cells that an LF-only file skips are never written: compare them as 0.
      std::string actual;
      for (int column = 1; column <= static_cast<int>(expected.size()); ++column) {
        const uint8_t ch = rig.character(column, static_cast<int>(i) + 1);
        actual += ch == 0 ? ' ' : static_cast<char>(ch);
      }
      EXPECT_EQ(actual, expected) << "row " << i + 1;
      // The cell after the text must be untouched: a written space would be 0x20 and fail. For an
      // empty expected row this looks at column 1.
      EXPECT_EQ(rig.character(static_cast<int>(expected.size()) + 1, static_cast<int>(i) + 1), 0)
          << "row " << i + 1 << " goes on";
    }
    EXPECT_EQ(rig.canvas.highestRow, c.highestRow);
    EXPECT_EQ(rig.dos.pendingIoError, 0);
  }
}

// The height of a PNG image, from its header chunk.
int pngHeight(const std::filesystem::path& png) {
  std::ifstream in(png, std::ios::binary);
  std::array<unsigned char, 24> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  // A file shorter than 24 bytes sets the fail bit; -1 then matches no expected height.
  if (!in) return -1;
  // The signature, chunk length and type take 16 bytes and the width 4, so the height is the
  // big-endian number at offset 20. For 480 the bytes are 00 00 01 E0.
  return head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23];
}

TEST(ArtFileReader, ARowCountsWhereACharacterLeavesTheCursor) {
  // After the last line end the reader has put the cursor on row 31 without
  // counting it; the character that follows decides whether row 31 counts.
  struct Case {
    std::string name;
    std::string after;
    uint16_t highestRow;
  };
  // Row 30 is counted before the extra bytes arrive, so 30 means that row 31 was left uncounted.
  // In the tab case neither the cursor move nor the tab may count a row before the vertical tab
  // goes home.
  const std::vector<Case> cases = {
      {"vertical tab goes home", "\x0b", 30},
      {"backspace at column 1 goes back to row 30", "\x08", 30},
      {"bell stays on row 31", "\x07", 31},
      {"carriage return stays on row 31", "\r", 31},
      {"line feed goes on to row 32", "\n", 32},
      {"glyph on row 31", "x", 31},
      {"tab past column 80, then vertical tab", kEsc + "[80C\t\x0b", 30},
  };
  std::string thirtyLines;
  for (int i = 0; i < 30; ++i) thirtyLines += "line\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    rig.render(thirtyLines + c.after);
    EXPECT_EQ(rig.canvas.highestRow, c.highestRow);

    // The export shows the same rows (and at least one screen), 16 lines each.
    frontend::ExportSettings settings;
    settings.drives = {{'C', "/"}};
    settings.currentDirectory = rig.folder.path();
    std::string error;
    const std::filesystem::path png = rig.folder.path() / "out.png";
    ASSERT_TRUE(frontend::exportArtFile(rig.folder.path() / "ART.ANS", png, settings, error)) << error;
    // 30 rows give 480 pixel lines and 32 give 512; the minimum of 25 rows does not come into play
    // with these cases.
    EXPECT_EQ(pngHeight(png), std::max<int>(c.highestRow, 25) * 16);
  }
}

// CR and LF inside the sequence move the cursor but do not end it, so 3 and 1 join to 31. Bold red
// is colour 4 with the bright bit 8, hence 0x0C.
TEST(ArtFileReader, SequenceSplitAcrossALineEndStillApplies) {
  ArtRig rig;
  rig.render("abc" + kEsc + "[1;3\r\n1mred\r\n");
  EXPECT_EQ(rowText(rig, 1), "abc");
  EXPECT_EQ(rowText(rig, 2), "red");
  EXPECT_EQ(rig.attribute(1, 2), 0x0C);
}

TEST(ArtFileReader, EachFileStartsLightGreyAtTheTopLeft) {
  ArtRig rig;
  rig.render(kEsc + "[1;44mblue\r\n\r\n\r\n");
  EXPECT_EQ(rig.canvas.highestRow, 3);
  rig.render("x");
  EXPECT_EQ(rig.character(1, 1), 'x');
  EXPECT_EQ(rig.attribute(1, 1), 0x07);
  EXPECT_EQ(rig.canvas.highestRow, 1);
}

TEST(ArtFileReader, ReadingStopsAtTheChunkThatReachesRow255) {
  ArtRig rig;
  rig.render(numberedLines(300, "\r\n"));
  EXPECT_EQ(rig.canvas.highestRow, 255);
  EXPECT_EQ(rowText(rig, 1), "L001 tail");
  EXPECT_EQ(rowText(rig, 254), "L254 tail");
  EXPECT_EQ(rowText(rig, 255), "L255 ");         // up to and including its first space
  EXPECT_EQ(rig.pc.textMemory()[255 * 160], 0);  // nothing past the canvas
}

TEST(ArtFileReader, GlyphsOfTheLastChunkBeyondRow255AreDropped) {
  ArtRig rig;
  // 254 rows, then one chunk of LFs and glyphs that runs past the last row.
  std::string file = numberedLines(254, "\r\n") + std::string(3, 'x');
  // Without spaces these bytes stay in one chunk with xxx. The first LF already leaves row 255, so
  // each y belongs to row 256 or below and must not be stored.
  for (int i = 0; i < 100; ++i) file += "\nyy";
  rig.render(file);
  EXPECT_EQ(rig.canvas.highestRow, 255);
  EXPECT_EQ(rowText(rig, 255), "xxx");
  const auto memory = rig.pc.textMemory();
  EXPECT_TRUE(std::all_of(memory.begin() + 255 * 160, memory.end(), [](uint8_t b) { return b == 0; }));
}

TEST(ArtFileReader, LongRunsWithoutASpaceLoseNoGlyph) {
  ArtRig rig;
  std::string run;
  for (int i = 0; i < 400; ++i) run += static_cast<char>('A' + i % 26);
  rig.render(run + " after it");
  for (int i = 0; i < 400; ++i) {
    // Glyph 80 belongs in column 1 of row 2. ASSERT ends the test at the first wrong glyph, since
    // the ones after it would probably be shifted too.
    ASSERT_EQ(rig.character(i % 80 + 1, i / 80 + 1), static_cast<uint8_t>(run[static_cast<std::size_t>(i)]))
        << "glyph " << i;
  }
  // 400 glyphs fill five rows exactly, and the wrap after the last one puts the cursor at the
  // start of row 6.
  EXPECT_EQ(rowText(rig, 6), " after it");
  EXPECT_EQ(rig.canvas.highestRow, 6);
}

TEST(ArtFileReader, AFileNeverInheritsAnOpenSequence) {
  ArtRig rig;
  rig.render(kEsc + "[1;3", "FIRST.ANS");
  // The first file must really leave a sequence open, or the second would have nothing to inherit.
  EXPECT_EQ(rig.interpreter.parserState, ParserState::ControlSequence);
  rig.render(kEsc + "[1;31mX", "SECOND.ANS");
  EXPECT_EQ(rig.character(1, 1), 'X');
  EXPECT_EQ(rig.attribute(1, 1), 0x0C);
  EXPECT_EQ(rig.character(2, 1), 0);
  EXPECT_EQ(rig.interpreter.parserState, ParserState::Ground);
}

// The sequence names row 5 before column 7, while character() takes the column first. Unlike an
// open sequence, the saved position survives the start of another file.
TEST(ArtFileReader, TheSavedCursorCarriesOverToTheNextFile) {
  ArtRig rig;
  rig.render(kEsc + "[5;7H" + kEsc + "[s");
  rig.render(kEsc + "[uY");
  EXPECT_EQ(rig.character(7, 5), 'Y');
}

TEST(ArtFileReader, FailuresDrawNothingAndStayPending) {
  {
    SCOPED_TRACE("missing file");
    ArtRig rig;
    rig.clearVideoMemory();
    rig.reader.renderArtFile("NOSUCH.ANS");
    EXPECT_EQ(rig.canvas.highestRow, 0);
    EXPECT_EQ(rig.character(1, 1), 0);
    EXPECT_EQ(rig.dos.pendingIoError, platform::dos_error::kFileNotOpen);
  }
  {
    SCOPED_TRACE("error already pending");
    ArtRig rig;
    rig.dos.pendingIoError = platform::dos_error::kAccessDenied;
    // This file exists, so it is the error set beforehand that keeps it from being drawn, and that
    // same error must still be there afterwards.
    rig.render("there is art here\r\n");
    EXPECT_EQ(rig.canvas.highestRow, 0);
    EXPECT_EQ(rig.character(1, 1), 0);
    EXPECT_EQ(rig.dos.pendingIoError, platform::dos_error::kAccessDenied);
  }
}

// A real picture without line ends or cursor moves, drawn by 80-column wrap
// alone, with runs of up to 271 characters between spaces: every glyph must
// arrive, so the cursor ends exactly as many cells on as the file has glyphs.
TEST(ArtFileReader, CorpusPictureIsDrawnWhole) {
  const std::string path = "../shared/corpus/ansi/LDA-GARFIELD.ANS";
  std::ifstream in(path, std::ios::binary);
  if (!in) GTEST_SKIP() << "corpus not found: " << path;
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string file = bytes.str();

  // Without a Ctrl-Z, find() returns npos and substr() keeps the whole file.
  std::string body = file.substr(0, file.find('\x1a'));
  const std::string glyphs = std::regex_replace(body, std::regex("\x1b\\[[0-9;?]*[A-Za-z]"), "");

  ArtRig rig;
  rig.render(file);
  // Turns the cursor into a count of cells passed: after 80 glyphs it stands at row 2, column 1,
  // which gives 80.
  const std::size_t cells = (rig.canvas.cursorRow - 1u) * 80u + (rig.canvas.cursorColumn - 1u);
  EXPECT_EQ(cells, glyphs.size());
  test_support::expectGoldenScreen(test_support::screenText(rig.pc.textMemory(), 1, rig.canvas.highestRow),
                                   "tests/ansi/golden/lda-garfield.txt");
}

}  // namespace
