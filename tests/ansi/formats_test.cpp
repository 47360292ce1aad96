// The formats beside ANSI: which format a file is, each decoder's commands
// and runs over small files of our own, what a lying header draws, and the
// corpus of real art packs at the sizes their formats declare.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ansi/art_facts.h"
#include "ansi/art_format.h"
#include "ansi/block_formats.h"
#include "ansi/colour_fit.h"
#include "frontend/host_channel.h"
#include "tests/support/art_rig.h"
#include "tests/support/sauce_fixture.h"

namespace {

using ansi::ArtFormat;
using test_support::ArtRig;
using test_support::SauceFields;
using test_support::withSauce;

// Builds small art files byte by byte, draws them on an emulated PC and compares the cells, the
// facts returned and the hints with values worked out by hand. The byte helpers assemble a file,
// draw() writes it to the rig's folder and draws it, and rowText() reads the cells back from the
// canvas. Table tests make a new rig for each drawn case, so no palette, font or cell carries over
// from one to the next. Format detection and the colour fit are tested directly, without a PC, and
// the corpus test is skipped where its folder is absent.
std::span<const uint8_t> bytesOf(const std::string& s) {
  // The span views the string's bytes without owning them, so the string has to outlive it.
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
// Low byte first, as the XBin and iCE Draw headers here store their sizes: 300 gives 2C 01. The
// braces build the string from single characters, so a zero byte is kept.
std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
// High byte first, as TundraDraw stores positions and colours: 70000 gives 00 01 11 70.
std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16 & 0xFF), static_cast<char>(v >> 8 & 0xFF),
          static_cast<char>(v & 0xFF)};
}
// Makes 11 bytes: the five of the signature, two for each size, then the font size and the flags.
// Flag 01h announces a palette, 02h a font, 04h runs and 08h bright backgrounds in place of
// blinking; the caller appends those parts in that order. Nothing is checked, so a case can
// declare a width of 0 or a font of 40 lines.
std::string xbinHeader(unsigned width, unsigned height, unsigned fontSize, unsigned flags) {
  return std::string("XBIN\x1A") + le16(width) + le16(height) + static_cast<char>(fontSize) + static_cast<char>(flags);
}

struct Drawn {
  ansi::DrawnArt art;
  std::vector<std::string> hints;
};

// Takes the name as well as the bytes because the extension can decide the format and the name
// opens each hint. The hints are made with the settings of the drawing, as their wording depends
// on both.
Drawn draw(ArtRig& rig, const std::string& name, const std::string& bytes, ansi::Settings settings = {}) {
  rig.folder.write(name, bytes);
  // Cells that a file leaves undrawn are expected to read 0000, so the memory is cleared before
  // each drawing, also when a test draws twice on one rig.
  rig.clearVideoMemory();
  Drawn drawn;
  drawn.art = ansi::drawDeclaredArt(rig.pc, rig.reader, name, settings);
  drawn.hints = frontend::hintTexts(ansi::artFileHints(name, settings, drawn.art));
  return drawn;
}

// The cells of the canvas's row `row` (from 1), columns 1 to `columns`, as
// "character/attribute" pairs in hex.
std::string rowText(ArtRig& rig, int row, int columns) {
  std::string text;
  std::vector<uint8_t> cells(static_cast<std::size_t>(columns) * 2);
  // The start of the row comes from the canvas's own pitch, because the art here is not all 80
  // columns wide.
  rig.canvas.copyCells(static_cast<uint32_t>((row - 1) * rig.canvas.rowPitch()), cells);
  // Room for a blank, four hex digits and the closing NUL, six bytes in all.
  char buffer[8];
  for (int c = 0; c < columns; ++c) {
    std::snprintf(buffer, sizeof buffer, "%s%02X%02X", c == 0 ? "" : " ", cells[2 * c], cells[2 * c + 1]);
    text += buffer;
  }
  return text;
}

