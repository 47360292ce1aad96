#include "frontend/sharp_scaler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::emulated::FrameImage;

// A frame whose source row y is the grey level y % 2 * 255 in every pixel:
// alternate black and white lines, the hardest case for a scaler.
FrameImage stripes() {
  FrameImage image;
  image.pixels.assign(FrameImage::kWidth * FrameImage::kHeight, 0);
  for (int y = 0; y < FrameImage::kHeight; ++y) {
    const uint32_t grey = (y % 2) ? 0xFFFFFFu : 0;
    for (int x = 0; x < FrameImage::kWidth; ++x) image.pixels[y * FrameImage::kWidth + x] = grey;
  }
  return image;
}

TEST(SharpScaler, WholeMultiplesRepeatPixelsAndOtherSizesBlendOnlyNeighbours) {
  struct Case {
    std::string name;
    int width;
    int height;
    int blendedRowsAtMost;  // rows that are neither black nor white
  };
  const std::vector<Case> cases = {
      {"the frame's own size", 720, 400, 0},
      {"twice", 1440, 800, 0},
      {"4:3 at 720x540", 720, 540, 400},
      {"4:3 at 1440x1080", 1440, 1080, 400},
  };
  const FrameImage image = stripes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frontend::SharpScaler scaler;
    scaler.resize(c.width, c.height);
    ASSERT_EQ(scaler.width(), c.width);
    ASSERT_EQ(scaler.height(), c.height);
    std::vector<uint32_t> out(static_cast<std::size_t>(c.width) * c.height, 0x123456);
    scaler.scale(image, out);
    int blended = 0;
    int whiteRows = 0;
    for (int y = 0; y < c.height; ++y) {
      const uint32_t first = out[static_cast<std::size_t>(y) * c.width];
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(out[static_cast<std::size_t>(y) * c.width + x], first) << y;
      // A grey pixel: the same level in all three channels.
      ASSERT_EQ(first & 0xFF, (first >> 8) & 0xFF);
      ASSERT_EQ(first & 0xFF, (first >> 16) & 0xFF);
      if (first != 0 && first != 0xFFFFFF) ++blended;
      if (first == 0xFFFFFF) ++whiteRows;
    }
    EXPECT_LE(blended, c.blendedRowsAtMost);
    EXPECT_GT(whiteRows, 0);
  }
}

TEST(SharpScaler, APitchWiderThanTheRowLeavesTheGapAlone) {
  frontend::SharpScaler scaler;
  scaler.resize(720, 400);
  const FrameImage image = stripes();
  const std::size_t pitch = 800;
  std::vector<uint32_t> out(pitch * 400, 0xABCDEF);
  scaler.scale(image, out, pitch);
  EXPECT_EQ(out[1 * pitch + 0], 0xFFFFFFu);
  EXPECT_EQ(out[1 * pitch + 719], 0xFFFFFFu);
  EXPECT_EQ(out[1 * pitch + 720], 0xABCDEFu);
}

}  // namespace
