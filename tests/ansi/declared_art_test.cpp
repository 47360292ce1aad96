/*
 * Checks how a file's SAUCE record, its line ends and the user's settings together decide what is
 * drawn, from parsing the record to the size and colours of an exported image. Most tests walk a
 * table of cases, and each drawing gets its own ArtRig, so no font, cell or cursor carries over.
 * drawWith is the common way in: it stores the bytes as ART.ANS, clears video memory so that an
 * untouched cell reads as 0, and returns facts that the tests check beside the cells. Where a
 * picture is too large to write out, two rigs are drawn and their text memories compared. exportOf
 * sends the same settings through the frontend instead and yields an image measured in pixels.
 */
#include "ansi/art_facts.h"
#include "ansi/art_font.h"
#include "ansi/declared_display.h"
#include "ansi/sauce_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "frontend/export.h"
#include "frontend/host_channel.h"
#include "tests/support/art_rig.h"
#include "tests/support/sauce_fixture.h"

namespace {

using platform::HostShowing;
using test_support::ArtRig;
using test_support::SauceFields;
using test_support::withSauce;

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(SauceRecord, ParsesEveryFieldFromTheLast128Bytes) {
  SauceFields fields;
  fields.fileType = 2;
  // 0x13 sets one choice in each group of flags: bit 0 is iCE colours, bits 1-2 hold 01 for 8-dot
  // letters, and bits 3-4 hold 10 for square pixels. The three accessors checked below each take
  // their own part of this byte.
  fields.tFlags = 0x13;
  fields.title = "Candles";
  fields.author = "someone";
  fields.tInfo1 = 160;
  const auto file = bytesOf(withSauce("art", fields));
  const auto sauce = ansi::sauceRecordOfFile(file);
  ASSERT_TRUE(sauce.has_value());
  EXPECT_EQ(sauce->version, "00");
  EXPECT_EQ(sauce->title, "Candles");
  EXPECT_EQ(sauce->author, "someone");
  EXPECT_EQ(sauce->group, "Group");
  EXPECT_EQ(sauce->date, "20260101");
  // The size is that of the art alone, the three bytes of "art", without the Ctrl-Z or the record.
  EXPECT_EQ(sauce->fileSize, 3u);
  EXPECT_EQ(sauce->dataType, 1);
  EXPECT_EQ(sauce->fileType, 2);
  EXPECT_TRUE(sauce->isAnsimation());
  EXPECT_EQ(sauce->tInfo1, 160);
  EXPECT_EQ(sauce->tFlags, 0x13);
  EXPECT_TRUE(sauce->iceColours());
  EXPECT_EQ(sauce->letterSpacing(), ansi::LetterSpacing::EightDot);
  EXPECT_EQ(sauce->aspectRatio(), ansi::SauceAspect::Square);

  // Not a record: too short, a lower-case id, a record alone.
  std::string lower = withSauce("art");
  // The record is the last 128 bytes and opens with its five-letter id, so this spoils the id and
  // leaves every other field valid.
  lower.replace(lower.size() - 128, 5, "sauce");
  EXPECT_FALSE(ansi::sauceRecordOfFile(bytesOf(lower)).has_value());
  EXPECT_FALSE(ansi::sauceRecordOfFile(bytesOf("short")).has_value());
  // withSauce("") is a Ctrl-Z and the record; dropping the first byte leaves exactly 128 bytes.
  // The size is asserted first, so that the refusal is due to there being nothing before the
  // record and not to a short file.
  const std::string alone = withSauce("").substr(1);
  ASSERT_EQ(alone.size(), 128u);
  EXPECT_FALSE(ansi::sauceRecordOfFile(bytesOf(alone)).has_value());
}

// A font the file brings: AX=1110h gives the rows of its height; 512 glyphs
// put the second 256 in map 1 for attribute bit 3.
TEST(ArtFont, LoadsTheFileFontAndItsRows) {
  // `rows` is the screen's 400 lines divided by the font height: 50 for 8 lines, 25 for 16.
  // `mapSelect` is the VGA's character map select value, where 0x04 picks map 1 for characters
  // with attribute bit 3 set and map 0 for the others.
  struct Case {
    const char* name;
    int height, count;
    int rows;
    uint8_t mapSelect;
  };
  const Case cases[] = {
      {"256 glyphs of 8 lines", 8, 256, 50, 0x00},
      {"256 glyphs of 16 lines", 16, 256, 25, 0x00},
      {"512 glyphs of 16 lines", 16, 512, 25, 0x04},
      {"a height of 0 loads nothing", 0, 256, 25, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    std::vector<uint8_t> glyphs(static_cast<std::size_t>(512 * 16), 0);
    // Marks the top line of each glyph. All 512 are marked even when only 256 are to be loaded, so
    // an empty map 1 proves that the count limits the load. The stride is at least 1 because a
    // height of 0 would put every mark on byte 0; at 16 lines the last mark is at 511 * 16 = 8176,
    // inside the 8192 bytes.
    for (std::size_t g = 0; g < 512; ++g) glyphs[g * static_cast<std::size_t>(std::max(c.height, 1))] = 0x81;
    ansi::loadArtFont(rig.pc, glyphs, c.height, c.count);
    EXPECT_EQ(rig.pc.biosFontRowsMinusOne() + 1, c.rows);
    const auto frame = rig.pc.currentRegisters();
    EXPECT_EQ(frame.characterMapSelect, c.mapSelect);
    // With a height of 0 nothing of this font is loaded, so there are no marks to look for and
    // only the row count and map select are checked.
    if (c.height > 0) {
      // Dots come back one place higher than the font byte, 0x81 as 0x102, with the lowest bit
      // clear for this letter.
      EXPECT_EQ(frame.characterGenerator->glyphDots(0, 'A', false)[0], 0x81 << 1);
      // 'A' in map 1 is glyph 256 + 65 = 321 of the file, which exists only in the 512-glyph font.
      EXPECT_EQ(frame.characterGenerator->glyphDots(1, 'A', false)[0], c.count == 512 ? 0x81 << 1 : 0);
    }
  }
}

TEST(DeclaredDisplay, FollowsTheFlagsOfCharacterFilesAndTheSettings) {
  struct Case {
    const char* name;
    uint8_t dataType, fileType, tFlags;
    ansi::Settings settings;
    ansi::DeclaredDisplay expected;
    // Stands last with a default, so that cases without a font name can leave it out.
    const char* tInfoS = "";
  };
  ansi::Settings off;
  off.sauceFlags = false;
  ansi::Settings square;
  square.aspect = ansi::Aspect::Square;
  ansi::Settings legacy;
  legacy.aspect = ansi::Aspect::Legacy;
  using S = HostShowing::Shape;
  // Settings as --font gives them, optionally with the SAUCE flags turned off as well.
  const auto withFont = [](const char* font, bool sauceFlags = true) {
    ansi::Settings settings;
    settings.font = font;
    settings.sauceFlags = sauceFlags;
    return settings;
  };
  // The expected values are iCE colours, 8-dot letters, pixel shape and font, in that order.
  // Spacing bits 10 and 11 both give 9 dots, so only 01 turns the second value on. An empty font
  // means the one mode 3 already has, which is why "IBM VGA" and unknown names both end up empty.
  // A font from the settings replaces the file's, and it holds even where the flags are off or the
  // file type has none; an Amiga font then still makes the cells 8 dots wide.
  const Case cases[] = {
      {"nothing declared", 1, 1, 0x00, {}, {false, false, S::Legacy, ""}},
      {"iCE ANSi", 1, 1, 0x01, {}, {true, false, S::Legacy, ""}},
      {"iCE ASCII", 1, 0, 0x01, {}, {true, false, S::Legacy, ""}},
      {"8-dot ANSiMation", 1, 2, 0x02, {}, {false, true, S::Legacy, ""}},
      {"9-dot", 1, 1, 0x04, {}, {false, false, S::Legacy, ""}},
      {"undefined spacing 11b", 1, 1, 0x06, {}, {false, false, S::Legacy, ""}},
      {"square aspect", 1, 1, 0x10, {}, {false, false, S::Square, ""}},
      {"legacy aspect", 1, 1, 0x08, {}, {false, false, S::Legacy, ""}},
      {"everything", 1, 1, 0x13, {}, {true, true, S::Square, ""}},
      {"RIPScript has no such flags", 1, 3, 0x13, {}, {}},
      {"binary text has no such flags", 5, 0, 0x13, {}, {}},
      {"--sauce-flags=off", 1, 1, 0x13, off, {}},
      {"--aspect=square over nothing", 1, 1, 0x00, square, {false, false, S::Square, ""}},
      {"--aspect=4:3 over square", 1, 1, 0x13, legacy, {true, true, S::Legacy, ""}},
      {"a ROM font named", 1, 1, 0x00, {}, {false, false, S::Legacy, "IBM VGA50"}, "IBM VGA50"},
      {"named in another case", 1, 0, 0x00, {}, {false, false, S::Legacy, "IBM EGA43"}, "ibm ega43"},
      {"a code page's font file", 1, 1, 0x00, {}, {false, false, S::Legacy, "IBM VGA 850"}, "IBM VGA 850"},
      {"IBM VGA is mode 3 as it stands", 1, 1, 0x00, {}, {false, false, S::Legacy, ""}, "IBM VGA"},
      {"an Amiga font is 8 dots wide", 1, 0, 0x00, {}, {false, true, S::Legacy, "Amiga Topaz 2+"}, "Amiga Topaz 2+"},
      {"an unknown name", 1, 1, 0x00, {}, {false, false, S::Legacy, ""}, "Fancy Font"},
      {"--sauce-flags=off leaves the font", 1, 1, 0x00, off, {}, "IBM EGA"},
      {"--font over the name", 1, 1, 0x01, withFont("IBM EGA43"), {true, false, S::Legacy, "IBM EGA43"}, "IBM VGA50"},
      {"--font=IBM VGA over a name", 1, 1, 0x00, withFont("IBM VGA"), {false, false, S::Legacy, ""}, "IBM EGA"},
      {"--font over an unknown name",
       1,
       1,
       0x00,
       withFont("IBM VGA 850"),
       {false, false, S::Legacy, "IBM VGA 850"},
       "Fancy Font"},
      {"--font with --sauce-flags=off",
       1,
       1,
       0x13,
       withFont("Amiga Topaz 1", false),
       {false, true, S::Legacy, "Amiga Topaz 1"},
       "IBM EGA"},
      {"--font where SAUCE names none", 1, 1, 0x00, withFont("IBM VGA25G"), {false, false, S::Legacy, "IBM VGA25G"}},
      {"--font for a type without flags", 1, 3, 0x00, withFont("IBM EGA"), {false, false, S::Legacy, "IBM EGA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SauceFields fields;
    fields.dataType = c.dataType;
    fields.fileType = c.fileType;
    fields.tFlags = c.tFlags;
    fields.tInfoS = c.tInfoS;
    // Each case passes through a real record and its parser, so the font name is tested as it
    // comes out of the fixed-width field.
    const auto sauce = ansi::sauceRecordOfFile(bytesOf(withSauce("x", fields)));
    EXPECT_EQ(ansi::resolveDisplay(c.settings, sauce), c.expected);
  }
  // Without a record the defaults stand, but a font or shape from the settings still applies.
  EXPECT_EQ(ansi::resolveDisplay({}, std::nullopt), ansi::DeclaredDisplay{});
  EXPECT_EQ(ansi::resolveDisplay(withFont("IBM VGA50"), std::nullopt).font, "IBM VGA50");
  EXPECT_EQ(ansi::resolveDisplay(square, std::nullopt).shape, S::Square);
}

// The file drawn by the settings on a fresh machine.
ansi::DrawnArt drawWith(ArtRig& rig, const std::string& bytes, const ansi::Settings& settings) {
  // The file must be in the rig's folder before the draw, which opens it by name. Memory is
  // cleared so that cells the art never reaches are equal between two rigs.
  rig.folder.write("ART.ANS", bytes);
  rig.clearVideoMemory();
  return ansi::drawDeclaredArt(rig.pc, rig.reader, "ART.ANS", settings);
}

std::string textMemoryOf(ArtRig& rig) {
  // Copies characters and attributes alike, so a comparison of two such strings also catches a
  // wrong colour under a blank.
  const auto memory = rig.pc.textMemory();
  return {memory.begin(), memory.end()};
}

// Where the text memory of `a` first differs from that of `b`, the cell
// named by the canvas of `a`; empty when they are the same.
std::string firstDifference(ArtRig& a, ArtRig& b) {
  const auto one = a.pc.textMemory();
  const auto other = b.pc.textMemory();
  // Steps by cells of two bytes, character then attribute. Both memories must be of one size, as
  // the index runs over the first alone, and both canvases of one pitch for the position to fit
  // both.
  for (std::size_t i = 0; i < one.size(); i += 2) {
    if (one[i] == other[i] && one[i + 1] == other[i + 1]) continue;
    // With a pitch of 80, cell 161 is column 161 % 80 + 1 = 2 of row 161 / 80 + 1 = 3.
    const std::size_t cell = i / 2, pitch = a.canvas.rowPitch();
    char text[96];
    std::snprintf(text, sizeof text, "column %zu row %zu: %02X/%02X against %02X/%02X", cell % pitch + 1,
                  cell / pitch + 1, one[i], one[i + 1], other[i], other[i + 1]);
    return text;
  }
  return {};
}

TEST(LineEnds, AutoStartsBareLfLinesAtColumnOneAndLeavesCrLfAlone) {
  ansi::Settings dos;
  dos.lineEnds = ansi::LineEnds::Dos;
  ansi::Settings automatic;
  automatic.lineEnds = ansi::LineEnds::Auto;

  ArtRig unix;
  drawWith(unix, "ab\ncd\nef", automatic);
  EXPECT_EQ(unix.character(1, 2), 'c');
  EXPECT_EQ(unix.character(1, 3), 'e');
  ArtRig staircase;
  const ansi::DrawnArt asDos = drawWith(staircase, "ab\ncd\nef", dos);
  // Under the DOS rule LF keeps the column: after "ab" the cursor is in column 3, so 'c' lands
  // there on row 2, and after "cd" 'e' lands in column 5 of row 3.
  EXPECT_EQ(staircase.character(3, 2), 'c');
  EXPECT_EQ(staircase.character(5, 3), 'e');
  // The fact describes the file and not how it was drawn, so it is reported under the DOS rule
  // too; the hints depend on that.
  EXPECT_TRUE(asDos.facts.lineFeedsOnly());

  // CR LF files, one with a stray bare LF, draw the same in both modes.
  for (const std::string& file : {std::string("ab\r\ncd\r\n\x1b[5Cx\r\n"), std::string("ab\r\n\ncd\r\nx\n")}) {
    SCOPED_TRACE(file);
    ArtRig a, b;
    drawWith(a, file, dos);
    drawWith(b, file, automatic);
    EXPECT_EQ(textMemoryOf(a), textMemoryOf(b));
  }

  // A bare LF after a Ctrl-Z is not drawn and does not count.
  ArtRig tail;
  // The four bare LFs would outnumber the two CR LF pairs if they were counted. As they follow the
  // record, it is no longer the last 128 bytes, and the Ctrl-Z alone marks the end of the art.
  EXPECT_FALSE(drawWith(tail, withSauce("ab\r\n\r\n") + "\n\n\n\n", dos).facts.lineFeedsOnly());
}

// Every line end of `lines` ("\n") as CR LF.
std::string withCrLf(const std::string& lines) {
  // Expects text without CRs of its own: a "\r\n" passed in would come out with two CRs.
  std::string text;
  for (const char c : lines) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return text;
}

// A file saved on Unix draws by default as the same file with CR LF line
// ends: colours run on across its line ends, and every row starts in
// column 1.
TEST(LineEnds, AFileSavedOnUnixDrawsAsItsCrLfForm) {
  // `lines` always makes the CR LF form. The Unix form is `lines` too, unless `asSaved` gives it
  // separately for mixed line ends.
  struct Case {
    const char* name;
    std::string lines;  // "\n" at each line end: the file saved on Unix
    std::optional<SauceFields> sauce;
    std::string asSaved;  // when given, the file saved on Unix as it is (mixed line ends)
  };
  SauceFields wide;
  wide.tInfo1 = 160;
  std::string tall;
  // 300 rows run past the default limit of 255, so the cut is compared as well. The backgrounds
  // cycle through all eight colours, so a row shifted by one shows up as a different attribute.
  for (int i = 1; i <= 300; ++i) tall += "\x1b[4" + std::to_string(i % 8) + "mrow " + std::to_string(i) + "\n";
  // Lines of exactly 80 glyphs test that a line end after a full row moves by the same amount in
  // both forms. With 127 glyphs the bare LF is byte 128, the last of a read, while in the CR LF
  // form the CR is byte 128 and the LF opens the next read, so the pair is split.
  const Case cases[] = {
      {"a colour field across lines", "\x1b[0;37;41mAB\nCD\nEF", {}, {}},
      {"colours, blank cells and a reset", "\x1b[1;33;44m blue \n field \n\x1b[0m\n\nend", {}, {}},
      {"a leading line end and empty lines", "\n\x1b[42mA\n\n\nB\n", {}, {}},
      {"cursor moves", "\x1b[3;10Hx\n\x1b[5Cy\x1b[A\x1b[2Dz\n\x1b[s\n\n\x1b[uw\x1b[2Bv\n\x1b[Ku", {}, {}},
      {"lines of exactly 80 glyphs", std::string(80, '=') + "\n\x1b[45m" + std::string(80, '#') + "\nX", {}, {}},
      {"a sequence split across a line end", "\x1b[1;3\n1mred\nnext", {}, {}},
      {"a line end on the edge of the reader's 128 bytes", std::string(127, 'x') + "\n\x1b[43my\nz", {}, {}},
      {"wide art", "\x1b[44m" + std::string(120, 'w') + "\n" + std::string(100, 'v') + "\n\x1b[5Cend", wide, {}},
      {"a SAUCE record after the art", "\x1b[41mone\ntwo\nthree", SauceFields{}, {}},
      {"taller than the canvas", tall, {}, {}},
      {"mixed line ends, more of them bare LFs", "a\nb\nc\nd", {}, "a\r\nb\nc\nd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record is added after the line ends are converted, so the conversion cannot touch bytes
    // inside it.
    const auto file = [&c](const std::string& body) { return c.sauce ? withSauce(body, *c.sauce) : body; };
    ArtRig crLf, unix;
    const ansi::DrawnArt asCrLf = drawWith(crLf, file(withCrLf(c.lines)), {});
    const ansi::DrawnArt asUnix = drawWith(unix, file(c.asSaved.empty() ? c.lines : c.asSaved), {});
    // Holds for the mixed file as well: its two bare LFs outnumber its one CR LF, and the majority
    // decides.
    EXPECT_TRUE(asUnix.facts.lineFeedsOnly());
    EXPECT_EQ(firstDifference(unix, crLf), "");
    EXPECT_EQ(asUnix.rowsShown, asCrLf.rowsShown);
    EXPECT_EQ(asUnix.rowsInFile, asCrLf.rowsInFile);
    // The cursor is compared too, since a trailing line end can move it without changing a cell.
    EXPECT_EQ(unix.canvas.cursorColumn, crLf.canvas.cursorColumn);
    EXPECT_EQ(unix.canvas.cursorRow, crLf.canvas.cursorRow);
  }
}

// --line-ends=dos, and --sauce-flags=off (the plain rules everywhere), keep
// the LF rule: a bare LF moves down in its column and blackens the
// background.
TEST(LineEnds, DosAndSauceFlagsOffKeepTheLineFeedRule) {
  ansi::Settings dos;
  dos.lineEnds = ansi::LineEnds::Dos;
  ansi::Settings automatic;
  automatic.lineEnds = ansi::LineEnds::Auto;
  ansi::Settings off;
  off.sauceFlags = false;
  ansi::Settings offDos = off;
  offDos.lineEnds = ansi::LineEnds::Dos;
  struct Cell {
    int column, row;
    char glyph;
    uint8_t attribute;
  };
  // 0x47 is light grey on red, from ESC[0;37;41m. Here the red runs on over the line ends and each
  // row starts at column 1.
  const std::vector<Cell> asCrLf = {{1, 1, 'A', 0x47}, {2, 1, 'B', 0x47}, {1, 2, 'C', 0x47},
                                    {2, 2, 'D', 0x47}, {1, 3, 'E', 0x47}, {2, 3, 'F', 0x47}};
  // After "AB" the cursor is in column 3, so "CD" takes columns 3 and 4 of row 2, and "EF" columns
  // 5 and 6 of row 3. The LF clears the background bits, turning 0x47 into 0x07 from the second
  // row on.
  const std::vector<Cell> staircase = {{1, 1, 'A', 0x47}, {2, 1, 'B', 0x47}, {3, 2, 'C', 0x07},
                                       {4, 2, 'D', 0x07}, {5, 3, 'E', 0x07}, {6, 3, 'F', 0x07}};
  struct Case {
    const char* name;
    ansi::Settings settings;
    // A reference to one of the two lists above, which must outlive the table.
    const std::vector<Cell>& cells;
  };
  const Case cases[] = {
      {"the default", {}, asCrLf},
      {"--line-ends=auto", automatic, asCrLf},
      {"--line-ends=dos", dos, staircase},
      {"--sauce-flags=off", off, staircase},
      {"--sauce-flags=off --line-ends=dos", offDos, staircase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    drawWith(rig, "\x1b[0;37;41mAB\nCD\nEF", c.settings);
    for (const Cell& cell : c.cells) {
      SCOPED_TRACE(testing::Message() << "column " << cell.column << " row " << cell.row);
      EXPECT_EQ(rig.character(cell.column, cell.row), cell.glyph);
      EXPECT_EQ(rig.attribute(cell.column, cell.row), cell.attribute);
    }
  }
}

// A SAUCE record, and the comments before it, are no part of the picture,
// also where no Ctrl-Z stands before them; --sauce-flags=off draws up to a
// Ctrl-Z only.
TEST(SauceEnd, TheRecordAndItsCommentsAreNotDrawn) {
  ansi::Settings off;
  off.sauceFlags = false;
  test_support::SauceFields noCtrlZ;
  noCtrlZ.ctrlZ = false;
  test_support::SauceFields comments = noCtrlZ;
  comments.comments = {"Comment one", "Comment two"};
  test_support::SauceFields countWithoutBlock = noCtrlZ;
  // The record claims one comment that is not there. A comment block is 5 bytes and 64 for each
  // comment, so cutting 69 bytes on the count alone would take the four bytes of art too; 'a' must
  // still be drawn.
  countWithoutBlock.commentsField = 1;
  struct Case {
    const char* name;
    test_support::SauceFields fields;
    ansi::Settings settings;
    uint16_t rowsShown;
    // 0 means that nothing was drawn there, as the memory was cleared first.
    uint8_t rowTwo;  // the first character of row 2
  };
  // With the flags off the record is drawn as text from row 2: its 128 bytes fill rows 2 and 3 at
  // 80 columns, starting with the 'S' of its id. Two comments put 5 + 2 * 64 = 133 bytes before
  // it, 261 in all, which reach row 5 and start with the 'C' of the block's id.
  const Case cases[] = {
      {"with its Ctrl-Z", {}, {}, 1, 0},
      {"without a Ctrl-Z", noCtrlZ, {}, 1, 0},
      {"without a Ctrl-Z, with comments", comments, {}, 1, 0},
      {"a comment count without its block", countWithoutBlock, {}, 1, 0},
      {"without a Ctrl-Z, flags off", noCtrlZ, off, 3, 'S'},
      {"comments, flags off", comments, off, 5, 'C'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    const ansi::DrawnArt drawn = drawWith(rig, test_support::withSauce("ab\r\n", c.fields), c.settings);
    EXPECT_EQ(drawn.rowsShown, c.rowsShown);
    EXPECT_EQ(rig.character(1, 1), 'a');
    EXPECT_EQ(rig.character(1, 2), c.rowTwo);
  }
}

TEST(ArtFileHints, OneLinePerCause) {
  ansi::Settings automatic;
  automatic.lineEnds = ansi::LineEnds::Auto;
  ansi::Settings dos;
  dos.lineEnds = ansi::LineEnds::Dos;
  ansi::Settings off;
  off.sauceFlags = false;
  ansi::Settings tall;
  tall.rowLimit = 819;
  ansi::Settings view;  // the view's 255 rows
  ansi::Settings all;
  all.rowLimit = ansi::kAllRows;
  // Longer than any canvas: counted up to 65,535 rows, and said so.
  std::string longest;
  // 70,000 line ends pass 65,535, the largest 16-bit number, so the count has to stop there and
  // say "more than" instead of wrapping round to a small one.
  for (int i = 0; i < 70000; ++i) longest += "\r\n";
  struct Case {
    const char* name;
    std::string file;
    ansi::Settings settings;
    std::vector<std::string> hints;
  };
  // The LF hint appears only when --line-ends=dos was chosen: auto already draws such a file
  // properly, and --sauce-flags=off asks for the plain rules. The row hint depends on the limit in
  // force, so 600 rows give one at 255 and none at 819. It offers --rows=all unless that is
  // already set.
  const Case cases[] = {
      {"plain", "a\r\nb\r\n", {}, {}},
      {"LF only, --line-ends=dos",
       "a\nb\n",
       dos,
       {"ART.ANS: its lines end in LF alone (saved on Unix); --line-ends=auto starts each at column 1"}},
      {"LF only", "a\nb\n", {}, {}},
      {"LF only with auto", "a\nb\n", automatic, {}},
      {"LF only, --sauce-flags=off", "a\nb\n", off, {}},
      {"600 rows", test_support::numberedRows(600), {}, {"ART.ANS: 600 rows, showing 255 (--rows=all shows all)"}},
      {"600 rows, all shown", test_support::numberedRows(600), tall, {}},
      {"900 rows in text memory",
       test_support::numberedRows(900),
       tall,
       {"ART.ANS: 900 rows, showing 819 (--rows=all shows all)"}},
      {"past the count", longest, {}, {"ART.ANS: more than 65535 rows, showing 255 (--rows=all shows 65535)"}},
      {"past the count, all", longest, all, {"ART.ANS: more than 65535 rows, showing 65535 (the most a canvas holds)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    const ansi::DrawnArt drawn = drawWith(rig, c.file, c.settings);
    // Compares the whole list, so an extra hint fails as surely as a missing one.
    EXPECT_EQ(frontend::hintTexts(ansi::artFileHints("ART.ANS", c.settings, drawn)), c.hints);
  }
}

TEST(TallCanvas, RowsBeyondTheProcessorsWindowHoldTheirCellsAndTheCountPutsNothingBack) {
  ansi::Settings tall;
  tall.rowLimit = 819;
  ansi::Settings view;  // the view's 255 rows
  ArtRig rig;
  // The 600 rows leave the cursor on row 601, which is saved. Two up is row 599, three right is
  // column 4, and the X goes there; the restore must then bring back 601, a row too large for one
  // byte.
  const std::string file = test_support::numberedRows(600) + "\x1b[s\x1b[2A\x1b[3CX\x1b[u";
  const ansi::DrawnArt drawn = drawWith(rig, file, tall);
  EXPECT_EQ(drawn.rowsShown, 600);  // the cursor stands on row 601 after no character
  EXPECT_EQ(rig.character(1, 600), 'r');
  EXPECT_EQ(rig.character(5, 600), '6');
  // ESC[A and ESC[C keep rows past 255; the saved row comes back whole.
  EXPECT_EQ(rig.character(4, 599), 'X');
  EXPECT_EQ(rig.canvas.cursorRow, 601);

  // Cut at 255: counted on, but the cells, cursor and attribute are those of the cut.
  ArtRig cut;
  // Row 255 is "last", the final row that fits. What follows would change the blue background, add
  // 300 rows and clear the screen if it were still drawn, so any of it leaking past the cut shows.
  // The count goes on through it all, the clear included, to 255 + 300 = 555.
  const std::string coloured =
      test_support::numberedRows(254) + "\x1b[31mlast\r\n\x1b[44m" + test_support::numberedRows(300) + "\x1b[2J\x07";
  // The reference: the same bytes drawn by the rig directly, without the settings or the count of
  // drawDeclaredArt.
  ArtRig plain;
  plain.render(coloured);
  const ansi::DrawnArt counted = drawWith(cut, coloured, {});
  EXPECT_EQ(counted.rowsInFile, 555u);
  EXPECT_EQ(counted.rowsShown, 255);
  EXPECT_EQ(textMemoryOf(cut), textMemoryOf(plain));
  EXPECT_EQ(cut.canvas.cursorRow, plain.canvas.cursorRow);
  EXPECT_EQ(cut.canvas.attribute().currentAttribute, plain.canvas.attribute().currentAttribute);
}

// The export of `bytes` by `settings`, their row limit as --rows gives it
// when `rowsGiven`.
frontend::ArtImage exportOf(const std::string& bytes, const ansi::Settings& settings, int cellWidth = 0,
                            bool rowsGiven = false) {
  // The folder lives only as long as this call, so the image has to be complete before the return.
  test_support::TempFolder folder;
  folder.write("ART.ANS", bytes);
  frontend::ExportSettings exportSettings;
  exportSettings.drives = {{'C', "/"}};
  exportSettings.currentDirectory = folder.path();
  exportSettings.art = settings;
  exportSettings.cellWidth = cellWidth;
  // Without --rows the image takes the whole file; with it, the row limit in the settings applies.
  exportSettings.wholeFile = !rowsGiven;
  frontend::ArtImage image;
  std::string error;
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. After a
  // failure the image is returned as it was left, and the caller's size checks then fail as well.
  EXPECT_TRUE(frontend::drawArtFile(folder.path() / "ART.ANS", exportSettings, image, error)) << error;
  return image;
}

TEST(DeclaredExport, FollowsTheFlagsTheRowsAndTheCellWidth) {
  ansi::Settings off;
  off.sauceFlags = false;
  ansi::Settings tall;
  tall.rowLimit = 819;
  ansi::Settings view;  // the view's 255 rows
  SauceFields ice;
  ice.tFlags = test_support::kIceColours;
  SauceFields eight;
  eight.tFlags = test_support::kEightDot;
  // Blink on a light grey background: the background is bright white with
  // iCE colours, light grey otherwise (the export shows the blink-on phase).
  const std::string blinking = "\x1b[5;47m ";
  struct Case {
    const char* name;
    std::string file;
    ansi::Settings settings;
    // 0 leaves the width to the file and its flags; 8 or 9 overrides them.
    int cellWidth;
    int width, height;
    int backgroundColour;  // of the top left pixel, -1: not looked at
    bool rowsGiven = false;
  };
  // Widths are 80 columns of 9 or 8 dots, 720 or 640. Heights are rows of 16 lines, with at least
  // the 25 rows of a screen, so a single "x" still gives 400. A row limit only cuts: 819 leaves
  // the 600 rows at 9600 lines, while 255 cuts them to 4080.
  const Case cases[] = {
      {"iCE file", withSauce(blinking, ice), {}, 0, 720, 400, 15},
      {"iCE file, flags off", withSauce(blinking, ice), off, 0, 720, 400, 7},
      {"no record", blinking, {}, 0, 720, 400, 7},
      {"8-dot file", withSauce("x", eight), {}, 0, 640, 400, -1},
      {"8-dot file, flags off", withSauce("x", eight), off, 0, 720, 400, -1},
      {"8-dot file, --font-width=9", withSauce("x", eight), {}, 9, 720, 400, -1},
      {"plain file, --font-width=8", "x", {}, 8, 640, 400, -1},
      // The view's height is no limit of the image; --rows is.
      {"600 rows", test_support::numberedRows(600), {}, 0, 720, 600 * 16, -1},
      {"600 rows, --rows=255", test_support::numberedRows(600), view, 0, 720, 255 * 16, -1, true},
      {"600 rows, --rows=819", test_support::numberedRows(600), tall, 0, 720, 600 * 16, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const frontend::ArtImage image = exportOf(c.file, c.settings, c.cellWidth, c.rowsGiven);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    if (c.backgroundColour >= 0) {
      EXPECT_EQ(image.pixel(0, 0), c.backgroundColour);
    }
  }
}

}  // namespace
