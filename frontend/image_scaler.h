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

#include <cstdint>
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

}  // namespace frontend
