/*
 * Draws a notice as a band of text along the bottom of a pixel buffer and can take it off again.
 * noticeBand works out the band's place and scale, and drawNoticeBand darkens or fills its rows
 * and sets the glyphs' dots. SurfaceNotice wraps both for a surface that keeps its picture: lay
 * saves the pixels under the band before drawing, and lift copies them back, so a lift belongs
 * before the picture under the band is drawn again.
 */
#include "frontend/notice_overlay.h"

#include <algorithm>

#include "platform/emulated/fonts/rom_fonts.h"

namespace frontend {
namespace {

using platform::emulated::kRomFont8x16;

// The glyphs of the BIOS's 8x16 font, drawn by the front end itself.
constexpr std::size_t kFontRows = 16;
constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = static_cast<int>(kFontRows);
// Dots of space above and below the text, and beside it.
constexpr int kPadding = 3;
constexpr int kMargin = 8;
// A window this many pixels high, or more, draws each dot this many times
// over: 540 (mode 3 at 4:3) at 1, full HD at 2.
constexpr int kPixelsPerScale = 500;

constexpr uint32_t kWhite = 0xFFFFFF;
// The band keeps a quarter of the picture under it.
constexpr uint32_t kBandAlpha = 0xC0;

// Three dots at the foot of a cell: CP437 has no ellipsis.
constexpr uint8_t kEllipsisRows[kFontRows] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xDB, 0xDB, 0, 0, 0};

uint32_t darkened(uint32_t rgb) {
  // Each channel times 1 - alpha, in one multiply per pair of channels.
  constexpr uint32_t keep = 0x100 - kBandAlpha;
  // Red and blue share a multiply: FF00FFh times 40h is 3FC03FC0h, which fits 32 bits; the shift
  // gives 3FC03Fh, and the mask removes red's remainder from green's place, leaving 3F003Fh.
  const uint32_t redBlue = ((rgb & 0xFF00FF) * keep >> 8) & 0xFF00FF;
  const uint32_t green = ((rgb & 0x00FF00) * keep >> 8) & 0x00FF00;
  return redBlue | green;
}

}  // namespace

std::optional<NoticeBand> noticeBand(int width, int height) {
  NoticeBand band;
  // 1920x1080 gives scale 2, a band of 22 x 2 = 44 rows from row 1036, and (1920 - 32) / 16 = 118
  // columns.
  band.scale = std::max(1, height / kPixelsPerScale);
  band.height = (kGlyphHeight + 2 * kPadding) * band.scale;
  band.y = height - band.height;
  band.columns = (width - 2 * kMargin * band.scale) / (kGlyphWidth * band.scale);
  if (band.y < 0 || band.columns < 1) return std::nullopt;
  return band;
}

void drawNoticeBand(std::span<uint32_t> rows, std::size_t pitch, int width, const NoticeBand& band,
                    std::string_view glyphs, NoticePixels mode) {
  const auto rowAt = [&](int y) {
    return rows.subspan(static_cast<std::size_t>(y) * pitch, static_cast<std::size_t>(width));
  };
  // The last row needs `width` pixels, not a whole pitch, so a buffer may end there; a shorter one
  // is left undrawn.
  if (rows.size() < static_cast<std::size_t>(band.height - 1) * pitch + static_cast<std::size_t>(width)) return;
  for (int y = 0; y < band.height; ++y) {
    for (uint32_t& pixel : rowAt(y)) pixel = mode == NoticePixels::Over ? darkened(pixel) : kBandAlpha << 24;
  }
  const NoticeFit fit = fitNotice(glyphs, band.columns);
  const int dot = band.scale;
  const int columns = static_cast<int>(fit.glyphs.size()) + (fit.cut ? 1 : 0);
  for (int column = 0; column < columns; ++column) {
    // Stands one past the kept glyphs; fitNotice left that column free.
    const bool ellipsis = column == static_cast<int>(fit.glyphs.size());
    const uint8_t* glyph = ellipsis ? kEllipsisRows
                                    : &kRomFont8x16[static_cast<std::size_t>(static_cast<uint8_t>(
                                                        fit.glyphs[static_cast<std::size_t>(column)])) *
                                                    kFontRows];
    const int left = (kMargin + column * kGlyphWidth) * dot;
    for (int line = 0; line < kGlyphHeight; ++line) {
      const uint8_t bits = glyph[line];
      if (bits == 0) continue;
      for (int y = (kPadding + line) * dot; y < (kPadding + line + 1) * dot; ++y) {
        const std::span<uint32_t> row = rowAt(y);
        for (int x = 0; x < kGlyphWidth; ++x) {
          if ((bits & (0x80 >> x)) == 0) continue;
          for (int i = 0; i < dot; ++i) {
            row[static_cast<std::size_t>(left + x * dot + i)] =
                mode == NoticePixels::Over ? kWhite : 0xFF000000 | kWhite;
          }
        }
      }
    }
  }
}

bool SurfaceNotice::on(const Surface& surface) const {
  return laid_ && surface.pixels == where_.pixels && surface.width == where_.width && surface.height == where_.height &&
         surface.pitch == where_.pitch;
}

std::optional<SurfaceNotice::Rows> SurfaceNotice::lift(const Surface& surface) {
  // Another buffer, size or pitch means the kept pixels belong elsewhere, so they are given up,
  // not copied.
  if (!on(surface)) {
    laid_ = false;
    return std::nullopt;
  }
  laid_ = false;
  const auto width = static_cast<std::size_t>(surface.width);
  for (int y = 0; y < band_.height; ++y) {
    // under_ is packed at `width` a row, while the surface's rows lie `pitch` apart.
    std::copy_n(under_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * width), width,
                surface.pixels + static_cast<std::size_t>(band_.y + y) * surface.pitch);
  }
  return Rows{band_.y, band_.y + band_.height};
}

std::optional<SurfaceNotice::Rows> SurfaceNotice::lay(const Surface& surface, std::string_view glyphs) {
  // Comes first, or the old band would be saved as picture and darkened a second time.
  std::optional<Rows> lifted = lift(surface);
  const std::optional<NoticeBand> band = glyphs.empty() ? std::nullopt : noticeBand(surface.width, surface.height);
  // With no new band, the rows just restored still have to reach the caller as changed.
  if (!band) return lifted;
  band_ = *band;
  where_ = surface;
  const auto width = static_cast<std::size_t>(surface.width);
  under_.resize(width * static_cast<std::size_t>(band_.height));
  uint32_t* first = surface.pixels + static_cast<std::size_t>(band_.y) * surface.pitch;
  for (int y = 0; y < band_.height; ++y) {
    std::copy_n(first + static_cast<std::size_t>(y) * surface.pitch, width,
                under_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * width));
  }
  drawNoticeBand(std::span<uint32_t>(first, static_cast<std::size_t>(band_.height - 1) * surface.pitch + width),
                 surface.pitch, surface.width, band_, glyphs, NoticePixels::Over);
  laid_ = true;
  // These rows cover a lifted band too: a lift succeeds on the same surface size, which yields the
  // same band.
  return Rows{band_.y, band_.y + band_.height};
}

}  // namespace frontend