// Checks the order in which the clues count: a SAUCE type that names a format wins, then a header
// in the bytes, then the extension.
TEST(ArtFormat, ComesFromTheSauceTypeThenTheHeaderThenTheExtension) {
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;
    std::optional<SauceFields> sauce;
    ArtFormat expected;
  };
  const auto sauce = [](uint8_t dataType, uint8_t fileType) {
    SauceFields f;
    f.dataType = dataType;
    f.fileType = fileType;
    return f;
  };
  // SAUCE DataType 0 leaves the choice to the header, and the character types ASCII (1, 0) and
  // ANSi (1, 1) give way to the extensions .ADF and .BIN. For .BBS and .WC the content decides:
  // @0F@ means Wildcat, @X1F PCBoard, and neither leaves ANSI. Literals such as "\x04" "1.4" are
  // in two parts because a hex escape takes in every hex digit that follows it.
  const Case cases[] = {
      {"plain text", "ART.TXT", "hello", std::nullopt, ArtFormat::Ansi},
      {"BinaryText type", "ART.DAT", "ab", sauce(5, 40), ArtFormat::Bin},
      {"XBin type", "ART.DAT", "ab", sauce(6, 0), ArtFormat::XBin},
      {"PCBoard type", "ART.DAT", "ab", sauce(1, 4), ArtFormat::PCBoard},
      {"Avatar type", "ART.DAT", "ab", sauce(1, 5), ArtFormat::Avatar},
      {"TundraDraw type", "ART.DAT", "ab", sauce(1, 8), ArtFormat::TundraDraw},
      {"XBin header", "ART.DAT", xbinHeader(1, 1, 16, 0), std::nullopt, ArtFormat::XBin},
      {"XBin header under SAUCE DataType 0", "ART.DAT", xbinHeader(1, 1, 16, 0), sauce(0, 0), ArtFormat::XBin},
      {"iCE Draw header", "ART.DAT", std::string("\x04" "1.4") + std::string(8, '\0'), std::nullopt,
       ArtFormat::IceDraw},
      {"TundraDraw header", "ART.DAT", "\x18TUNDRA24", std::nullopt, ArtFormat::TundraDraw},
      {"ADF under SAUCE ASCII", "ART.ADF", "x", sauce(1, 0), ArtFormat::ArtWorx},
      {"BIN under SAUCE ANSi", "ART.BIN", "x", sauce(1, 1), ArtFormat::Bin},
      {".xb lower case", "art.xb", "x", std::nullopt, ArtFormat::XBin},
      {".IDF", "ART.IDF", "x", std::nullopt, ArtFormat::IceDraw},
      {".TND", "ART.TND", "x", std::nullopt, ArtFormat::TundraDraw},
      {".PCB", "ART.PCB", "x", std::nullopt, ArtFormat::PCBoard},
      {".AVT", "ART.AVT", "x", std::nullopt, ArtFormat::Avatar},
      {".BBS with @0F@", "ART.BBS", "a@0F@b", std::nullopt, ArtFormat::Wildcat},
      {".WC with @1e@", "ART.WC", "@1e@", std::nullopt, ArtFormat::Wildcat},
      {".BBS with @X1F", "ART.BBS", "@X1Fa", std::nullopt, ArtFormat::PCBoard},
      {".BBS with neither", "ART.BBS", "@Y@", std::nullopt, ArtFormat::Ansi},
      {"a dot in the directory only", "A.XB\\ART", "x", std::nullopt, ArtFormat::Ansi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Held in a variable because the spans made below view its bytes until detectFormat has
    // returned.
    const std::string file = c.sauce ? withSauce(c.bytes, *c.sauce) : c.bytes;
    const ansi::ArtFileFacts facts = ansi::examineArtBytes(bytesOf(file));
    // The art is taken apart from the SAUCE record, which goes to detectFormat separately as
    // facts.sauce.
    const auto art = ansi::artOfFile(bytesOf(file), facts.artBytes);
    EXPECT_EQ(ansi::detectFormat(art, c.file, facts.sauce), c.expected);
  }
  EXPECT_EQ(ansi::formatNamed("tnd"), ArtFormat::TundraDraw);
  EXPECT_EQ(ansi::formatNamed("auto"), std::nullopt);
}

// The same four bytes would be four characters of text as ANSI. Read as BIN they are two pairs of
// character and attribute, and the third cell stays zero, which shows that the setting won over
// the .ANS extension.
TEST(ArtFormat, TheSettingsNameItForEveryFile) {
  ArtRig rig;
  ansi::Settings settings;
  settings.format = ArtFormat::Bin;
  const Drawn drawn = draw(rig, "ART.ANS", "A\x1F" "B\x2E", settings);
  EXPECT_EQ(drawn.art.format, ArtFormat::Bin);
  EXPECT_EQ(rowText(rig, 1, 3), "411F 422E 0000");
}

