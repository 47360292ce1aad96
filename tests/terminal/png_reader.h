// A PNG file of any size decoded to RGB with libpng, for comparing images.
#pragma once

#include <png.h>

#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace terminal_test {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

inline std::optional<RgbImage> readRgbPng(const std::filesystem::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  RgbImage image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = uint32_t{rgb[i * 3]} << 16 | uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2];
  }
  return image;
}

// The colour type and bit depth as the file's header gives them.
inline bool pngIsPalette(const std::filesystem::path& path, int& bitDepth, int& colours) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  colours = static_cast<int>(png.colormap_entries);
  const bool palette = (png.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  png_image_free(&png);
  // The simplified API does not give the bit depth; read it from IHDR.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t header[26] = {};
  const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
  std::fclose(file);
  if (!read) return false;
  bitDepth = header[24];
  return palette && header[25] == 3;
}

// The rows of a palette PNG of any height as the file packs them, one at a
// time to `row(y, pixels)`, through libpng's row reader (a tall export
// whole in RGB would take gigabytes); the size in `width` and `height`.
// False when the file cannot be read or is no palette image.
inline bool readPaletteRows(const std::filesystem::path& path, int& width, int& height,
                            const std::function<void(int, const uint8_t*)>& row) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = info != nullptr;
  std::vector<uint8_t> pixels;
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    pixels.resize(png_get_rowbytes(png, info));
    for (int y = 0; ok && y < height; ++y) {
      png_read_row(png, pixels.data(), nullptr);
      row(y, pixels.data());
    }
    if (ok) png_read_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return ok;
}

}  // namespace terminal_test
