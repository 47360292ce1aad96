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

// `pixels` of line a blended with line b, b weighted w / 256, into `out`:
// byte by byte, which the compiler turns into vector arithmetic.
void blendLines(const uint32_t* a, const uint32_t* b, uint32_t* out, std::size_t pixels, uint32_t weight) {
  const auto* from = reinterpret_cast<const uint8_t*>(a);
  const auto* to = reinterpret_cast<const uint8_t*>(b);
  auto* blended = reinterpret_cast<uint8_t*>(out);
  const auto w = static_cast<uint16_t>(weight);
  const auto v = static_cast<uint16_t>(256 - weight);
  for (std::size_t i = 0; i < pixels * sizeof(uint32_t); ++i) {
    blended[i] = static_cast<uint8_t>((from[i] * v + to[i] * w) >> 8);
  }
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
      // Without columns to scale, straight into the output.
      uint32_t* const into = identityColumns_ ? out.data() + y * pitch : line_.data();
      blendLines(source, sourceRow(row.first + 1), into, sourceWidth, row.weight);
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

SharpScaler::Rows SharpScaler::scale(platform::emulated::LineComposer& composer, std::span<uint32_t> out,
                                     std::size_t pitch, std::span<const uint8_t> changedSource) {
  if (composer.width() != sourceWidth_ || composer.height() != sourceHeight_) return {};
  if (!changedSource.empty() && changedSource.size() != static_cast<std::size_t>(sourceHeight_)) changedSource = {};
  const std::size_t outWidth = columns_.size();
  if (pitch == 0) pitch = outWidth;
  const auto sourceWidth = static_cast<std::size_t>(sourceWidth_);
  for (auto& row : composed_) row.resize(sourceWidth);
  // The rows are asked for in order, r and r + 1 at most: two places hold
  // them, row r at held[r % 2] while heldRow[r % 2] is r.
  std::array<const uint32_t*, 2> held{};
  std::array<int, 2> heldRow{-1, -1};
  const auto sourceRow = [&](int r, uint32_t* into) {
    const auto slot = static_cast<std::size_t>(r) % 2;
    if (heldRow[slot] != r) {
      held[slot] = composer.line(r, into != nullptr ? into : composed_[slot].data());
      heldRow[slot] = r;
    }
    return held[slot];
  };
  const auto changed = [&](int r) { return changedSource.empty() || changedSource[static_cast<std::size_t>(r)] != 0; };
  Rows written{static_cast<int>(rows_.size()), 0};
  for (std::size_t y = 0; y < rows_.size(); ++y) {
    const Tap row = rows_[y];
    const bool blends = row.weight != 0;
    if (!changed(row.first) && !(blends && changed(row.first + 1))) continue;
    written.first = std::min(written.first, static_cast<int>(y));
    written.end = static_cast<int>(y) + 1;
    uint32_t* target = out.data() + y * pitch;
    const uint32_t* source = nullptr;
    if (!blends) {
      if (identityColumns_) {
        // Composed straight into its place, unless it is at hand already.
        if (const uint32_t* at = sourceRow(row.first, target); at != target) {
          std::memcpy(target, at, sourceWidth * sizeof(uint32_t));
        }
        continue;
      }
      source = sourceRow(row.first, nullptr);
    } else {
      const uint32_t* a = sourceRow(row.first, nullptr);
      const uint32_t* b = sourceRow(row.first + 1, nullptr);
      // Without columns to scale, straight into the output.
      uint32_t* const into = identityColumns_ ? target : line_.data();
      blendLines(a, b, into, sourceWidth, row.weight);
      if (identityColumns_) continue;
      source = line_.data();
    }
    for (std::size_t x = 0; x < outWidth; ++x) {
      const Tap column = columns_[x];
      const uint32_t a = source[column.first];
      target[x] = column.weight == 0 ? a : blend(a, source[column.first + 1], column.weight);
    }
  }
  if (written.end == 0) written.first = 0;
  return written;
}

}  // namespace frontend
