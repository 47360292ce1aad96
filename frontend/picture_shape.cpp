/*
 * Turns a picture's size in dots into a window's proportions, then lowers the wanted scale step by
 * step until both sides fit the desktop.
 */
#include "frontend/picture_shape.h"

#include <cstdint>

#include "platform/emulated/vga/scan_out.h"

namespace frontend {

PictureShape pictureShape(int pictureWidth, int pictureHeight, int textWidth, platform::HostShowing::Shape shape,
                          int textHeight) {
  if (shape == platform::HostShowing::Shape::Square || textWidth <= 0 || textHeight <= 0) {
    return PictureShape{pictureWidth, pictureHeight};
  }
  constexpr int kTextShapeWidth = 720, kTextShapeHeight = 540;
  // Multiplied before dividing, so only the final result is truncated: 656 dots around 640 of text
  // give 720 * 656 / 640 = 738.
  return PictureShape{kTextShapeWidth * pictureWidth / textWidth,
                      kTextShapeHeight * pictureHeight / textHeight};
}

unsigned fittingScale(PictureShape shape, unsigned scale, int desktopWidth, int desktopHeight) {
  if (desktopWidth <= 0 || desktopHeight <= 0 || shape.width <= 0 || shape.height <= 0) return scale;
  const auto fits = [&](unsigned multiple) {
    // In 64 bits, so that a large multiple cannot wrap round and seem to fit.
    return int64_t{shape.width} * multiple <= desktopWidth && int64_t{shape.height} * multiple <= desktopHeight;
  };
  while (scale > 1 && !fits(scale)) --scale;
  return scale;
}

}  // namespace frontend
