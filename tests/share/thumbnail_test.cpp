// Thumbnails: the area-averaging scaler, and the viewer's --export with
// --size and --first-screen.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "frontend/image_scaler.h"
#include "tests/support/temp_folder.h"
#include "tests/terminal/png_reader.h"

namespace frontend {
namespace {

// A palette image of `width` x `height` from one index a pixel, with black
// as colour 0 and white as colour 15.
ArtImage paletteImage(int width, int height, const std::vector<uint8_t>& indices) {
  ArtImage image;
  image.clear(width, height);
  // Only entries 4 and 15 get a colour here, so tests that use other indices must fill in the
  // palette themselves, as the band test does.
  image.palette[15] = {255, 255, 255};
  image.palette[4] = {170, 0, 0};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t index = indices[static_cast<std::size_t>(y * width + x)];
      // Two pixels share a byte, the even x in the high half: indices 15, 4 pack to 0xF4. The OR
      // needs a row that starts at zero, and an index above 15 would spill out of its half.
      image.row(y)[static_cast<std::size_t>(x) / 2] |= static_cast<uint8_t>((x & 1) != 0 ? index : index << 4);
    }
  }
  return image;
}

TEST(ImageScaler, TheLongerSideTakesTheSizeTheOtherKeepsTheAspect) {
  struct Case {
    const char* name;
    int width, height, longSide;
    int expectedWidth, expectedHeight;
  };
  // The short side is rounded to the nearest pixel, not cut: 400 * 1024 / 720 is 568.9 and gives
  // 569, while 400 * 256 / 720 is 142.2 and gives 142. 16 * 8 / 720 would round to 0, so it is
  // held at 1.
  const Case cases[] = {
      {"first screen, 9-dot cells", 720, 400, 256, 256, 142},
      {"first screen, 8-dot cells", 640, 400, 256, 256, 160},
      {"255 rows, tall", 720, 4080, 256, 45, 256},
      {"square", 300, 300, 128, 128, 128},
      {"never below one pixel", 720, 16, 8, 8, 1},
      {"larger than the picture", 720, 400, 1024, 1024, 569},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scaledSize(c.width, c.height, c.longSide), std::make_pair(c.expectedWidth, c.expectedHeight));
  }
}

