// The frame composer against golden images and against the rules that tie
// pixels to cells, attributes and registers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend/picture/composer.h"
#include "frontend/picture/png.h"
#include "platform/emulated/vga/vga_tables.h"
#include "platform/pc.h"

namespace platform::emulated {
namespace {

// The tests build a ScannedFrame of register values and a Screen of character and attribute cells,
// then pass both through compose to get an image. The picture is judged in one of two ways:
// against a stored PNG, or pixel by pixel against colours that rgb works out from the DAC tables.
// Frames start as plainFrame, and a test changes just the fields it is about, so a difference
// points to that field. The golden directory is a relative path, so the tests must run from the
// directory that holds tests/. The last test stands apart and exercises the indexed PNG writer
// alone.
constexpr int kW = FrameImage::kWidth;

ScannedFrame plainFrame() {
  ScannedFrame f;
  f.palette = defaultTextDac();
  // Colour 0 is drawn from dac0, which has one entry per scan line, not from the palette. Filling
  // it with palette entry 0 gives a uniform background, which a test can then break on chosen
  // lines.
  f.dac0.fill(f.palette[0]);
  f.cursorVisible = false;
  return f;
}

struct Screen {
  std::vector<uint8_t> memory = std::vector<uint8_t>(kTextMemoryBytes, 0);
  void put(uint32_t cell, uint8_t character, uint8_t attribute) {
    // Cell n takes bytes 2n and 2n + 1, character first. The mask wraps the cell number at 65,536,
    // so cell 0x10000 lands on cell 0.
    memory[(cell & 0xFFFF) * 2] = character;
    memory[(cell & 0xFFFF) * 2 + 1] = attribute;
  }
  void text(int row, int column, std::string_view s, uint8_t attribute) {
    // Nothing clips at column 80: a string that passes the right edge runs on into the next row.
    for (char c : s) put(static_cast<uint32_t>(row * 80 + column++), static_cast<uint8_t>(c), attribute);
  }
};

FrameImage compose(const ScannedFrame& f, const Screen& s) {
  FrameImage image;
  composeFrame(f, s.memory, image);
  return image;
}

uint32_t pixel(const FrameImage& image, int x, int y) { return image.pixels[static_cast<std::size_t>(y * kW + x)]; }

// An attribute colour is no DAC index: it goes through kAttributeToDac first, and the DAC entry
// found there becomes RGB.
uint32_t rgb(int attributeColour) {
  return dacToRgb(defaultTextDac()[kAttributeToDac[static_cast<std::size_t>(attributeColour)]]);
}

// A missing golden is written and fails; a mismatch writes NAME-ACTUAL.png
// and fails. See golden/README.md before accepting one.
void expectMatchesGolden(const std::string& name, const FrameImage& image) {
  const std::filesystem::path dir = "tests/emulated/golden";
  const std::filesystem::path golden = dir / (name + ".png");
  const auto expected = readPng(golden);
  if (!expected) {
    // ASSERT_TRUE leaves only this helper when the write fails; the calling test goes on to its
    // next image.
    ASSERT_TRUE(writePng(golden, image));
    ADD_FAILURE() << "no golden image " << golden << ": written; look at it before committing";
    return;
  }
  if (expected->pixels != image.pixels) {
    std::size_t differing = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
      differing += expected->pixels[i] != image.pixels[i];
    }
    const std::filesystem::path actual = dir / (name + "-ACTUAL.png");
    writePng(actual, image);
    ADD_FAILURE() << differing << " pixels differ from " << golden << "; see " << actual;
  }
}

Screen charsetAndColours() {
  Screen s;
  for (int code = 0; code < 256; ++code) {
    // Sixty-four codes go on each of rows 0 to 3. Code 0xDB (219) lands on row 3, column 27.
    s.put(static_cast<uint32_t>(code / 64 * 80 + code % 64), static_cast<uint8_t>(code), 0x07);
  }
  // Line graphics join across the ninth column; ordinary characters keep it
  // blank.
  s.text(5, 0, "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 ---------- \xCD\xCD\xCD\xCD\xCD\xCD \xB0\xB1\xB2\xDB\xDB\xDC\xDF",
         0x0F);
  // Every foreground on every background.
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      const auto attribute = static_cast<uint8_t>(background << 4 | foreground);
      // Each pair takes a full block, a 'g' and an untouched cell. Background 7 with foreground 15
      // sits on row 14, columns 45 and 46. Backgrounds stop at 7 because bit 7 of the attribute is
      // blink.
      s.put(static_cast<uint32_t>((7 + background) * 80 + foreground * 3), 0xDB, attribute);
      s.put(static_cast<uint32_t>((7 + background) * 80 + foreground * 3 + 1), 'g', attribute);
    }
  }
  return s;
}

