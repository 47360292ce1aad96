// Reading PNG files back (the tests' golden images), with libpng.
#include <png.h>

#include <vector>

#include "frontend/picture/png.h"

namespace platform::emulated {

std::optional<FrameImage> readPng(const std::filesystem::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
  // Pictures of a frame: text areas of 640 or 720 dots, with a border.
  constexpr png_uint_32 kLargest = 1024;
  if (png.width == 0 || png.height == 0 || png.width > kLargest || png.height > kLargest) {
    png_image_free(&png);
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  FrameImage image;
  image.width = image.textWidth = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(std::size_t{png.width} * png.height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = uint32_t{rgb[i * 3]} << 16 | uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2];
  }
  return image;
}

}  // namespace platform::emulated
