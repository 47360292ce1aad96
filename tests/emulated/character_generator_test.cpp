// The character generator through the scan-out: glyph rows come from plane 2
// at the cell height the CRT controller gives, from map A or B as attribute
// bit 3 and the character map select say, the ninth dot the hardware's.
#include "platform/emulated/vga/character_generator.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/emulated/fonts/rom_fonts.h"
#include "platform/emulated/vga/scan_out.h"
#include "platform/emulated/vga/video_rom.h"
#include "platform/pc.h"

namespace platform::emulated {
namespace {

// A glyph whose every row holds its code and row: row r of glyph g of map m
// is (m << 5 | r) ^ g, so a row read from the wrong map, glyph or row shows.
std::vector<uint8_t> markedGlyphs(unsigned map) {
  std::vector<uint8_t> rows(CharacterGenerator::kGlyphs * CharacterGenerator::kSlotBytes);
  for (std::size_t g = 0; g < CharacterGenerator::kGlyphs; ++g) {
    for (std::size_t r = 0; r < CharacterGenerator::kSlotBytes; ++r) {
      rows[g * CharacterGenerator::kSlotBytes + r] = static_cast<uint8_t>((map << 5 | r) ^ g);
    }
  }
  return rows;
}

TEST(CharacterGenerator, MapsLieInPlaneTwoAsTheVgaInterleavesThem) {
  struct Case {
    const char* name;
    uint8_t select;
    unsigned mapA, mapB;
  };
  const Case cases[] = {
      {"mode 3: map 0 for both", 0x00, 0, 0},
      {"A = 1 (bit 2), B = 0", 0x04, 1, 0},
      {"A = 0, B = 3", 0x03, 0, 3},
      {"A = 4 (bit 5), B = 5 (bits 4, 0)", 0x31, 4, 5},
      {"A = 7, B = 7", 0x3F, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CharacterGenerator::mapA(c.select), c.mapA);
    EXPECT_EQ(CharacterGenerator::mapB(c.select), c.mapB);
  }
  const uint32_t offsets[] = {0x0000, 0x4000, 0x8000, 0xC000, 0x2000, 0x6000, 0xA000, 0xE000};
  for (unsigned map = 0; map < 8; ++map) EXPECT_EQ(CharacterGenerator::mapOffset(map), offsets[map]) << map;

  CharacterGenerator g;
  g.loadGlyphs(5, 0x41, 1, 2, std::vector<uint8_t>{0xAA, 0x55});
  EXPECT_EQ(g.read(0x6000 + 0x41 * 32), 0xAA);
  EXPECT_EQ(g.read(0x6000 + 0x41 * 32 + 1), 0x55);
  EXPECT_EQ(g.read(0x6000 + 0x41 * 32 + 2), 0x00);  // rows past the glyph's height keep what they held
}

TEST(CharacterGenerator, TheScanOutDrawsEachCellFromMapAOrBByAttributeBitThree) {
  CharacterGenerator g;
  for (unsigned map = 0; map < 8; ++map) g.loadGlyphs(map, 0, 256, 32, markedGlyphs(map));
  std::vector<uint8_t> memory(kTextMemoryBytes, 0);
  const uint8_t cells[][2] = {{0x41, 0x07}, {0x41, 0x0F}, {0xC4, 0x1A}, {0x00, 0x70}};
  for (std::size_t i = 0; i < std::size(cells); ++i) {
    memory[i * 2] = cells[i][0];
    memory[i * 2 + 1] = cells[i][1];
  }
  struct Case {
    const char* name;
    uint8_t select, maxScanLine, preset;
    bool lineGraphics;
  };
  const Case cases[] = {
      {"one map", 0x00, 15, 0, true},
      {"512 glyphs: A = 1, B = 0", 0x04, 15, 0, true},
      {"A = 6, B = 3, 8-line cells", 0x2B, 7, 0, false},
      {"a preset past the cell reads on into the slot", 0x04, 15, 20, true},
      {"32-line cells", 0x3F, 31, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScannedFrame f;
    f.characterGenerator = &g;
    f.characterMapSelect = c.select;
    f.maxScanLine = c.maxScanLine;
    f.presetRowScan = c.preset;
    f.attributeModeControl = c.lineGraphics ? 0x0C : 0x08;
    TextScan scan;
    scanText(f, memory, scan);
    for (std::size_t i = 0; i < std::size(cells); ++i) {
      const unsigned map = (cells[i][1] & 0x08) != 0 ? CharacterGenerator::mapA(c.select)
                                                      : CharacterGenerator::mapB(c.select);
      const ScanCell& cell = scan.row(0)[i];
      for (std::size_t line = 0; line < 40; ++line) {
        if (scan.lineRow[line] != 0) break;
        const uint8_t r = scan.lineScan[line];
        const auto byte = static_cast<uint8_t>((map << 5 | r) ^ cells[i][0]);
        const bool ninth = c.lineGraphics && cells[i][0] >= 0xC0 && cells[i][0] <= 0xDF && (byte & 1) != 0;
        ASSERT_EQ(cell.glyph[r], (byte << 1) | (ninth ? 1 : 0)) << "cell " << i << " row " << int{r};
      }
    }
  }
}

// What the BIOS leaves in plane 2 after a mode set is what a fresh frame
// draws with: the ROM's 8x16, its 9-dot alternates over it, rows 16-31 blank.
TEST(CharacterGenerator, ModeThreeDrawsTheRomFontWithItsNineDotAlternates) {
  const CharacterGenerator& g = mode3CharacterGenerator();
  std::vector<bool> alternate(256, false);
  for (const NineDotAlternate& a : romNineDotAlternates()) {
    alternate[a.code] = true;
    for (std::size_t r = 0; r < 16; ++r) EXPECT_EQ(g.read(a.code * 32u + r), a.rows[r]) << int{a.code};
  }
  for (std::size_t code = 0; code < 256; ++code) {
    for (std::size_t r = 0; r < 32; ++r) {
      const uint8_t expected = r >= 16 ? 0 : alternate[code] ? g.read(code * 32 + r) : kRomFont8x16[code * 16 + r];
      ASSERT_EQ(g.read(code * 32 + r), expected) << code << " row " << r;
    }
  }
  EXPECT_EQ(glyphDots('A', false)[3], g.glyphDots(0, 'A', false)[3]);
}

}  // namespace
}  // namespace platform::emulated