TEST(XBin, EachFlagAndEachRunType) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> rows;  // the first rows' cells
    // The rows shown, which can differ from the header's height: the file that declares 65,535
    // rows but holds two cells shows 2.
    uint32_t height;
    bool brightBackgrounds;
    bool palette, font;
    std::vector<std::string> hints;
  };
  // 16 colours of three bytes each; a font likewise takes 256 glyphs times its lines.
  const std::string palette(48, '\x3F');
  const std::string font8(256 * 8, '\x55');
  // A run byte holds its type in the top two bits and its count less one in the low six: 42h is
  // type 01 with 3 cells, C5h type 11 with 6, which fill two rows of 3. A font size out of range
  // still has its 40 * 256 bytes skipped, or the cell after it would not be found. A literal run
  // of four pairs with three bytes left draws nothing, not even its first pair. The font cut short
  // has 11 + 3 = 14 bytes of 11 + 4,096.
  const Case cases[] = {
      {"uncompressed, blink", xbinHeader(2, 2, 16, 0) + "A\x01" "B\x02" "C\x03" "D\x04",
       {"4101 4202", "4303 4404"}, 2, false, false, false, {}},
      {"non-blink", xbinHeader(1, 1, 16, 0x08) + "A\x9F", {"419F"}, 1, true, false, false, {}},
      {"palette", xbinHeader(1, 1, 16, 0x01) + palette + "A\x07", {"4107"}, 1, false, true, false, {}},
      {"font of 8 lines", xbinHeader(1, 1, 8, 0x02) + font8 + "A\x07", {"4107"}, 1, false, false, true, {}},
      {"font size 0 is 16", xbinHeader(1, 1, 0, 0x02) + std::string(4096, '\0') + "A\x07", {"4107"}, 1, false,
       false, true, {}},
      {"run 00: literal pairs", xbinHeader(3, 1, 16, 0x04) + "\x02" "A\x01" "B\x02" "C\x03", {"4101 4202 4303"}, 1,
       false, false, false, {}},
      {"run 01: one character, n attributes", xbinHeader(3, 1, 16, 0x04) + "\x42" "A\x01\x02\x03",
       {"4101 4102 4103"}, 1, false, false, false, {}},
      {"run 10: one attribute, n characters", xbinHeader(3, 1, 16, 0x04) + "\x82\x1E" "ABC",
       {"411E 421E 431E"}, 1, false, false, false, {}},
      {"run 11: one pair repeated", xbinHeader(3, 2, 16, 0x04) + "\xC5" "Z\x4F", {"5A4F 5A4F 5A4F", "5A4F 5A4F 5A4F"},
       2, false, false, false, {}},
      {"runs across rows, bytes after the image ignored", xbinHeader(2, 2, 16, 0x04) + "\xC2" "X\x01" + std::string("\x00" "Y\x02" "junk", 7),
       {"5801 5801", "5801 5902"}, 2, false,
       false, false, {}},
      {"width 0", xbinHeader(0, 1, 16, 0) + "A\x07", {"4107 0000"}, 1, false, false, false,
       {"ART.XB (xbin): its header gives a width of 0; drawn 80 columns wide",
        "ART.XB (xbin): its cells end after 1 of the 80 it declares"}},
      {"height 65535", xbinHeader(1, 65535, 16, 0) + "A\x07" "B\x07", {"4107", "4207"}, 2, false, false, false,
       {"ART.XB (xbin): its cells end after 2 of the 65535 it declares"}},
      {"font size 40", xbinHeader(1, 1, 40, 0x02) + std::string(40 * 256, '\0') + "A\x07", {"4107"}, 1, false, false,
       false, {"ART.XB (xbin): its font size of 40 is out of 1 to 32; its font is not loaded"}},
      {"a run past the end", xbinHeader(4, 1, 16, 0x04) + "\x03" "A\x01" "B", {"0000"}, 0, false, false, false,
       {"ART.XB (xbin): a run of cells goes past the end of the data, after cell 0"}},
      {"a font past the end", xbinHeader(1, 1, 16, 0x02) + "abc", {"0000"}, 0, false, false, false,
       {"ART.XB (xbin): the file ends inside its header (14 bytes of 4107)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    const Drawn drawn = draw(rig, "ART.XB", c.file);
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      // The number of columns comes from the expected text: a cell is four digits and a blank, the
      // last without the blank, so 14 characters give (14 + 1) / 5 = 3.
      EXPECT_EQ(rowText(rig, static_cast<int>(r + 1), static_cast<int>((c.rows[r].size() + 1) / 5)), c.rows[r]);
    }
    EXPECT_EQ(drawn.art.rowsShown, c.height);
    EXPECT_EQ(drawn.art.display.iceColours, c.brightBackgrounds);
    // Expected of each XBin, with or without a font of its own.
    EXPECT_TRUE(drawn.art.display.eightDotCharacters);
    EXPECT_EQ(drawn.art.look.palette.has_value(), c.palette);
    EXPECT_EQ(drawn.art.look.font.has_value(), c.font);
    EXPECT_EQ(drawn.hints, c.hints);
  }
}

