#include "frontend/picture_shape.h"

namespace frontend {

PictureShape pictureShape(int pictureWidth, int pictureHeight, int textWidth, platform::HostShowing::Shape shape,
                          int textHeight) {
  if (shape == platform::HostShowing::Shape::Square || textWidth <= 0 || textHeight <= 0) {
    return PictureShape{pictureWidth, pictureHeight};
  }
  constexpr int kTextShapeWidth = 720, kTextShapeHeight = 540;
  return PictureShape{kTextShapeWidth * pictureWidth / textWidth,
                      kTextShapeHeight * pictureHeight / textHeight};
}

}  // namespace frontend
