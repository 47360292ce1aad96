#include "platform/emulated/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace platform::emulated {
namespace {

// libpng reports errors by longjmp to the setjmp in the writer; nothing with
// a destructor is created between the two.
struct PngFile {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngFile() {
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (file != nullptr) std::fclose(file);
  }
};

bool writeRows(const std::filesystem::path& path, int width, int height, int bitDepth,
               int colourType, std::span<const std::array<uint8_t, 3>> palette,
               int compressionLevel, std::vector<png_bytep>& rows) {
  PngFile f;
  f.file = std::fopen(path.c_str(), "wb");
  if (f.file == nullptr) return false;
  f.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (f.png == nullptr) return false;
  f.info = png_create_info_struct(f.png);
  if (f.info == nullptr) return false;
  std::vector<png_color> colours;
  for (const auto& c : palette) colours.push_back(png_color{c[0], c[1], c[2]});
  if (setjmp(png_jmpbuf(f.png))) return false;
  png_init_io(f.png, f.file);
  png_set_compression_level(f.png, compressionLevel);
  png_set_IHDR(f.png, f.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(f.png, f.info, colours.data(), static_cast<int>(colours.size()));
  }
  png_write_info(f.png, f.info);
  png_write_image(f.png, rows.data());
  png_write_end(f.png, nullptr);
  return std::fflush(f.file) == 0;
}

}  // namespace

bool writePng(const std::filesystem::path& path, const FrameImage& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  const auto width = static_cast<std::size_t>(image.width);
  const std::size_t pixels = width * static_cast<std::size_t>(image.height);
  if (image.pixels.size() != pixels) return false;
  std::vector<uint8_t> rgb(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i) {
    const uint32_t p = image.pixels[i];
    rgb[i * 3] = static_cast<uint8_t>(p >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(p >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(p);
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = &rgb[y * width * 3];
  return writeRows(path, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, {}, 6, rows);
}

bool writeIndexedPng(const std::filesystem::path& path, int width, int height,
                     std::span<const uint8_t> indices,
                     std::span<const std::array<uint8_t, 3>> palette, int compressionLevel) {
  if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 256) return false;
  if (indices.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return false;
  }
  if (compressionLevel < 0 || compressionLevel > 9) return false;
  for (uint8_t index : indices) {
    if (index >= palette.size()) return false;
  }
  std::vector<uint8_t> copy(indices.begin(), indices.end());
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = &copy[y * static_cast<std::size_t>(width)];
  }
  return writeRows(path, width, height, 8, PNG_COLOR_TYPE_PALETTE, palette, compressionLevel,
                   rows);
}

bool writePackedIndexedPng(const std::filesystem::path& path, int width, int height, int bitDepth,
                           std::span<const uint8_t> packedRows,
                           std::span<const std::array<uint8_t, 3>> palette, int compressionLevel) {
  if (width <= 0 || height <= 0 || palette.empty()) return false;
  if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8) return false;
  if (palette.size() > (std::size_t{1} << bitDepth)) return false;
  if (compressionLevel < 0 || compressionLevel > 9) return false;
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitDepth) + 7) / 8;
  if (packedRows.size() != rowBytes * static_cast<std::size_t>(height)) return false;
  // libpng reads the rows and never writes them.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = const_cast<png_bytep>(packedRows.data() + y * rowBytes);
  }
  return writeRows(path, width, height, bitDepth, PNG_COLOR_TYPE_PALETTE, palette,
                   compressionLevel, rows);
}

bool writeRgbPng(const std::filesystem::path& path, int width, int height,
                 std::span<const uint8_t> rgb, int compressionLevel) {
  if (width <= 0 || height <= 0 || compressionLevel < 0 || compressionLevel > 9) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  if (rgb.size() != rowBytes * static_cast<std::size_t>(height)) return false;
  // libpng reads the rows and never writes them.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = const_cast<png_bytep>(rgb.data() + y * rowBytes);
  }
  return writeRows(path, width, height, 8, PNG_COLOR_TYPE_RGB, {}, compressionLevel, rows);
}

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
