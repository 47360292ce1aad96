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

// The sums are taken in the order the rows come, which is the order of each
// output pixel's taps: the floats come out as a whole-picture pass gives them.
struct ArtImageScaler::State {
  int sourceWidth;
  int sourceHeight;
  int width;
  int height;
  std::array<std::array<float, 3>, 16> palette{};
  Taps across;
  Taps down;
  std::size_t outRow;
  std::vector<float> sums;        // height rows of outRow
  std::vector<float> row;         // one source row across
  std::vector<uint8_t> indices;   // one source row's colours
  int nextRow = 0;                // the next source row to come
  int firstOpen = 0;              // the first output row still owed rows

  State(int inWidth, int inHeight, int outWidth, int outHeight)
      : sourceWidth(inWidth),
        sourceHeight(inHeight),
        width(outWidth),
        height(outHeight),
        across(inWidth, outWidth),
        down(inHeight, outHeight),
        outRow(static_cast<std::size_t>(outWidth) * 3),
        sums(static_cast<std::size_t>(outHeight) * outRow),
        row(outRow),
        indices(static_cast<std::size_t>(inWidth)) {}
};

ArtImageScaler::ArtImageScaler(int sourceWidth, int sourceHeight,
                               const std::array<std::array<uint8_t, 3>, 16>& palette, int width, int height) {
  if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) return;
  state_ = std::make_unique<State>(sourceWidth, sourceHeight, width, height);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) state_->palette[i][c] = toLinear(palette[i][c]);
  }
}

ArtImageScaler::~ArtImageScaler() = default;

void ArtImageScaler::add(const ArtImage& band) {
  if (!state_ || band.width != state_->sourceWidth) return;
  State& s = *state_;
  for (int y = 0; y < band.height && s.nextRow < s.sourceHeight; ++y, ++s.nextRow) {
    // Across first, the source row into `width` linear pixels.
    for (int x = 0; x < s.sourceWidth; ++x) s.indices[static_cast<std::size_t>(x)] = band.pixel(x, y);
    std::fill(s.row.begin(), s.row.end(), 0.0f);
    for (int o = 0; o < s.width; ++o) {
      for (int t = s.across.first[o]; t < s.across.first[o + 1]; ++t) {
        const auto& colour = s.palette[s.indices[static_cast<std::size_t>(s.across.source[t])]];
        for (std::size_t c = 0; c < 3; ++c) s.row[o * 3 + c] += s.across.weight[t] * colour[c];
      }
    }
    // Then into each output row it lies under, which are consecutive.
    while (s.firstOpen < s.height && s.down.source[s.down.first[s.firstOpen + 1] - 1] < s.nextRow) ++s.firstOpen;
    for (int o = s.firstOpen; o < s.height; ++o) {
      const int firstTap = s.down.first[o];
      if (firstTap == s.down.first[o + 1] || s.down.source[firstTap] > s.nextRow) break;
      const int tap = firstTap + (s.nextRow - s.down.source[firstTap]);
      float* sum = &s.sums[static_cast<std::size_t>(o) * s.outRow];
      for (std::size_t i = 0; i < s.outRow; ++i) sum[i] += s.down.weight[tap] * s.row[i];
    }
  }
}

RgbImage ArtImageScaler::finish() {
  RgbImage out;
  if (!state_ || state_->nextRow != state_->sourceHeight) return out;
  const State& s = *state_;
  out.width = s.width;
  out.height = s.height;
  out.rgb.resize(s.sums.size());
  for (std::size_t i = 0; i < s.sums.size(); ++i) out.rgb[i] = toSrgb(s.sums[i]);
  state_.reset();
  return out;
}

RgbImage scaleArtImage(const ArtImage& image, int width, int height) {
  ArtImageScaler scaler(image.width, image.height, image.palette, width, height);
  scaler.add(image);
  return scaler.finish();
}

}  // namespace frontend
