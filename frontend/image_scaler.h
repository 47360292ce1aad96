// Art images scaled to a given size for thumbnails and icons.
//
// Each output pixel is the mean of the source area it covers (a box filter
// over the exact footprint, partly covered pixels by their share): the right
// filter for shrinking pixel art, since every dot counts in proportion and
// none is skipped or smeared beyond its own area. The mean is taken in
// linear light, as the eye averages a CRT's dots from a distance, so a
// 50% shade of white on black comes out as mid-grey light, not as the
// darker sRGB value 128.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "frontend/export.h"

namespace frontend {

// 8-bit sRGB, three bytes a pixel, row-major.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// The size of a width x height picture whose longer side becomes
// `longSide`, the other side in proportion, rounded, at least 1.
std::pair<int, int> scaledSize(int width, int height, int longSide);

// `image` resampled to width x height by area averaging.
RgbImage scaleArtImage(const ArtImage& image, int width, int height);

// The same for a picture that comes a band of rows at a time, top to
// bottom: it holds the sums of the output rows (the output's size in
// floats), never the source, so a picture of any height is scaled in the
// memory of one band. The result is exactly scaleArtImage's.
class ArtImageScaler {
 public:
  // A `sourceWidth` x `sourceHeight` picture of `palette`'s colours to
  // width x height.
  ArtImageScaler(int sourceWidth, int sourceHeight, const std::array<std::array<uint8_t, 3>, 16>& palette, int width,
                 int height);
  ~ArtImageScaler();
  ArtImageScaler(const ArtImageScaler&) = delete;
  ArtImageScaler& operator=(const ArtImageScaler&) = delete;

  // The next rows of the picture: `band` is as wide as the source.
  void add(const ArtImage& band);
  // The output once every source row has come; empty otherwise.
  RgbImage finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace frontend
