// The fonts made at build time: spot checks of known glyphs in the ROM
// tables, the 9-dot alternates, the Amiga's Latin-1 layout and the code-page
// font files beside the programs. The tools check every glyph is clean when
// they make them; these catch a glyph in the wrong place or a wrong face.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "platform/emulated/fonts/amiga_font.h"
#include "platform/emulated/fonts/rom_fonts.h"

namespace platform::emulated {
namespace {

// A glyph as text, one line a row: '#' ink, '.' none.
std::string picture(std::span<const uint8_t> font, int rows, int code) {
  std::string text;
  for (int y = 0; y < rows; ++y) {
    const uint8_t bits = font[static_cast<std::size_t>(code * rows + y)];
    for (int x = 0; x < 8; ++x) text += (bits & (0x80 >> x)) ? '#' : '.';
    text += '\n';
  }
  return text;
}

std::string lines(std::initializer_list<const char*> rows) {
  std::string text;
  for (const char* row : rows) text += std::string(row) + "\n";
  return text;
}

std::vector<uint8_t> readFontFile(const std::string& name) {
  std::ifstream in(std::string(TMA_FONT_FILES_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kLetterA16 = lines({"........", "........", "...#....", "..###...", ".##.##..", "##...##.",
                                      "##...##.", "#######.", "##...##.", "##...##.", "##...##.", "##...##.",
                                      "........", "........", "........", "........"});

TEST(RomFonts, KnownGlyphs) {
  struct Case {
    const char* name;
    std::span<const uint8_t> font;
    int rows;
    int code;
    std::string expected;
  };
  std::string blank16;
  for (int y = 0; y < 16; ++y) blank16 += "........\n";
  std::string block16;
  for (int y = 0; y < 16; ++y) block16 += "########\n";
  std::string line16;
  for (int y = 0; y < 16; ++y) line16 += y == 7 ? "########\n" : "........\n";
  std::string block14;
  for (int y = 0; y < 14; ++y) block14 += "########\n";
  std::string block8;
  for (int y = 0; y < 8; ++y) block8 += "########\n";
  const Case cases[] = {
      {"8x16 A", kRomFont8x16, 16, 'A', kLetterA16},
      {"8x16 DBh full block", kRomFont8x16, 16, 0xDB, block16},
      {"8x16 C4h line", kRomFont8x16, 16, 0xC4, line16},
      {"8x16 space", kRomFont8x16, 16, ' ', blank16},
      {"8x14 DBh full block", kRomFont8x14, 14, 0xDB, block14},
      {"8x8 DBh full block", kRomFont8x8, 8, 0xDB, block8},
      {"8x8 A", kRomFont8x8, 8, 'A',
       lines({"..##....", ".####...", "##..##..", "##..##..", "######..", "##..##..", "##..##..", "........"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(picture(c.font, c.rows, c.code), c.expected);
  }
}

TEST(RomFonts, NineDotAlternatesAreTheCodesTheVgaBiosReplaces) {
  std::vector<int> codes;
  for (const NineDotAlternate& alternate : romNineDotAlternates()) codes.push_back(alternate.code);
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  // The letters and digit IBM drew anew for 9-dot cells are among them; the
  // plain letters and the box drawing, which the ninth column serves, not.
  for (int code : std::initializer_list<int>{0x30, 'M', 'T', 'V', 'W', 'X', 'Y', 'Z', 'm', 'v', 'w', 'x'}) {
    SCOPED_TRACE(code);
    EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end());
  }
  for (int code : std::initializer_list<int>{'A', 'O', 'a', 0xC4, 0xDB}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(std::find(codes.begin(), codes.end(), code), codes.end());
  }
  // Each differs from its 8-dot form, as 'M' does.
  for (const NineDotAlternate& alternate : romNineDotAlternates()) {
    SCOPED_TRACE(alternate.code);
    EXPECT_FALSE(std::equal(alternate.rows.begin(), alternate.rows.end(),
                            kRomFont8x16.begin() + alternate.code * 16));
  }
}

TEST(RomFonts, TheTallFontIsTheVgaFontPadded) {
  for (int code : std::initializer_list<int>{'A', 0xDB, 0xC4, 0xB3}) {
    SCOPED_TRACE(code);
    for (int y = 0; y < 16; ++y)
      EXPECT_EQ(kRomFont8x19[static_cast<std::size_t>(code * 19 + y + 1)],
                kRomFont8x16[static_cast<std::size_t>(code * 16 + y)]);
  }
  EXPECT_EQ(kRomFont8x19['A' * 19], 0);
  // The vertical line of B3h runs through the padding, so it joins the rows
  // above and below.
  EXPECT_EQ(kRomFont8x19[0xB3 * 19], kRomFont8x16[0xB3 * 16]);
  EXPECT_EQ(kRomFont8x19[0xB3 * 19 + 18], kRomFont8x16[0xB3 * 16 + 15]);
  EXPECT_NE(kRomFont8x19[0xB3 * 19 + 18], 0);
}

TEST(AmigaFont, LatinOneLayout) {
  struct Case {
    const char* name;
    int code;
    std::string expected;
  };
  const std::string blank = lines({"........", "........", "........", "........", "........", "........",
                                   "........", "........"});
  const Case cases[] = {
      {"F8h o-slash", 0xF8,
       lines({"........", ".......#", "..#####.", ".##..###", ".##.#.##", ".###..##", "..#####.", ".#......"})},
      {"A", 'A',
       lines({"...##...", "..####..", "..####..", ".##..##.", ".######.", "##....##", "##....##", "........"})},
      {"9Bh, a C1 control code, blank", 0x9B, blank},
      {"7Fh blank", 0x7F, blank},
      {"01h blank", 0x01, blank},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(picture(kAmigaTopaz8x8, 8, c.code), c.expected);
  }
}

TEST(AmigaFont, TallFormDoublesEachLine) {
  for (int code = 0; code < 256; ++code)
    for (int y = 0; y < 16; ++y)
      ASSERT_EQ(kAmigaTopaz8x16[static_cast<std::size_t>(code * 16 + y)],
                kAmigaTopaz8x8[static_cast<std::size_t>(code * 8 + y / 2)])
          << "code " << code << " line " << y;
}

TEST(FontFiles, CodePageGlyphs) {
  const std::string oSlash16 = lines({"........", "........", "........", "........", "........", ".#####..",
                                      "##..###.", "##.####.", "####.##.", "###..##.", "##...##.", ".#####..",
                                      "........", "........", "........", "........"});
  const auto cp850 = readFontFile("CP850-16.FNT");
  ASSERT_EQ(cp850.size(), 256u * 16);
  EXPECT_EQ(picture(cp850, 16, 0x9B), oSlash16);
  // What code page 850 shares with 437 is the ROM's glyph: ASCII, the
  // control-code pictures, the box drawing.
  for (int code : std::initializer_list<int>{'A', 0x01, 0x18, 0xB0, 0xC4, 0xDB}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(picture(cp850, 16, code), picture(kRomFont8x16, 16, code));
  }
  // Code page 437's 9Bh (the cent sign) is not 850's.
  EXPECT_NE(picture(kRomFont8x16, 16, 0x9B), oSlash16);

  // Each height of a code page from the face of that height.
  struct Case {
    const char* file;
    std::span<const uint8_t> rom;
    int rows;
  };
  const Case heights[] = {{"CP866-14.FNT", kRomFont8x14, 14}, {"CP866-08.FNT", kRomFont8x8, 8},
                          {"CP866-16.FNT", kRomFont8x16, 16}, {"CP866-19.FNT", kRomFont8x19, 19}};
  for (const Case& c : heights) {
    SCOPED_TRACE(c.file);
    const auto font = readFontFile(c.file);
    ASSERT_EQ(font.size(), 256u * static_cast<std::size_t>(c.rows));
    EXPECT_EQ(picture(font, c.rows, 'A'), picture(c.rom, c.rows, 'A'));
    // 866's 80h is the Cyrillic capital A, drawn as the Latin one.
    EXPECT_EQ(picture(font, c.rows, 0x80), picture(c.rom, c.rows, 'A'));
    // 866's 9Fh (Ya) is no glyph of 437.
    EXPECT_NE(picture(font, c.rows, 0x9F), picture(c.rom, c.rows, 0x9F));
  }
}

TEST(FontFiles, AmigaFilesAreTheTables) {
  const auto font8 = readFontFile("TOPAZ-08.FNT");
  const auto font16 = readFontFile("TOPAZ-16.FNT");
  EXPECT_TRUE(std::equal(font8.begin(), font8.end(), kAmigaTopaz8x8.begin(), kAmigaTopaz8x8.end()));
  EXPECT_TRUE(std::equal(font16.begin(), font16.end(), kAmigaTopaz8x16.begin(), kAmigaTopaz8x16.end()));
}

}  // namespace
}  // namespace platform::emulated