// Text colours reach the DAC through the attribute controller, so colour 6 is shown by DAC entry
// 20 and colour 15 by entry 63. The palette has to be written to those entries and not to 0 to 15.
TEST(XBin, APaletteGoesIntoTheDacEntriesTheTextColoursShowAndComesBack) {
  ArtRig rig;
  std::string palette;
  // The three components of a colour differ, and so do the colours, so a swapped component or a
  // wrong entry shows up in the values read back.
  for (int i = 0; i < 16; ++i) palette += std::string{static_cast<char>(i), static_cast<char>(i + 1), static_cast<char>(63 - i)};
  const Drawn drawn = draw(rig, "ART.XB", xbinHeader(1, 1, 16, 0x01) + palette + "A\x07");
  const auto dac = [&](uint8_t index) {
    rig.pc.outb(platform::kDacReadIndexPort, index);
    // After the index is written, three reads of the data port give red, green and blue in turn.
    // The braces matter: they fix the order of the three calls from left to right.
    return std::array<uint8_t, 3>{rig.pc.inb(platform::kDacDataPort), rig.pc.inb(platform::kDacDataPort),
                                  rig.pc.inb(platform::kDacDataPort)};
  };
  EXPECT_EQ(dac(20), (std::array<uint8_t, 3>{6, 7, 57}));  // colour 6
  EXPECT_EQ(dac(63), (std::array<uint8_t, 3>{15, 16, 48}));
  // Restoring takes the facts of the drawing, so it has to follow the draw that returned them.
  ansi::restoreDrawnDisplay(rig.pc, drawn.art);
  EXPECT_EQ(dac(20), (std::array<uint8_t, 3>{0x2A, 0x15, 0x00}));  // brown again
}

