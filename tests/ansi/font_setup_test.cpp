// What the VGA is set to for the font a file's SAUCE record names: the cell
// height (CRTC maximum scan line), the lines shown, the rows the BIOS
// reports (AX=1130h), the character width, the glyphs in plane 2, and the
// word for a font that is drawn in another.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ansi/art_facts.h"
#include "ansi/renderer.h"
#include "frontend/host_channel.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/fonts/amiga_font.h"
#include "platform/emulated/fonts/rom_fonts.h"
#include "platform/emulated/music/music_files.h"
#include "platform/emulated/vga/character_generator.h"
#include "tests/support/art_rig.h"
#include "tests/support/sauce_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::SauceFields;
using test_support::withSauce;

// A PC as the viewer runs: the art on C:, the program's data folder (the
// font files in FONTS\) on a drive of its own.
struct FontRig {
  FontRig() : pc(config(folder)), renderer(pc) {}
  static platform::emulated::EmulatedPcConfig config(const test_support::TempFolder& folder) {
    platform::emulated::EmulatedPcConfig c = test_support::privateDriveConfig(folder.path());
    c.dos.programFolder = platform::emulated::programDataFolder();
    return c;
  }
  ansi::DrawnArt draw(const std::string& bytes, const ansi::Settings& settings = {}) {
    folder.write("ART.ANS", bytes);
    return ansi::drawDeclaredArt(pc, renderer.reader, "ART.ANS", settings);
  }
  // Glyph `code`'s first `height` lines in character map 0.
  std::vector<uint8_t> glyph(uint8_t code, int height) const {
    const platform::emulated::ScannedFrame frame = pc.currentRegisters();
    const platform::emulated::CharacterGenerator& generator =
        frame.characterGenerator != nullptr ? *frame.characterGenerator : platform::emulated::mode3CharacterGenerator();
    std::vector<uint8_t> lines;
    for (int line = 0; line < height; ++line) {
      lines.push_back(generator.read(platform::emulated::CharacterGenerator::mapOffset(0) + code * 32u +
                                     static_cast<unsigned>(line)));
    }
    return lines;
  }

  test_support::TempFolder folder;
  platform::emulated::EmulatedPc pc;
  ansi::ArtRenderer renderer;
};

template <std::size_t N>
std::vector<uint8_t> tableGlyph(const std::array<uint8_t, N>& table, uint8_t code, int height) {
  const auto first = table.begin() + code * height;
  return {first, first + height};
}

std::string namingFont(const std::string& body, const std::string& font, uint8_t fileType = 1) {
  SauceFields fields;
  fields.fileType = fileType;
  fields.tInfoS = font;
  return withSauce(body, fields);
}

TEST(FontSetUp, EachKindOfSauceFontNameSetsItsScreen) {
  struct Case {
    const char* font;
    int cellHeight;
    int lines;  // the lines the display shows: whole rows of the cell
    int rows;   // AX=1130h DL + 1
    bool nineDot;
    std::vector<std::string> hints;
  };
  const Case cases[] = {
      {"IBM VGA", 16, 400, 25, true, {}},
      {"IBM VGA50", 8, 400, 50, true, {}},
      {"IBM VGA25G", 19, 475, 25, true, {}},
      {"IBM EGA", 14, 350, 25, true, {}},
      {"IBM EGA43", 8, 344, 43, true, {}},
      {"IBM VGA 850", 16, 400, 25, true, {}},
      {"IBM EGA43 866", 8, 344, 43, true, {}},
      {"Amiga Topaz 2+", 16, 400, 25, false, {"ART.ANS: font Amiga Topaz 2+ is not installed; drawn in Amiga Topaz"}},
      {"Amiga P0T-NOoDLE",
       16,
       400,
       25,
       false,
       {"ART.ANS: font Amiga P0T-NOoDLE is not installed; drawn in Amiga Topaz"}},
      {"Fancy Font", 16, 400, 25, true, {"ART.ANS: font Fancy Font is not known; drawn in IBM VGA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    FontRig rig;
    const ansi::DrawnArt drawn = rig.draw(namingFont("font", c.font));
    const platform::emulated::ScannedFrame frame = rig.pc.currentRegisters();
    EXPECT_EQ(frame.maxScanLine & 0x1F, c.cellHeight - 1);
    EXPECT_EQ(frame.visibleLines, c.lines);
    EXPECT_EQ(rig.pc.biosFontRowsMinusOne() + 1, c.rows);
    EXPECT_EQ(rig.pc.biosFontCharacterHeight(), c.cellHeight);
    EXPECT_EQ(frame.nineDotCharacters, c.nineDot);
    EXPECT_EQ(frontend::hintTexts(ansi::artFileHints("ART.ANS", {}, drawn)), c.hints);
  }
}

TEST(FontSetUp, TopazDrawsEightDotsWideWithLatin1GlyphsAbove9Fh) {
  FontRig rig;
  // An ASCII file: é, Æ and ÿ in ISO 8859-1.
  rig.draw(namingFont("caf\xE9 \xC6 \xFF", "Amiga Topaz 2+", 0));
  EXPECT_FALSE(rig.pc.currentRegisters().nineDotCharacters);
  for (const uint8_t code : {uint8_t{0xE9}, uint8_t{0xC6}, uint8_t{0xFF}, uint8_t{'a'}}) {
    SCOPED_TRACE(static_cast<int>(code));
    EXPECT_EQ(rig.glyph(code, 16), tableGlyph(platform::emulated::kAmigaTopaz8x16, code, 16));
    EXPECT_NE(rig.glyph(code, 16), tableGlyph(platform::emulated::kRomFont8x16, code, 16));
  }
  EXPECT_EQ(rig.renderer.canvas.highestRow, 1u);
}

TEST(FontSetUp, CodePage850DrawsByte9BhAsOSlash) {
  FontRig rig;
  rig.draw(namingFont("\x9B", "IBM VGA 850"));
  EXPECT_EQ(rig.pc.textMemory()[0], 0x9B);
  // CP850's 9Bh from its font file; CP437's is the cent sign.
  const std::vector<uint8_t> oSlash = rig.glyph(0x9B, 16);
  EXPECT_NE(oSlash, tableGlyph(platform::emulated::kRomFont8x16, 0x9B, 16));
  std::ifstream file(platform::emulated::programDataFolder() / "fonts" / "CP850-16.FNT", std::ios::binary);
  ASSERT_TRUE(file) << "the build's CP850-16.FNT";
  std::vector<uint8_t> cp850(256 * 16);
  file.read(reinterpret_cast<char*>(cp850.data()), static_cast<std::streamsize>(cp850.size()));
  EXPECT_EQ(oSlash, std::vector<uint8_t>(cp850.begin() + 0x9B * 16, cp850.begin() + 0x9C * 16));
  // An o-slash: the ring of an o with a stroke through it, the stroke
  // reaching past the ring's lower right.
  int litLines = 0;
  for (const uint8_t line : oSlash) litLines += line != 0;
  EXPECT_GE(litLines, 6);
}

}  // namespace
