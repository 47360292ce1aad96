#include "frontend/picture_shape.h"

#include "platform/emulated/vga/scan_out.h"

namespace frontend {

PictureShape pictureShape(int pictureWidth, int pictureHeight, int textWidth, platform::HostShowing::Shape shape) {
  if (shape == platform::HostShowing::Shape::Square || textWidth <= 0) {
    return PictureShape{pictureWidth, pictureHeight};
  }
  constexpr int kTextShapeWidth = 720, kTextShapeHeight = 540;
  return PictureShape{kTextShapeWidth * pictureWidth / textWidth,
                      kTextShapeHeight * pictureHeight / platform::emulated::kScanLines};
}

}  // namespace frontend
