// The text scan-out's register rules, and the composer's picture of them:
// the border, 8-dot cells, panning, palette registers and blink enable.
#include "platform/emulated/vga/scan_out.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/picture/composer.h"
#include "platform/emulated/vga/vga_tables.h"
#include "platform/pc.h"

namespace platform::emulated {
namespace {

// All copies of DAC entry 0, one per scan line above, beside and below the text, start equal to
// the palette's entry, so entry 0 is constant down the frame until a test overwrites single lines.
// Fields not set here keep the struct's defaults, which later tests rely on for 25 rows of 80
// cells from address 0.
ScannedFrame plainFrame() {
  ScannedFrame f;
  f.palette = defaultTextDac();
  f.dac0.fill(f.palette[0]);
  f.dac0Above.fill(f.palette[0]);
  f.dac0Below.fill(f.palette[0]);
  return f;
}

std::vector<uint8_t> blankMemory() { return std::vector<uint8_t>(kTextMemoryBytes, 0); }

// The code goes in the even byte and the attribute in the odd one. Cell numbers wrap modulo
// 65,536, so the buffer must hold 131,072 bytes for cell 65,535 to fit.
void put(std::vector<uint8_t>& memory, uint32_t cell, uint8_t code, uint8_t attribute) {
  memory[(cell & 0xFFFF) * 2] = code;
  memory[(cell & 0xFFFF) * 2 + 1] = attribute;
}

TEST(ScanOut, ColourToDacIndex) {
  struct Case {
    const char* name;
    std::array<uint8_t, 16> palette;
    uint8_t modeControl, planeEnable, colourSelect;
    uint8_t colour, expected;
  };
  const std::array<uint8_t, 16> mode3{0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  std::array<uint8_t, 16> remapped = mode3;
  remapped[1] = 0x2F;
  // The colour is masked by plane enable, then looked up in the palette registers, then completed
  // from colour select. Masking: 9 & 0x07 = 1, so register 1 answers. Bits 2-3 of colour select
  // become bits 6-7: 0x0C gives 0xC0, and with register 15's 0x3F that makes 0xFF. With bit 7 of
  // mode control set (0x8C), bits 0-1 replace bits 4-5 of the register: 0x3F keeps 0x0F, 0x02 adds
  // 0x20, giving 0x2F.
  const Case cases[] = {
      {"mode 3 brown", mode3, 0x0C, 0x0F, 0x00, 6, 20},
      {"mode 3 bright white", mode3, 0x0C, 0x0F, 0x00, 15, 63},
      {"palette register remaps", remapped, 0x0C, 0x0F, 0x00, 1, 0x2F},
      {"plane enable masks the colour first", mode3, 0x0C, 0x07, 0x00, 9, 1},
      {"colour select gives bits 6-7", mode3, 0x0C, 0x0F, 0x0C, 15, 0xFF},
      {"P54S takes bits 4-5 from colour select", mode3, 0x8C, 0x0F, 0x02, 15, 0x2F},
      {"without P54S colour select bits 0-1 do nothing", mode3, 0x0C, 0x0F, 0x03, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScannedFrame f = plainFrame();
    f.paletteRegisters = c.palette;
    f.attributeModeControl = c.modeControl;
    f.colourPlaneEnable = c.planeEnable;
    f.colourSelect = c.colourSelect;
    EXPECT_EQ(textColourDac(f)[c.colour], c.expected);
  }
}

TEST(ScanOut, BlinkEnableDecidesBitSeven) {
  struct Case {
    const char* name;
    uint8_t modeControl;
    bool phaseOn;
    uint8_t background;
    bool hidden;
  };
  const Case cases[] = {
      {"blink enabled, on phase", 0x0C, true, 7, false},
      {"blink enabled, off phase", 0x0C, false, 7, true},
      {"blink disabled, on phase: 16 backgrounds", 0x04, true, 15, false},
      {"blink disabled, off phase: steady", 0x04, false, 15, false},
  };
  std::vector<uint8_t> memory = blankMemory();
  // Attribute 0xF1 has foreground 1 and a high nibble of 15. While bit 3 of mode control is set
  // (0x0C), the top bit means blink, leaving background 7 and hiding the character in the off
  // phase; with it clear (0x04) the whole nibble is the background and the phase has no effect.
  put(memory, 0, 'B', 0xF1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScannedFrame f = plainFrame();
    f.attributeModeControl = c.modeControl;
    f.blinkPhaseOn = c.phaseOn;
    TextScan scan;
    scanText(f, memory, scan);
    EXPECT_EQ(scan.row(0)[0].foreground, 1);
    EXPECT_EQ(scan.row(0)[0].background, c.background);
    EXPECT_EQ(scan.row(0)[0].hidden, c.hidden);
  }
}

TEST(ScanOut, RowsFollowTheOffsetAndWrapAtTheEndOfTheCells) {
  struct Case {
    const char* name;
    uint16_t start;
    uint8_t rowOffset, preset, maxScanLine;
    std::size_t rows;
    uint16_t secondRow, lastRow;
  };
  // A row advances by twice the row offset, in cells: 40 gives 80, and 80 gives 160, so a start of
  // 100 puts the second row at 260. The row count is 400 lines plus the preset, divided by the row
  // height and rounded up: 403 / 16 gives 26. Addresses are 16 bits wide: 65500 + 80 = 65580 wraps
  // to 44.
  const Case cases[] = {
      {"mode 3", 0, 40, 0, 15, 25, 80, 24 * 80},
      {"preset pulls up a 26th row", 0, 40, 3, 15, 26, 80, 25 * 80},
      {"wide rows of 160 cells", 100, 80, 0, 15, 25, 260, 100 + 24 * 160},
      {"the address counter wraps", 65500, 40, 0, 15, 25, 44, static_cast<uint16_t>(65500 + 24 * 80)},
      {"8-line rows", 0, 40, 0, 7, 50, 80, 49 * 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScannedFrame f = plainFrame();
    f.startAddress = c.start;
    f.rowOffset = c.rowOffset;
    f.presetRowScan = c.preset;
    f.maxScanLine = c.maxScanLine;
    TextScan scan;
    scanText(f, blankMemory(), scan);
    // Stops the case on a wrong count, since the checks below index the second and last rows.
    ASSERT_EQ(scan.rows(), c.rows);
    EXPECT_EQ(scan.rowAddress[1], c.secondRow);
    EXPECT_EQ(scan.rowAddress.back(), c.lastRow);
    EXPECT_EQ(scan.lineScan[0], c.preset);
    EXPECT_EQ(scan.lineRow[399], c.rows - 1);
  }
}

// Every cell of a screen that runs past the last cell of text memory comes
// from cell (start + row * 80 + column) mod 65,536, for start addresses all
// through the last screen before the wrap and at a stride elsewhere.
TEST(ScanOut, AScreenAcrossTheEndOfTheCellsContinuesFromCellZero) {
  std::vector<uint8_t> memory = blankMemory();
  for (uint32_t cell = 0; cell < 65536; ++cell) {
    // As 7 is odd, 256 neighbouring cells get 256 different codes, and the attribute's low nibble
    // tells 16 such blocks apart. Code and foreground together therefore identify a cell within
    // 4,096, more than the 2,000 on a screen.
    put(memory, cell, static_cast<uint8_t>(cell * 7), static_cast<uint8_t>(cell >> 8));
  }
  ScannedFrame f = plainFrame();
  TextScan scan;
  // The counter is 32 bits wide because it has to reach 65,536 to end the loop; a 16-bit one would
  // wrap to 0 and run on. The same scan object is refilled for each start, so nothing may linger
  // from the previous one.
  for (uint32_t start = 0; start < 65536; start += start >= 65536 - 2000 ? 1 : 997) {
    f.startAddress = static_cast<uint16_t>(start);
    scanText(f, memory, scan);
    ASSERT_EQ(scan.rows(), 25u);
    for (std::size_t r = 0; r < scan.rows(); ++r) {
      for (std::size_t c = 0; c < static_cast<std::size_t>(kScanColumns); ++c) {
        const uint32_t cell = (start + static_cast<uint32_t>(r * 80 + c)) & 0xFFFF;
        const ScanCell& shown = scan.row(r)[c];
        ASSERT_EQ(shown.code, static_cast<uint8_t>(cell * 7)) << start << " " << r << "," << c;
        ASSERT_EQ(shown.foreground, (cell >> 8) & 0x0F) << start << " " << r << "," << c;
      }
    }
  }
}

TEST(ScanOut, PanningDots) {
  struct Case {
    uint8_t value;
    bool nineDot;
    int dots;
  };
  // In 9-dot mode 8 means no shift and 0 to 7 mean one dot more than the value; in 8-dot mode 0 to
  // 7 are the shift itself and 8 gives none.
  const Case cases[] = {{8, true, 0}, {0, true, 1}, {7, true, 8}, {0, false, 0}, {7, false, 7}, {8, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + (c.nineDot ? " in 9-dot mode" : " in 8-dot mode"));
    EXPECT_EQ(panningDots(c.value, c.nineDot), c.dots);
  }
}

TEST(ScanOutComposer, BorderGeometryAndColour) {
  struct Case {
    const char* name;
    bool nineDot, border;
    int width, height, left, top;
  };
  // The border is one character wide on each side, 8 lines high above and 7 below: 720 + 2 * 9 =
  // 738, 640 + 2 * 8 = 656 and 400 + 8 + 7 = 415.
  const Case cases[] = {
      {"9-dot", true, false, 720, 400, 0, 0},
      {"9-dot with the border", true, true, 738, 415, 9, 8},
      {"8-dot", false, false, 640, 400, 0, 0},
      {"8-dot with the border", false, true, 656, 415, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScannedFrame f = plainFrame();
    f.nineDotCharacters = c.nineDot;
    f.overscanColour = 0x3E;  // a yellow through the DAC
    f.dac0Above[0] = {0x3F, 0, 0};
    f.dac0[200] = {0, 0x3F, 0};
    f.dac0Below[6] = {0, 0, 0x3F};
    std::vector<uint8_t> memory = blankMemory();
    put(memory, 0, 0xDB, 0x0F);
    FrameImage image;
    composeFrame(f, memory, image, c.border);
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(c.width * c.height));
    EXPECT_EQ(image.textLeft, c.left);
    EXPECT_EQ(image.textTop, c.top);
    EXPECT_EQ(image.textWidth, c.nineDot ? 720 : 640);
    const auto at = [&](int x, int y) { return image.pixels[static_cast<std::size_t>(y * c.width + x)]; };
    // The text area's first cell, a full block of bright white.
    EXPECT_EQ(at(c.left, c.top), 0xFFFFFFu);
    EXPECT_EQ(at(c.left + (c.nineDot ? 8 : 7), c.top + 15), 0xFFFFFFu);
    EXPECT_EQ(at(c.left + (c.nineDot ? 9 : 8), c.top), 0x000000u);
    if (!c.border) continue;
    const uint32_t yellow = dacToRgb(defaultTextDac()[0x3E]);
    for (const auto& [x, y] : {std::pair{0, 0},
                               {c.width - 1, 0},
                               {0, c.height - 1},
                               {c.left - 1, 100},
                               {c.width - 1, 300},
                               {100, c.top - 1},
                               {100, c.height - 1}}) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(at(x, y), yellow);
    }
    // With overscan colour 0 the border shows DAC entry 0 line by line,
    // above, beside and below the text.
    f.overscanColour = 0;
    composeFrame(f, memory, image, true);
    EXPECT_EQ(at(c.width / 2, 0), 0xFF0000u);
    EXPECT_EQ(at(0, c.top + 200), 0x00FF00u);
    EXPECT_EQ(at(c.width - 1, c.top + 200), 0x00FF00u);
    EXPECT_EQ(at(c.width / 2, c.height - 1), 0x0000FFu);
    EXPECT_EQ(at(0, c.top + 199), 0x000000u);
  }
}

TEST(ScanOutComposer, PanningShiftsTheRowAndPullsInThe81stCell) {
  std::vector<uint8_t> memory = blankMemory();
  put(memory, 0, 0xDB, 0x0F);   // a white block at the left
  put(memory, 80, 0xDB, 0x0C);  // the 81st cell of row 0 (row 1's first in mode 3)
  struct Case {
    uint8_t panning;
    bool nineDot;
    int shift;
  };
  for (const Case& c :
       {Case{8, true, 0}, Case{0, true, 1}, Case{3, true, 4}, Case{7, true, 8}, Case{0, false, 0}, Case{5, false, 5}}) {
    SCOPED_TRACE(std::to_string(c.panning) + (c.nineDot ? " 9-dot" : " 8-dot"));
    ScannedFrame f = plainFrame();
    f.horizontalPanning = c.panning;
    f.nineDotCharacters = c.nineDot;
    FrameImage image;
    composeFrame(f, memory, image);
    const int width = image.width;
    // The block's last lit dot (the ninth of a 9-dot block is the eighth
    // repeated) moves left by the shift.
    const int lastLit = (c.nineDot ? 8 : 7) - c.shift;
    if (lastLit >= 0) {
      EXPECT_EQ(image.pixels[static_cast<std::size_t>(lastLit)], 0xFFFFFFu);
    }
    EXPECT_EQ(image.pixels[static_cast<std::size_t>(lastLit + 1)], 0x000000u);
    // At the right edge: the 81st cell's first dots while panned.
    const uint32_t right = image.pixels[static_cast<std::size_t>(width - 1)];
    EXPECT_EQ(right, c.shift > 0 ? 0xFF5555u : 0x000000u);
    // The pixel just left of the 81st cell's dots is the last of the blank 80th cell, so exactly
    // as many red dots as the shift have entered. With no shift this is the edge pixel itself.
    EXPECT_EQ(image.pixels[static_cast<std::size_t>(width - 1 - c.shift)], 0x000000u);
  }
}

TEST(ScanOutComposer, PaletteRegistersAndLineGraphics) {
  std::vector<uint8_t> memory = blankMemory();
  put(memory, 0, 0xDB, 0x01);  // colour 1, remapped below
  put(memory, 1, 0xC4, 0x07);  // a horizontal line: the ninth dot joins it
  ScannedFrame f = plainFrame();
  f.paletteRegisters[1] = 0x3C;  // bright red
  FrameImage image;
  composeFrame(f, memory, image);
  EXPECT_EQ(image.pixels[0], 0xFF5555u);
  // Finds the scan line of cell 1 (pixels 9 to 17) on which the eighth dot is lit, then returns
  // dot x of that line, so the test needs no knowledge of where the font draws the stroke. It
  // reads the image by reference and thus sees the second composition too. 0xDEAD, returned if no
  // line is lit, equals neither expected colour.
  const auto lineDot = [&image](int x) {
    for (int y = 0; y < 16; ++y) {
      if (image.pixels[static_cast<std::size_t>(y * image.width + 9 + 7)] != 0) {
        return image.pixels[static_cast<std::size_t>(y * image.width + 9 + x)];
      }
    }
    return 0xDEADu;
  };
  EXPECT_EQ(lineDot(8), 0xAAAAAAu) << "line graphics on: the ninth dot repeats";
  f.attributeModeControl = 0x08;  // line graphics off
  composeFrame(f, memory, image);
  EXPECT_EQ(lineDot(8), 0x000000u) << "line graphics off: the ninth dot is background";
}

}  // namespace
}  // namespace platform::emulated
