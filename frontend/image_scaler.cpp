#include "frontend/image_scaler.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace frontend {
namespace {

float toLinear(uint8_t component) {
  const float c = static_cast<float>(component) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

uint8_t toSrgb(float linear) {
  const float l = std::clamp(linear, 0.0f, 1.0f);
  const float c = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
  return static_cast<uint8_t>(std::lround(c * 255.0f));
}

// The source pixels under each of `out` output pixels along one axis of
// `in` source pixels, with the share of the output pixel each covers. In
// units of 1/(in x out) of the axis, source pixel s spans [s x out,
// (s + 1) x out) and output pixel o spans [o x in, (o + 1) x in).
struct Taps {
  std::vector<int> first;  // per output pixel, its first entry in source/weight
  std::vector<int> source;
  std::vector<float> weight;

  Taps(int in, int out) {
    const int64_t inUnits = in, outUnits = out;
    for (int o = 0; o < out; ++o) {
      first.push_back(static_cast<int>(source.size()));
      const int64_t begin = o * inUnits, end = (o + 1) * inUnits;
      for (int64_t s = begin / outUnits; s < in && s * outUnits < end; ++s) {
        const int64_t covered = std::min(end, (s + 1) * outUnits) - std::max(begin, s * outUnits);
        source.push_back(static_cast<int>(s));
        weight.push_back(static_cast<float>(covered) / static_cast<float>(inUnits));
      }
    }
    first.push_back(static_cast<int>(source.size()));
  }
};

}  // namespace

std::pair<int, int> scaledSize(int width, int height, int longSide) {
  const auto other = [longSide](int shorter, int longer) {
    return std::max<int>(1, static_cast<int>(std::lround(static_cast<double>(shorter) * longSide / longer)));
  };
  if (width >= height) return {longSide, other(height, width)};
  return {other(width, height), longSide};
}

RgbImage scaleArtImage(const ArtImage& image, int width, int height) {
  RgbImage out;
  if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) return out;
  std::array<std::array<float, 3>, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) palette[i][c] = toLinear(image.palette[i][c]);
  }
  const Taps across(image.width, width), down(image.height, height);

  // Across first, every source row into `width` linear pixels.
  const std::size_t outRow = static_cast<std::size_t>(width) * 3;
  std::vector<float> rows(static_cast<std::size_t>(image.height) * outRow);
  std::vector<uint8_t> indices(static_cast<std::size_t>(image.width));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) indices[static_cast<std::size_t>(x)] = image.pixel(x, y);
    float* row = &rows[static_cast<std::size_t>(y) * outRow];
    for (int o = 0; o < width; ++o) {
      for (int t = across.first[o]; t < across.first[o + 1]; ++t) {
        const auto& colour = palette[indices[static_cast<std::size_t>(across.source[t])]];
        for (std::size_t c = 0; c < 3; ++c) row[o * 3 + c] += across.weight[t] * colour[c];
      }
    }
  }

  // Then down each column.
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<std::size_t>(height) * outRow);
  std::vector<float> sum(outRow);
  for (int o = 0; o < height; ++o) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (int t = down.first[o]; t < down.first[o + 1]; ++t) {
      const float* row = &rows[static_cast<std::size_t>(down.source[t]) * outRow];
      for (std::size_t i = 0; i < outRow; ++i) sum[i] += down.weight[t] * row[i];
    }
    uint8_t* target = &out.rgb[static_cast<std::size_t>(o) * outRow];
    for (std::size_t i = 0; i < outRow; ++i) target[i] = toSrgb(sum[i]);
  }
  return out;
}

}  // namespace frontend