TEST(Bin, WidthFromFileTypeThenSettingsElse160HeightFromLength) {
  struct Case {
    const char* name;
    std::string file;
    std::optional<uint16_t> width;
    uint16_t columns;
    uint32_t rows;
  };
  // 960 bytes are 480 cells: 3 rows of 160 columns, 6 of 80 or 4 of 120.
  const std::string cells(2 * 160 * 3, 'x');
  SauceFields binaryText;
  binaryText.dataType = 5;
  // For BinaryText the FileType holds half the width, so 40 stands for 80 columns.
  binaryText.fileType = 40;  // 80 columns
  binaryText.tInfo1 = 132;   // not used
  // A last byte without its attribute adds no cell and no row, while a row that is filled in part
  // counts: two cells make 1 row of 160 columns.
  const Case cases[] = {
      {"no SAUCE: 160 columns", cells, std::nullopt, 160, 3},
      {"FileType 40: 80 columns", withSauce(cells, binaryText), std::nullopt, 80, 6},
      {"--width over FileType", withSauce(cells, binaryText), 120, 120, 4},
      {"an odd byte at the end", cells + "z", std::nullopt, 160, 3},
      {"1Ah is an attribute", std::string("A\x1A" "B\x1A"), std::nullopt, 160, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    ansi::Settings settings;
    settings.width = c.width;
    const Drawn drawn = draw(rig, "ART.BIN", c.file, settings);
    EXPECT_EQ(drawn.art.columns, c.columns);
    EXPECT_EQ(drawn.art.rowsShown, c.rows);
  }
  ArtRig rig;
  draw(rig, "ART.BIN", std::string("A\x1A" "B\x1A"));
  // 1Ah does not end a BIN file, as it does a PCBoard one: both cells are there with 1Ah as their
  // attribute.
  EXPECT_EQ(rowText(rig, 1, 2), "411A 421A");
}

TEST(ArtWorx, PaletteAsItStandsFontAndEightyColumns) {
  ArtRig rig;
  std::string dac;
  // Entry i is the grey of level i, so a colour read back tells which entry it came from.
  for (int i = 0; i < 64; ++i) dac += std::string{static_cast<char>(i), static_cast<char>(i), static_cast<char>(i)};
  std::string cells;
  // One cell more than a row of 80, to put a single cell in row 2. Its attribute 8Fh has the top
  // bit set, which means a bright background here and not blinking.
  for (int i = 0; i < 81; ++i) cells += std::string{'A', '\x8F'};
  const Drawn drawn = draw(rig, "ART.ADF", std::string("\x01") + dac + std::string(4096, '\0') + cells);
  EXPECT_EQ(drawn.art.rowsShown, 2);
  EXPECT_EQ(drawn.art.columns, 80);
  EXPECT_TRUE(drawn.art.display.iceColours);
  ASSERT_TRUE(drawn.art.look.dac.has_value());
  // All 64 DAC entries are kept in their places, so entry 20 is still the file's entry 20 and not
  // a text colour moved there.
  EXPECT_EQ((*drawn.art.look.dac)[20], (ansi::Rgb6{20, 20, 20}));
  EXPECT_EQ(rowText(rig, 2, 2), "418F 0000");
  // Four bytes end inside the header; that gives one hint, and the drawing still returns.
  EXPECT_TRUE(draw(rig, "SHORT.ADF", "\x01" "abc").hints.size() == 1);
}

TEST(IceDraw, RunsTheTailAndAStreamThatEndsEarly) {
  struct Case {
    const char* name;
    std::string stream;
    std::vector<std::string> rows;
    uint32_t height;
    std::vector<std::string> hints;
  };
  // The corners are given as x1, y1, x2, y2, both ends included, so x from 0 to 2 makes 3 columns.
  // The header is 12 bytes long.
  const std::string header = std::string("\x04" "1.4") + le16(0) + le16(0) + le16(2) + le16(0);  // 3 columns
  // Font and palette stand at the end of the file, so the cells run from byte 12 up to 4,144 bytes
  // before the end.
  const std::string tail = std::string(4096, '\0') + std::string(48, '\x3F');
  // The pair 01 00 opens a run: a count of two bytes, low byte first, then the pair to repeat. A
  // count of 4 fills row 1 and one cell of row 2. 30 bytes are 15 cells, so 5 rows, although y2 is
  // 0. In the run cut short the command starts at byte 12 + 2 = 14, and the decoder must stop
  // there and not take its missing bytes from the font.
  const Case cases[] = {
      {"literal pairs", "A\x01" "B\x02", {"4101 4202 0000"}, 1, {}},
      {"a run of 4 across a row end", std::string("\x01\x00", 2) + le16(4) + "R\x1F", {"521F 521F 521F", "521F 0000 0000"}, 2, {}},
      {"the height from the cells, not y2", std::string(2 * 3 * 5, 'x'), {"7878 7878 7878"}, 5, {}},
      {"a run cut short", std::string("A\x01\x01\x00", 4) + "\x05", {"4101 0000 0000"}, 1,
       {"ART.IDF (idf): the data ends inside the command at byte 14"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    const Drawn drawn = draw(rig, "ART.IDF", header + c.stream + tail);
    for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(rowText(rig, static_cast<int>(r + 1), 3), c.rows[r]);
    EXPECT_EQ(drawn.art.rowsShown, c.height);
    EXPECT_EQ(drawn.hints, c.hints);
    EXPECT_TRUE(drawn.art.look.palette.has_value());
  }
}

TEST(TundraDraw, PositionsColoursAndHeight) {
  const std::string header = "\x18TUNDRA24";
  // Positions count from 0, the canvas from 1: position(2, 1) puts the next character in row 3,
  // column 2.
  const auto position = [](uint32_t row, uint32_t column) { return std::string("\x01") + be32(row) + be32(column); };
  struct Case {
    const char* name;
    std::string commands;
    int row, column;   // a cell drawn (from 1)
    uint8_t character;
    ansi::Rgb6 foreground, background;
    uint32_t height;
    std::vector<std::string> hints;
  };
  // Six bits a component, as the DAC holds them, so FFh in the file becomes 63.
  const ansi::Rgb6 grey{42, 42, 42}, black{}, red{63, 0, 0}, blue{0, 0, 63}, green{0, 63, 0};
  // Commands 02h, 04h and 06h carry a character, then a foreground, a background or both, each in
  // four bytes of which the first is ignored. The colours stay in force, so the B after a red A is
  // red too. Byte 1Ah is drawn as a character and does not end the file. In the last case the
  // header takes 9 bytes and A one, so the broken command starts at byte 10.
  const Case cases[] = {
      {"default colours", "AB", 1, 2, 'B', grey, black, 1, {}},
      {"foreground", std::string("\x02" "A") + be32(0xFF0000) + "B", 1, 2, 'B', red, black, 1, {}},
      {"background", std::string("\x04" "A") + be32(0x0000FF), 1, 1, 'A', grey, blue, 1, {}},
      {"both, the high byte ignored, 1Ah a glyph", std::string("\x06" "A") + be32(0xFFFF0000) + be32(0x00FF00) + "\x1A",
       1, 2, 0x1A, red, green, 1, {}},
      {"a position, the height its row + 1", position(2, 1) + "Z", 3, 2, 'Z', grey, black, 3, {}},
      {"a position past 65,535 rows", "A" + position(70000, 0) + "B", 1, 1, 'A', grey, black, 1,
       {"ART.TND (tnd): a position names row 70001, past the tallest canvas; drawn up to it"}},
      {"a command cut short", std::string("A\x02" "B\x00", 4), 1, 1, 'A', grey, black, 1,
       {"ART.TND (tnd): the data ends inside the command at byte 10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    const Drawn drawn = draw(rig, "ART.TND", header + c.commands);
    ASSERT_TRUE(drawn.art.look.palette.has_value());
    const ansi::TextPalette& palette = *drawn.art.look.palette;
    EXPECT_EQ(rig.character(c.column, c.row), c.character);
    // The palette is made for each file, so the test looks a cell's colour up through its
    // attribute and expects no fixed index. The background has all four high bits because blinking
    // is off.
    EXPECT_EQ(palette[rig.attribute(c.column, c.row) & 0x0F], c.foreground);
    EXPECT_EQ(palette[rig.attribute(c.column, c.row) >> 4], c.background);
    EXPECT_EQ(drawn.art.rowsShown, c.height);
    EXPECT_EQ(drawn.hints, c.hints);
    EXPECT_TRUE(drawn.art.display.iceColours);
    EXPECT_TRUE(drawn.art.display.eightDotCharacters);
  }
  // Cells never drawn stay zero cells.
  ArtRig rig;
  // Column 3 from 0 is the fourth cell, so the cell checked below lies before it and must keep its
  // zero attribute too.
  draw(rig, "ART.TND", header + position(0, 3) + "Q");
  EXPECT_EQ(rig.attribute(1, 1), 0);
  EXPECT_EQ(rig.character(1, 1), 0);
}

TEST(StreamFormats, EachCommand) {
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    std::vector<std::string> rows;  // 4 cells a row
  };
  // In PCBoard, colour 00 saves the current colour and FF restores it, so b is back in 1E.
  // Avatar's ^V^B adds the blink bit, 1E to 9E, and ^L clears in colour 03, not 07. Goto takes the
  // row before the column. The sizes of ^V^L and ^V^M are one less than the area: 01 01 clears two
  // rows of two columns, 00 01 fills one row of two. Strings with a zero byte pass their length,
  // or they would end at it.
  const Case cases[] = {
      {"PCBoard colour, background first", "A.PCB", "@X1Eab", {"611E 621E 0000 0000"}},
      {"PCBoard save and restore", "A.PCB", "@X1E@X00@X4Fa@XFFb", {"614F 621E 0000 0000"}},
      {"PCBoard line end keeps the colour", "A.PCB", "@X2Fa\r\nb", {"612F 0000 0000 0000", "622F 0000 0000 0000"}},
      {"PCBoard @POS:3@", "A.PCB", "a@POS:3@b", {"6107 0000 6207 0000"}},
      {"PCBoard @CLS@, @PAUSE@ and @MORE@ dropped", "A.PCB", "x@CLS@@PAUSE@a@MORE@b", {"6107 6207 2007 2007"}},
      {"PCBoard other macros are text", "A.PCB", "@ME@", {"4007 4D07 4507 4007"}},
      {"PCBoard ANSI mixed in", "A.PCB", "\x1b[1;31ma\x1b[2Cb", {"610C 0000 0000 620C"}},
      {"PCBoard ends at 1Ah", "A.PCB", "a\x1A" "b", {"6107 0000 0000 0000"}},
      {"Wildcat colour", "A.BBS", "@1F@a@0e@b", {"611F 620E 0000 0000"}},
      {"Wildcat @CLS@", "A.BBS", "@1F@x@CLS@a", {"611F 201F 201F 201F"}},
      {"Avatar ^V^A and ^V^B", "A.AVT", "\x16\x01\x1E" "a\x16\x02" "b", {"611E 629E 0000 0000"}},
      {"Avatar ^Y repeat, 1Ah a count", "A.AVT", std::string("\x19" "z\x03", 3), {"7A07 7A07 7A07 0000"}},
      {"Avatar ^L", "A.AVT", "x\x0C" "a", {"6103 2003 2003 2003"}},
      {"Avatar cursor moves", "A.AVT", "ab\x16\x05\x16\x05" "c\x16\x06" "d\x16\x04" "e\x16\x03" "f",
       {"6307 6207 6407 0000", "0000 0000 0000 6507"}},
      {"Avatar ^V^G", "A.AVT", "abc\x16\x08\x01\x02\x16\x07", {"6107 2007 2007 2007"}},
      {"Avatar ^V^H goto", "A.AVT", "\x16\x08\x02\x03" "a", {"0000 0000 0000 0000", "0000 0000 6107 0000"}},
      {"Avatar ^V^I insert", "A.AVT", "abc\x16\x08\x01\x01\x16\x09" "xy", {"7807 7907 6107 6207"}},
      {"Avatar ^V^N delete", "A.AVT", "abcd\x16\x08\x01\x02\x16\x0E", {"6107 6307 6407 0000"}},
      {"Avatar ^V^L clear area", "A.AVT", "abcd\r\nefgh\x16\x08\x01\x02\x16\x0C\x1F\x01\x01",
       {"6107 201F 201F 6407", "6507 201F 201F 6807"}},
      {"Avatar ^V^M fill area", "A.AVT", std::string("\x16\x08\x01\x02\x16\x0D\x2E" "#" "\x00\x01", 10),
       {"0000 232E 232E 0000"}},
      {"Avatar ^V^J scroll up", "A.AVT", "ab\r\ncd\x16\x0A\x01\x01\x01\x02\x02",
       {"6307 6407 0000 0000", "2007 2007 0000 0000"}},
      {"Avatar ^V^K scroll down", "A.AVT", "ab\r\ncd\x16\x0B\x01\x01\x01\x02\x02",
       {"2007 2007 0000 0000", "6107 6207 0000 0000"}},
      {"Avatar ^V^Y pattern", "A.AVT", "\x16\x19\x02" "ab\x02", {"6107 6207 6107 6207"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtRig rig;
    const Drawn drawn = draw(rig, c.file, c.bytes);
    for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(rowText(rig, static_cast<int>(r + 1), 4), c.rows[r]);
    // The text after << is evaluated when the check fails, and then there is a first hint for
    // front() to return.
    EXPECT_TRUE(drawn.hints.empty()) << drawn.hints.front();
  }
}

TEST(TrueColour, OffCountsTheCodesForOneHintDacShowsThemExactly) {
  // Four codes count as 24-bit: the two ending in t, where 1 sets the foreground and 0 the
  // background, the 38;2 and the 48;5. The last one, 0;31, is an ordinary red and adds nothing to
  // the count.
  const std::string file =
      "\x1b[1;255;0;0ta\x1b[0;0;0;255tb\x1b[38;2;0;255;0mc\x1b[48;5;15md\x1b[0;31me";
  ArtRig off;
  const Drawn plain = draw(off, "ART.ANS", file);
  EXPECT_EQ(plain.hints, std::vector<std::string>{"ART.ANS: 4 24-bit colour codes; --rgb=dac shows them"});
  EXPECT_EQ(off.attribute(1, 1), 0x07);  // the t sequences end without effect

  ArtRig rig;
  ansi::Settings settings;
  settings.rgb = ansi::RgbColours::Dac;
  const Drawn drawn = draw(rig, "ART.ANS", file, settings);
  EXPECT_TRUE(drawn.hints.empty());
  // Each attribute is now an index into a palette made from the colours of the file, so the checks
  // below compare colours and not indexes.
  ASSERT_TRUE(drawn.art.look.palette.has_value());
  const ansi::TextPalette& palette = *drawn.art.look.palette;
  const auto colourOf = [&](uint8_t index) { return palette[index]; };
  EXPECT_EQ(colourOf(rig.attribute(1, 1) & 0x0F), (ansi::Rgb6{63, 0, 0}));
  EXPECT_EQ(colourOf(rig.attribute(2, 1) >> 4), (ansi::Rgb6{0, 0, 63}));
  EXPECT_EQ(colourOf(rig.attribute(3, 1) & 0x0F), (ansi::Rgb6{0, 63, 0}));
  EXPECT_EQ(colourOf(rig.attribute(4, 1) >> 4), (ansi::Rgb6{63, 63, 63}));
  EXPECT_EQ(colourOf(rig.attribute(5, 1) & 0x0F), (ansi::Rgb6{42, 0, 0}));  // classic red
  // Sixteen background colours need the blink bit, so blinking has to be off.
  EXPECT_TRUE(drawn.art.display.iceColours);
}

TEST(ColourFit, MoreThanSixteenColoursGetSixteenEntriesAndEachItsNearest) {
  ansi::ColourFit fit;
  // 40 different colours, since the first component differs in each, counted with weights from 1
  // to 40. All the counting comes before choose(), and index() is asked after it.
  for (uint8_t i = 0; i < 40; ++i) fit.count({i, static_cast<uint8_t>(63 - i), static_cast<uint8_t>(i / 2)}, 1 + i);
  fit.choose();
  EXPECT_FALSE(fit.exact());
  EXPECT_EQ(fit.distinct(), 40u);
  for (uint8_t i = 0; i < 40; ++i) EXPECT_LT(fit.index({i, static_cast<uint8_t>(63 - i), static_cast<uint8_t>(i / 2)}), 16);
}

// The corpus of real art packs, when it is there: each file of a format
// that the viewer decodes at the size its format gives.
TEST(FormatsCorpus, DecodesAtTheSizesTheFormatsGive) {
  // Relative to the folder the tests run in. Once SOURCES.tsv is there, a listed file that is
  // missing fails the test and no longer skips it.
  const std::filesystem::path corpus = "../shared/corpus/formats";
  if (!std::filesystem::exists(corpus / "SOURCES.tsv")) GTEST_SKIP() << "no formats corpus at " << corpus;
  struct Case {
    const char* file;
    ArtFormat format;
    uint16_t columns;  // 0: ANSI-like, the canvas's
    uint32_t rows;
  };
  // The formats that give their own size have it checked exactly. The PCBoard, Avatar and Wildcat
  // files have no size to compare: their rows of 0 skip that check, and their columns are expected
  // to be reported as 0.
  const Case cases[] = {
      {"CT-XBIN.XB", ArtFormat::XBin, 80, 20},         {"US-XBIN.XB", ArtFormat::XBin, 80, 21},
      {"42_WOLVR.XB", ArtFormat::XBin, 80, 108},       {"ndh - Ada.xb", ArtFormat::XBin, 80, 94},
      {"2m-detox.xb", ArtFormat::XBin, 240, 592},      {"k1-strax.xb", ArtFormat::XBin, 160, 19},
      {"2m-imsoyours.xb", ArtFormat::XBin, 91, 39},    {"r5-VOL3.XB", ArtFormat::XBin, 122, 505},
      {"AK-TORCH.XB", ArtFormat::XBin, 80, 320},       {"AVG-LARA.xb", ArtFormat::XBin, 80, 214},
      {"welcome.xb", ArtFormat::XBin, 26, 13},         {"dZ-taos1.xb", ArtFormat::XBin, 80, 5452},
      {"HU-ERMAG.BIN", ArtFormat::Bin, 202, 50},       {"dy-reviv.bin", ArtFormat::Bin, 160, 261},
      {"ndh - Gorilla.bin", ArtFormat::Bin, 160, 89},  {"r5-B7+WC.bin", ArtFormat::Bin, 160, 106},
      {"fil-peek.bin", ArtFormat::Bin, 160, 128},      {"US-NCPL1.ADF", ArtFormat::ArtWorx, 80, 91},
      {"MD-XMAS.IDF", ArtFormat::IceDraw, 80, 200},    {"zv_steve.tnd", ArtFormat::TundraDraw, 80, 94},
      {"may-enz0.tnd", ArtFormat::TundraDraw, 80, 142}, {"_Pumpkin_by_TCF.tnd", ArtFormat::TundraDraw, 80, 82},
      {"SCREEN4.PCB", ArtFormat::PCBoard, 0, 0},       {"Members01.pcb", ArtFormat::PCBoard, 0, 0},
      {"TITLE.PCB", ArtFormat::PCBoard, 0, 0},         {"MONSTER.PCB", ArtFormat::PCBoard, 0, 0},
      {"GRMAIN.AVT", ArtFormat::Avatar, 0, 0},         {"parrot2.avt", ArtFormat::Avatar, 0, 0},
      {"Members01.avt", ArtFormat::Avatar, 0, 0},      {"INTRO.AVT", ArtFormat::Avatar, 0, 0},
      {"TCC.BBS", ArtFormat::Wildcat, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(corpus / c.file, std::ios::binary);
    ASSERT_TRUE(in) << "missing";
    // The extra parentheses round the first iterator keep the line from being read as the
    // declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ArtRig rig;
    ansi::Settings settings;
    // Without this the row limit would cut the tall files, such as the one of 5,452 rows.
    settings.rowLimit = ansi::kAllRows;
    // The corpus names can be long and hold blanks, so the copy is called ART; the extension stays
    // because it may decide the format.
    const Drawn drawn = draw(rig, "ART" + std::filesystem::path(c.file).extension().string(), bytes, settings);
    EXPECT_EQ(drawn.art.format, c.format);
    EXPECT_EQ(drawn.art.columns, c.columns);
    if (c.rows != 0) {
      EXPECT_EQ(drawn.art.rowsInFile, c.rows);
    }
    EXPECT_GT(drawn.art.rowsShown, 0);
    // A decoder's hints carry the format's name in brackets, as in "ART.XB (xbin): ...", so
    // finding it means that the decoder met something wrong in the file. Other hints are allowed.
    for (const std::string& hint : drawn.hints) EXPECT_EQ(hint.find("(" + std::string(ansi::formatName(c.format)) + ")"), std::string::npos) << hint;
  }
}

}  // namespace