TEST(ImageScaler, EachPixelIsTheMeanInLinearLightOfTheAreaItCovers) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<uint8_t> indices;
    int outWidth, outHeight;
    std::vector<uint8_t> expectedRgb;
  };
  // Averaging the stored bytes would give about 128 for the checker, so 188 proves the mean is
  // taken in linear light. In the partial cover each output pixel spans 1.5 inputs: the first
  // holds 1 white and 0.5 black, two thirds of the light, which encodes to 213.
  const Case cases[] = {
      // Half white, half black: half the light, which sRGB writes as 188.
      {"checker to one pixel", 2, 2, {15, 0, 0, 15}, 1, 1, {188, 188, 188}},
      // Three pixels onto two: the middle one is shared half and half.
      {"partial cover", 3, 1, {15, 0, 0}, 2, 1, {213, 213, 213, 0, 0, 0}},
      {"one colour stays itself", 4, 2, {4, 4, 4, 4, 4, 4, 4, 4}, 2, 1, {170, 0, 0, 170, 0, 0}},
      {"growing repeats pixels", 2, 1, {15, 0}, 4, 1, {255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbImage scaled = scaleArtImage(paletteImage(c.width, c.height, c.indices), c.outWidth, c.outHeight);
    EXPECT_EQ(scaled.width, c.outWidth);
    EXPECT_EQ(scaled.height, c.outHeight);
    EXPECT_EQ(scaled.rgb, c.expectedRgb);
  }
}

// A picture that comes in bands, of any sizes, scales to the very bytes of
// the whole picture: shrinking, growing, and rows shared by two output rows.
TEST(ImageScaler, BandsOfAnySizeGiveTheWholePicturesResult) {
  constexpr int kWidth = 37, kHeight = 101;
  std::vector<uint8_t> indices;
  // The i / 13 term shifts the sequence every 13 pixels, so it does not simply repeat every 16,
  // and the modulo keeps each index within its half byte.
  for (int i = 0; i < kWidth * kHeight; ++i) indices.push_back(static_cast<uint8_t>((i * 7919 + i / 13) % 16));
  ArtImage picture = paletteImage(kWidth, kHeight, indices);
  // Each channel follows its own slope, so entry 15 is 255, 90, 75, and swapped channels or a
  // wrong index would show in the result.
  for (std::size_t i = 0; i < picture.palette.size(); ++i) {
    picture.palette[i] = {static_cast<uint8_t>(i * 17), static_cast<uint8_t>(255 - i * 11), static_cast<uint8_t>(i * 5)};
  }
  struct Case {
    const char* name;
    int width, height;
  };
  const Case cases[] = {{"shrunk", 5, 13}, {"grown", 50, 150}, {"one row", 37, 1}, {"rows cut in three", 11, 30}};
  for (const Case& c : cases) {
    const RgbImage whole = scaleArtImage(picture, c.width, c.height);
    // Most of these sizes do not divide 101, so the last band is short: bands of 16 end with 5
    // rows, bands of 100 with a single one.
    for (const int band : {1, 3, 16, 100, kHeight}) {
      SCOPED_TRACE(std::string(c.name) + ", bands of " + std::to_string(band));
      // The scaler gathers rows across calls, so each band size needs a fresh one, fed from top to
      // bottom before finish().
      ArtImageScaler scaler(kWidth, kHeight, picture.palette, c.width, c.height);
      for (int first = 0; first < kHeight; first += band) {
        const int rows = std::min(band, kHeight - first);
        // The band gets no palette from the test; the colours have to come from the one handed to
        // the scaler.
        ArtImage part;
        part.clear(kWidth, rows);
        for (int y = 0; y < rows; ++y) std::copy_n(picture.row(first + y), picture.rowBytes, part.row(y));
        scaler.add(part);
      }
      const RgbImage banded = scaler.finish();
      EXPECT_EQ(banded.width, whole.width);
      EXPECT_EQ(banded.height, whole.height);
      EXPECT_EQ(banded.rgb, whole.rgb);
    }
  }
  // A scaler given fewer rows than the picture has gives nothing.
  ArtImageScaler shortOfRows(kWidth, kHeight, picture.palette, 5, 5);
  ArtImage part;
  part.clear(kWidth, 10);
  shortOfRows.add(part);
  EXPECT_TRUE(shortOfRows.finish().rgb.empty());
}

TEST(ThumbnailExport, SizeAndFirstScreenGiveThePicturesAFileManagerAsksFor) {
  const test_support::TempFolder folder;
  // 40 rows of text: 640 lines drawn, 400 on the first screen.
  std::string art;
  for (int row = 0; row < 40; ++row)
    art += "\x1b[1;3" + std::to_string(row % 8) + "m row " + std::to_string(row) + "\r\n";
  folder.write("TALL.ANS", art);
  struct Case {
    const char* name;
    std::string options;
    int expectedWidth, expectedHeight;
    bool expectedRgb;
  };
  // 40 rows of 16 lines make 720 by 640, and 640 * 256 / 720 is 227.6, hence 228. Scaling blends
  // colours that the palette lacks, so scaled exports are expected as RGB and the unscaled one
  // keeps its palette.
  const Case cases[] = {
      {"thumbnail of the first screen", "--size=256 --first-screen", 256, 142, true},
      {"thumbnail of the whole art", "--size=256", 256, 228, true},
      {"8-dot cells: 640 by 640", "--size=100 --font-width=8", 100, 100, true},
      {"first screen unscaled", "--first-screen", 720, 400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path png = folder.path() / "out.png";
    // Without this, an export that wrote nothing could pass on the picture left by the case
    // before.
    std::filesystem::remove(png);
    // The options stay outside the quotes so that the shell splits them into separate arguments.
    const std::string command = std::string("'") + VIEWER_BINARY + "' --export='" + png.string() + "' " + c.options +
                                " '" + (folder.path() / "TALL.ANS").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto image = terminal_test::readRgbPng(png);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, c.expectedWidth);
    EXPECT_EQ(image->height, c.expectedHeight);
    int bitDepth = 0, colours = 0;
    EXPECT_EQ(terminal_test::pngIsPalette(png, bitDepth, colours), !c.expectedRgb);
  }
  // These cover a size on either side of the range, one that is no number, a missing value, and a
  // value given to a plain switch.
  for (const char* bad : {"--size=0", "--size=4097", "--size=big", "--size", "--first-screen=1"}) {
    SCOPED_TRACE(bad);
    const std::string command = std::string("'") + VIEWER_BINARY + "' --export=/dev/null " + bad + " '" +
                                (folder.path() / "TALL.ANS").string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so the 2 has to be extracted; the zero
    // check above needs no such step.
    EXPECT_EQ(WEXITSTATUS(status), 2);
  }
}

}  // namespace
}  // namespace frontend