TEST(ComposerGolden, GlyphsColoursAndTheNinthColumn) {
  expectMatchesGolden("charset_colours", compose(plainFrame(), charsetAndColours()));
}

TEST(ComposerGolden, BlinkPhases) {
  Screen s;
  // 0x8E is blink with foreground 14 on 0, and 0xF1 is blink with 1 on 7. 0x74 has bit 7 clear, so
  // its row must look the same in both phases.
  s.text(1, 2, "Blink on bright", 0x8E);
  s.text(2, 2, "Bright back 7 ", 0xF1);  // background 15 shows as 7
  s.text(3, 2, "Steady", 0x74);
  ScannedFrame f = plainFrame();
  f.blinkPhaseOn = true;
  expectMatchesGolden("blink_on", compose(f, s));
  f.blinkPhaseOn = false;
  expectMatchesGolden("blink_off", compose(f, s));
}

TEST(ComposerGolden, CursorAndRasterBars) {
  Screen s;
  s.text(1, 1, "Cursor>  <", 0x1F);
  s.text(3, 1, "Bars behind colour 0 cells", 0x0E);
  s.text(4, 1, "and not behind blue ones  ", 0x1E);
  ScannedFrame f = plainFrame();
  f.cursorVisible = true;
  f.cursorPhaseOn = true;
  // Row 1, column 8: the first blank after "Cursor>", which fills columns 1 to 7.
  f.cursorAddress = 80 + 8;
  f.cursorStart = 13;
  f.cursorEnd = 15;
  for (std::size_t line = 0; line < 400; ++line) {
    const auto v = static_cast<uint8_t>(line % 64);
    f.dac0[line] = {v, 0, static_cast<uint8_t>(63 - v)};
  }
  expectMatchesGolden("cursor_raster", compose(f, s));
}

TEST(Composer, NinthColumnRepeatsOnlyForLineGraphics) {
  Screen s;
  s.put(0, 0xC4, 0x07);  // horizontal line through the middle of the cell
  s.put(1, 0xC0, 0x07);
  s.put(2, 'A', 0x07);
  s.put(3, 0xDB, 0x07);  // full block: 9 wide
  s.put(4, 0xB2, 0x07);  // dark shade: below C0h, 8 wide
  const FrameImage image = compose(plainFrame(), s);
  for (int y = 0; y < 16; ++y) {
    SCOPED_TRACE(y);
    // Cells are nine pixels wide, so cell n has its ninth column at x = 9n + 8. For line graphics
    // it is compared with column 7, not with a fixed colour, since rows off the stroke are blank
    // in both.
    EXPECT_EQ(pixel(image, 8, y), pixel(image, 7, y));
    EXPECT_EQ(pixel(image, 9 + 8, y), pixel(image, 9 + 7, y));
    EXPECT_EQ(pixel(image, 18 + 8, y), rgb(0));
    EXPECT_EQ(pixel(image, 27 + 8, y), rgb(7));
    EXPECT_EQ(pixel(image, 36 + 8, y), rgb(0));
  }
}

TEST(Composer, StartAddressAndPresetRowScanShiftThePicture) {
  const Screen s = charsetAndColours();
  const FrameImage base = compose(plainFrame(), s);
  ScannedFrame f = plainFrame();
  f.startAddress = 80;
  f.presetRowScan = 5;
  const FrameImage moved = compose(f, s);
  // One row of 80 cells is 16 lines, and the preset row scan adds 5, so line y of the moved
  // picture is line y + 21 of the base. The loop stops where the base has no such line left.
  for (int y = 0; y + 21 < 400; ++y) {
    for (int x = 0; x < kW; x += 3) {
      ASSERT_EQ(pixel(moved, x, y), pixel(base, x, y + 21)) << x << "," << y;
    }
  }
}

