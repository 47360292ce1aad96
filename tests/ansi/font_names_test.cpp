// The table of SAUCE font names: what each name maps to, how names match,
// and that every font file the table names is one the build writes.
#include "ansi/font_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace ansi {
namespace {

// Looks SAUCE font names up with findFont and compares the entry returned with the glyph source,
// cell height, scan lines and rows expected. One test goes through fixed names field by field, one
// varies how a name is spelled, and one walks knownFonts() and sends each name back through
// findFont. They share no state, but the last reads the font files in TMA_FONT_FILES_DIR, so those
// have to be built before it runs.
TEST(FontNames, MapsNamesToGlyphsAndScreens) {
  struct Case {
    const char* name;
    FontGlyphs glyphs;
    const char* file;
    int cellHeight;
    int scanLines;
    int rows;
    const char* drawnIn;  // empty when the font is its own
  };
  // The rows are the scan lines divided by the cell height, rounded down: 400 / 16 is 25, 480 / 19
  // is 25 and 350 / 8 is 43. A name with a drawnIn has the glyphs and screen of the face it is
  // drawn in, as IBM VGA50 KAM has those of IBM VGA50.
  const Case cases[] = {
      {"IBM VGA", FontGlyphs::Rom8x16, "", 16, 400, 25, ""},
      {"IBM VGA50", FontGlyphs::Rom8x8, "", 8, 400, 50, ""},
      {"IBM VGA25G", FontGlyphs::FontFile, "CP437-19.FNT", 19, 480, 25, ""},
      {"IBM EGA", FontGlyphs::Rom8x14, "", 14, 350, 25, ""},
      {"IBM EGA43", FontGlyphs::Rom8x8, "", 8, 350, 43, ""},
      {"IBM VGA 437", FontGlyphs::Rom8x16, "", 16, 400, 25, ""},
      {"IBM EGA43 437", FontGlyphs::Rom8x8, "", 8, 350, 43, ""},
      {"IBM VGA 850", FontGlyphs::FontFile, "CP850-16.FNT", 16, 400, 25, ""},
      {"IBM EGA 850", FontGlyphs::FontFile, "CP850-14.FNT", 14, 350, 25, ""},
      {"IBM VGA50 850", FontGlyphs::FontFile, "CP850-08.FNT", 8, 400, 50, ""},
      {"IBM EGA43 866", FontGlyphs::FontFile, "CP866-08.FNT", 8, 350, 43, ""},
      {"IBM VGA25G 852", FontGlyphs::FontFile, "CP852-19.FNT", 19, 480, 25, ""},
      {"IBM VGA 737", FontGlyphs::FontFile, "CP737-16.FNT", 16, 400, 25, ""},
      {"IBM VGA 819", FontGlyphs::FontFile, "CP819-16.FNT", 16, 400, 25, ""},
      {"IBM VGA MIK", FontGlyphs::FontFile, "MIK-16.FNT", 16, 400, 25, ""},
      {"IBM VGA 864", FontGlyphs::Rom8x16, "", 16, 400, 25, "IBM VGA"},
      {"IBM EGA 720", FontGlyphs::Rom8x14, "", 14, 350, 25, "IBM EGA"},
      {"IBM VGA50 KAM", FontGlyphs::Rom8x8, "", 8, 400, 50, "IBM VGA50"},
      {"Amiga Topaz 1", FontGlyphs::FontFile, "TOPAZ-16.FNT", 16, 400, 25, ""},
      {"Amiga Topaz 2", FontGlyphs::FontFile, "TOPAZ-16.FNT", 16, 400, 25, ""},
      {"Amiga Topaz 1+", FontGlyphs::FontFile, "TOPAZ-16.FNT", 16, 400, 25, "Amiga Topaz"},
      {"Amiga Topaz 2+", FontGlyphs::FontFile, "TOPAZ-16.FNT", 16, 400, 25, "Amiga Topaz"},
      {"Amiga P0T-NOoDLE", FontGlyphs::FontFile, "TOPAZ-16.FNT", 16, 400, 25, "Amiga Topaz"},
      {"Amiga MicroKnight", FontGlyphs::FontFile, "TOPAZ-16.FNT", 16, 400, 25, "Amiga Topaz"},
      {"Amiga MicroKnight+", FontGlyphs::FontFile, "TOPAZ-16.FNT", 16, 400, 25, "Amiga Topaz"},
      {"Amiga mOsOul", FontGlyphs::FontFile, "TOPAZ-16.FNT", 16, 400, 25, "Amiga Topaz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FontChoice* font = findFont(c.name);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->name, c.name);
    EXPECT_EQ(font->glyphs, c.glyphs);
    EXPECT_EQ(font->file, c.file);
    EXPECT_EQ(font->cellHeight, c.cellHeight);
    EXPECT_EQ(font->scanLines, c.scanLines);
    EXPECT_EQ(font->rows, c.rows);
    // Made a string so that the characters are compared; two char pointers would compare
    // addresses.
    EXPECT_EQ(font->standIn, std::string(c.drawnIn) != "");
    EXPECT_EQ(font->drawnIn, c.drawnIn);
  }
}

TEST(FontNames, Matching) {
  struct Case {
    const char* label;
    std::string name;
    const char* found;  // nullptr: no font
  };
  // The padded name passes its length, 7 characters and 15 NULs making 22, because a string built
  // from the bare literal would stop at the first NUL and test the plain name again.
  const Case cases[] = {
      {"any case", "ibm vga50 850", "IBM VGA50 850"},
      {"mixed case", "amiga p0t-noodle", "Amiga P0T-NOoDLE"},
      {"trailing blanks", "IBM EGA43   ", "IBM EGA43"},
      {"trailing NULs as SAUCE pads the field", std::string("IBM VGA\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22), "IBM VGA"},
      {"leading blank", " IBM VGA", nullptr},
      {"unknown code page", "IBM VGA 999", nullptr},
      {"unknown face", "Amiga Helvetica", nullptr},
      {"a prefix only", "IBM", nullptr},
      {"empty", "", nullptr},
      {"blanks only", "   ", nullptr},
      {"a known name with more after it", "IBM VGA 8500", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const FontChoice* font = findFont(c.name);
    if (c.found == nullptr) {
      EXPECT_EQ(font, nullptr);
    } else {
      ASSERT_NE(font, nullptr);
      // The name is compared in the table's own spelling, whatever case or padding was looked up.
      EXPECT_EQ(font->name, c.found);
    }
  }
}

TEST(FontNames, EveryKnownNameIsFoundAndItsFileBuilt) {
  std::set<std::string> names;
  for (const FontChoice& font : knownFonts()) {
    SCOPED_TRACE(font.name);
    EXPECT_TRUE(names.insert(font.name).second) << "listed twice";
    // Comparing addresses also catches two names that differ in case alone: the set takes both,
    // but findFont ignores case and can return just one of them.
    EXPECT_EQ(findFont(font.name), &font);
    EXPECT_FALSE(font.source.empty());
    EXPECT_EQ(font.standIn, !font.drawnIn.empty());
    EXPECT_EQ(font.glyphs == FontGlyphs::FontFile, !font.file.empty());
    if (!font.file.empty()) {
      const std::filesystem::path file = std::filesystem::path(TMA_FONT_FILES_DIR) / font.file;
      ASSERT_TRUE(std::filesystem::exists(file)) << file;
      // One byte for each line of each of the 256 glyphs: 4,096 bytes for a cell of 16 lines,
      // 4,864 for 19. The file must exist by now, since file_size throws when it does not.
      EXPECT_EQ(std::filesystem::file_size(file), 256u * static_cast<unsigned>(font.cellHeight));
    }
  }
}

}  // namespace
}  // namespace ansi
