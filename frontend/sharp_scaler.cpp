#include "frontend/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace frontend {

namespace {

// Blends two 0x00RRGGBB pixels, b weighted w / 256; two channels a multiply.
uint32_t blend(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = 256 - w;
  const uint32_t redBlue = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * w) >> 8) & 0xFF00FF;
  const uint32_t green = (((a & 0x00FF00) * v + (b & 0x00FF00) * w) >> 8) & 0x00FF00;
  return redBlue | green;
}

}  // namespace

std::vector<SharpScaler::Tap> SharpScaler::taps(int source, int output) {
  std::vector<Tap> result(static_cast<std::size_t>(std::max(output, 0)));
  const int multiple = std::max(1, (output + source - 1) / source);
  const int prescaled = source * multiple;
  for (int n = 0; n < output; ++n) {
    // The centre of output pixel n on the grid of whole multiples.
    const double p = (n + 0.5) * prescaled / output - 0.5;
    const int q = std::clamp(static_cast<int>(std::floor(p)), 0, prescaled - 1);
    const double fraction = std::clamp(p - q, 0.0, 1.0);
    Tap& tap = result[static_cast<std::size_t>(n)];
    tap.first = q / multiple;
    // Only a step that crosses into the next source pixel blends.
    if (q + 1 < prescaled && (q + 1) / multiple != tap.first) {
      tap.weight = static_cast<uint32_t>(std::lround(fraction * 256));
      if (tap.weight >= 256) {
        ++tap.first;
        tap.weight = 0;
      }
    }
  }
  return result;
}

void SharpScaler::resize(int width, int height, int sourceWidth, int sourceHeight) {
  sourceWidth_ = sourceWidth;
  sourceHeight_ = sourceHeight;
  columns_ = taps(sourceWidth, width);
  rows_ = taps(sourceHeight, height);
  identityColumns_ = width == sourceWidth;
  line_.assign(static_cast<std::size_t>(sourceWidth), 0);
}

template <typename SourceRow>
void SharpScaler::scaleRows(SourceRow&& sourceRow, std::span<uint32_t> out, std::size_t pitch) {
  const std::size_t outWidth = columns_.size();
  if (pitch == 0) pitch = outWidth;
  const auto sourceWidth = static_cast<std::size_t>(sourceWidth_);
  for (std::size_t y = 0; y < rows_.size(); ++y) {
    const Tap row = rows_[y];
    const uint32_t* source = sourceRow(row.first);
    if (row.weight != 0) {
      // Byte by byte, which the compiler turns into vector arithmetic.
      const auto* a = reinterpret_cast<const uint8_t*>(source);
      const auto* b = reinterpret_cast<const uint8_t*>(sourceRow(row.first + 1));
      // Without columns to scale, straight into the output.
      uint32_t* const into = identityColumns_ ? out.data() + y * pitch : line_.data();
      auto* blended = reinterpret_cast<uint8_t*>(into);
      const uint16_t w = static_cast<uint16_t>(row.weight);
      const uint16_t v = static_cast<uint16_t>(256 - row.weight);
      for (std::size_t i = 0; i < sourceWidth * sizeof(uint32_t); ++i) {
        blended[i] = static_cast<uint8_t>((a[i] * v + b[i] * w) >> 8);
      }
      if (identityColumns_) continue;
      source = line_.data();
    }
    uint32_t* target = out.data() + y * pitch;
    if (identityColumns_) {
      std::memcpy(target, source, sourceWidth * sizeof(uint32_t));
      continue;
    }
    for (std::size_t x = 0; x < outWidth; ++x) {
      const Tap column = columns_[x];
      const uint32_t a = source[column.first];
      target[x] = column.weight == 0 ? a : blend(a, source[column.first + 1], column.weight);
    }
  }
}

void SharpScaler::scale(const platform::emulated::FrameImage& image, std::span<uint32_t> out, std::size_t pitch) {
  // A picture of another size than the taps were made for has no place.
  if (image.width != sourceWidth_ || image.height != sourceHeight_ ||
      image.pixels.size() != static_cast<std::size_t>(sourceWidth_) * static_cast<std::size_t>(sourceHeight_)) {
    return;
  }
  const auto sourceWidth = static_cast<std::size_t>(sourceWidth_);
  scaleRows([&](int r) { return image.pixels.data() + static_cast<std::size_t>(r) * sourceWidth; }, out, pitch);
}

void SharpScaler::scale(platform::emulated::LineComposer& composer, std::span<uint32_t> out, std::size_t pitch) {
  if (composer.width() != sourceWidth_ || composer.height() != sourceHeight_) return;
  const auto sourceWidth = static_cast<std::size_t>(sourceWidth_);
  for (auto& row : composed_) row.resize(sourceWidth);
  composedRow_ = {-1, -1};
  // The rows are asked for in order, r and r + 1 at most: two buffers hold them.
  scaleRows(
      [&](int r) {
        const auto slot = static_cast<std::size_t>(r) % 2;
        if (composedRow_[slot] != r) {
          composer.composeLine(r, composed_[slot].data());
          composedRow_[slot] = r;
        }
        return static_cast<const uint32_t*>(composed_[slot].data());
      },
      out, pitch);
}

}  // namespace frontend
