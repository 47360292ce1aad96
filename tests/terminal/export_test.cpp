// Art files to PNG: the image is the composer's picture of the drawn rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend/export.h"
#include "platform/emulated/composer.h"
#include "platform/emulated/vga_tables.h"
#include "tests/support/art_rig.h"
#include "tests/terminal/png_reader.h"

namespace {

namespace fs = std::filesystem;
using frontend::ArtImage;
using platform::emulated::FrameImage;
using platform::emulated::ScannedFrame;

// Every code in every colour pair that matters: all 256 glyphs with the
// line-drawing range at its 9th column, bright and blinking attributes.
std::string allGlyphsArt() {
  std::string art;
  for (int row = 0; row < 8; ++row) {
    art += "\x1b[" + std::to_string(row + 1) + ";1H";
    art += "\x1b[0;" + std::to_string(30 + row) + ";" + std::to_string(47 - row) + (row % 2 ? ";1" : "") +
           (row % 3 == 0 ? ";5" : "") + "m";
    for (int column = 0; column < 32; ++column) {
      const int code = row * 32 + column;
      // The reader and interpreter act on these; their glyphs come below.
      if (code == 0x07 || code == 0x08 || code == 0x09 || (code >= 0x0A && code <= 0x0D) ||
          code == 0x1A || code == 0x1B) {
        art += '.';
      } else {
        art += static_cast<char>(code);
      }
    }
  }
  art += "\x1b[12;1H\x1b[0;1;33;44m\xc4\xc4\xc0\xdf\xdb\xb0\xb1\xb2\xde\xdd done";
  return art;
}

// The frame the VGA shows of canvas rows 1-25 in the blink-on phase.
FrameImage composedScreen(test_support::ArtRig& rig) {
  ScannedFrame frame;
  frame.palette = rig.pc.dac();
  for (auto& line : frame.dac0) line = frame.palette[0];
  frame.blinkPhaseOn = true;
  frame.cursorVisible = false;
  FrameImage image;
  platform::emulated::composeFrame(frame, rig.pc.textMemory(), image);
  return image;
}

uint32_t rgbOf(const ArtImage& image, int x, int y) {
  const auto& c = image.palette[image.pixel(x, y)];
  return uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
}

TEST(ExportTest, TheImageIsTheComposedScreenInBothCellWidths) {
  test_support::ArtRig rig;
  rig.render(allGlyphsArt());
  const FrameImage screen = composedScreen(rig);
  for (const int cellWidth : {9, 8}) {
    SCOPED_TRACE(cellWidth);
    ArtImage image;
    frontend::drawCanvasImage(rig.pc.textMemory(), 25, rig.pc.dac(), cellWidth, image);
    ASSERT_EQ(image.width, 80 * cellWidth);
    ASSERT_EQ(image.height, 400);
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < image.width; ++x) {
        // 8-dot cells are the 9-dot ones without their ninth column.
        const int composedX = cellWidth == 9 ? x : x / 8 * 9 + x % 8;
        ASSERT_EQ(rgbOf(image, x, y), screen.pixels[static_cast<std::size_t>(y * 720 + composedX)])
            << "x " << x << " y " << y;
      }
    }
  }
}

TEST(ExportTest, TheImageHoldsTheDrawnRowsAndAtLeastAScreen) {
  struct Case {
    const char* name;
    std::string art;
    int rows;
  };
  std::string thirty, threeHundred;
  for (int i = 0; i < 30; ++i) thirty += "line\r\n";
  for (int i = 0; i < 300; ++i) threeHundred += "line\r\n";
  const Case cases[] = {
      {"empty file", "", 25},
      {"three lines", "a\r\nb\r\nc\r\n", 25},
      {"thirty lines", thirty, 30},
      {"more than the canvas", threeHundred, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempFolder folder;
    folder.write("art.ans", c.art);
    frontend::ExportSettings settings;
    settings.drives = {{'C', "/"}};
    settings.currentDirectory = folder.path();
    std::string error;
    const fs::path png = folder.path() / "out.png";
    ASSERT_TRUE(frontend::exportArtFile(folder.path() / "art.ans", png, settings, error)) << error;
    int bitDepth = 0, colours = 0;
    ASSERT_TRUE(terminal_test::pngIsPalette(png, bitDepth, colours));
    EXPECT_EQ(bitDepth, 4);
    EXPECT_EQ(colours, 16);
    const auto image = terminal_test::readRgbPng(png);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 720);
    EXPECT_EQ(image->height, c.rows * 16);
  }
}

TEST(ExportTest, FilesThatCannotBeReadGiveAMessage) {
  test_support::TempFolder folder;
  fs::create_directory(folder.path() / "sub");
  frontend::ExportSettings settings;
  settings.drives = {{'C', "/"}};
  settings.currentDirectory = folder.path();
  struct Case {
    const char* name;
    fs::path file;
    const char* message;
  };
  const Case cases[] = {
      {"missing", folder.path() / "none.ans", "No such file"},
      {"a folder", folder.path() / "sub", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(frontend::exportArtFile(c.file, folder.path() / "out.png", settings, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_NE(error.find(c.file.string()), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder.path() / "out.png"));
  }
}

TEST(ExportTest, OutputNames) {
  test_support::TempFolder folder;
  const std::string existing = (folder.path()).string();
  EXPECT_EQ(frontend::exportPathFor("art/ONE.ANS", "out/"), fs::path("out/ONE.ANS.png"));
  EXPECT_EQ(frontend::exportPathFor("art/ONE.ANS", existing), folder.path() / "ONE.ANS.png");
  EXPECT_EQ(frontend::exportPathFor("art/ONE.ANS", "picture.png"), fs::path("picture.png"));
}

}  // namespace