TEST(Composer, StartAddressWrapsInsideTheTextMemory) {
  Screen s;
  s.put(0, 0xDB, 0x0C);
  ScannedFrame f = plainFrame();
  f.startAddress = 0xFFFF;  // the last cell, then cell 0
  const FrameImage image = compose(f, s);
  // Cell 0 on screen shows address 0xFFFF, so the block at address 0 appears in the second cell,
  // from x = 9.
  EXPECT_EQ(pixel(image, 9, 0), rgb(12));
}

TEST(Composer, BlinkOffHidesTheForegroundAndLimitsTheBackground) {
  Screen s;
  s.put(0, 0xDB, 0xC9);  // blink, background 12 -> 4, foreground 9
  ScannedFrame f = plainFrame();
  f.blinkPhaseOn = true;
  EXPECT_EQ(pixel(compose(f, s), 4, 4), rgb(9));
  f.blinkPhaseOn = false;
  const FrameImage off = compose(f, s);
  for (int y = 0; y < 16; ++y) {
    // A full block covers all nine columns, so a foreground pixel left showing anywhere in the
    // cell would fail here.
    for (int x = 0; x < 9; ++x) ASSERT_EQ(pixel(off, x, y), rgb(4));
  }
}

TEST(Composer, CursorOnlyInItsPhaseAndLines) {
  Screen s;
  s.put(0, ' ', 0x0A);
  ScannedFrame f = plainFrame();
  f.cursorVisible = true;
  f.cursorAddress = 0;
  f.cursorStart = 14;
  f.cursorEnd = 15;
  f.cursorPhaseOn = true;
  const FrameImage on = compose(f, s);
  EXPECT_EQ(pixel(on, 0, 13), rgb(0));
  EXPECT_EQ(pixel(on, 0, 14), rgb(10));
  // The cursor takes the cell's foreground colour and also fills the ninth column, although a
  // space is no line graphic.
  EXPECT_EQ(pixel(on, 8, 15), rgb(10));
  f.cursorPhaseOn = false;
  EXPECT_EQ(pixel(compose(f, s), 0, 14), rgb(0));
  f.cursorPhaseOn = true;
  f.cursorVisible = false;
  EXPECT_EQ(pixel(compose(f, s), 0, 14), rgb(0));
}

TEST(Composer, ColourZeroFollowsEachLinesDacEntry) {
  Screen s;
  s.put(0, ' ', 0x07);  // background 0
  s.put(1, ' ', 0x17);  // background 1
  ScannedFrame f = plainFrame();
  f.dac0[3] = {63, 0, 0};
  const FrameImage image = compose(f, s);
  EXPECT_EQ(pixel(image, 0, 3), 0xFF0000u);
  EXPECT_EQ(pixel(image, 0, 2), 0x000000u);
  EXPECT_EQ(pixel(image, 0, 4), 0x000000u);
  EXPECT_EQ(pixel(image, 9, 3), rgb(1));
}

TEST(Png, WritesIndexedImagesAndRejectsBadArguments) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "emulated_tests_indexed.png";
  const std::array<std::array<uint8_t, 3>, 2> palette{{{0, 0, 0}, {255, 128, 0}}};
  const std::vector<uint8_t> indices{0, 1, 1, 0, 1, 0};
  EXPECT_TRUE(writeIndexedPng(path, 3, 2, indices, palette, 9));
  EXPECT_GT(std::filesystem::file_size(path), 0u);
  const std::vector<uint8_t> outOfRange{0, 1, 2, 0, 1, 0};
  // Refused are an index of 2 with a two-entry palette, six indices for a 4 by 2 image, and a
  // directory that does not exist.
  EXPECT_FALSE(writeIndexedPng(path, 3, 2, outOfRange, palette, 9));
  EXPECT_FALSE(writeIndexedPng(path, 4, 2, indices, palette, 9));
  EXPECT_FALSE(writeIndexedPng("/nonexistent-dir/x.png", 3, 2, indices, palette, 9));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace platform::emulated
