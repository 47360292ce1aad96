/*
 * Converts frame images, palette indices and RGB bytes to PNG through libpng, and reads small PNG
 * files back into a FrameImage. The encode functions check sizes and ranges, build a table of row
 * pointers and pass it to encodeRows, which appends the compressed stream to a byte vector. The
 * write functions encode into memory first and open the file only on success, so a refused image
 * leaves an existing file as it was. readPng uses libpng's simplified interface instead and needs
 * no setjmp.
 */
#include "platform/emulated/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace platform::emulated {
namespace {

// libpng reports errors by longjmp to the setjmp in the encoder; nothing with
// a destructor is created between the two.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Frees what was created on each return from encodeRows, including the one after a longjmp; info
  // is still null if its creation failed.
  ~PngWriter() {
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  }
};

extern "C" void appendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// A null flush callback would select libpng's default, which treats the io pointer as a FILE.
extern "C" void flushNothing(png_structp) {}

// Expects checked arguments and one pointer per row; on a libpng error it returns false and out
// may hold part of a stream.
bool encodeRows(int width, int height, int bitDepth, int colourType,
                std::span<const std::array<uint8_t, 3>> palette, int compressionLevel,
                std::vector<png_bytep>& rows, std::vector<uint8_t>& out) {
  out.clear();
  PngWriter w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (w.png == nullptr) return false;
  w.info = png_create_info_struct(w.png);
  if (w.info == nullptr) return false;
  // Filled before setjmp, so a jump back skips no destructor and the vector is released on the
  // early return.
  std::vector<png_color> colours;
  for (const auto& c : palette) colours.push_back(png_color{c[0], c[1], c[2]});
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_set_write_fn(w.png, &out, appendToVector, flushNothing);
  png_set_compression_level(w.png, compressionLevel);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(w.png, w.info, colours.data(), static_cast<int>(colours.size()));
  }
  png_write_info(w.png, w.info);
  png_write_image(w.png, rows.data());
  png_write_end(w.png, nullptr);
  return true;
}

bool writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose flushes buffered data, so a full disk may show only here; both results count.
  if (std::fclose(file) != 0) ok = false;
  return ok;
}

}  // namespace

bool encodePng(const FrameImage& image, std::vector<uint8_t>& out) {
  if (image.width <= 0 || image.height <= 0) return false;
  const auto width = static_cast<std::size_t>(image.width);
  const std::size_t pixels = width * static_cast<std::size_t>(image.height);
  // The loop below reads one entry per pixel, so a size mismatch is refused before out is touched.
  if (image.pixels.size() != pixels) return false;
  std::vector<uint8_t> rgb(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i) {
    const uint32_t p = image.pixels[i];
    // Each cast keeps the low 8 bits: 00FF8040h becomes FFh, 80h, 40h, and bits 24 to 31 are
    // dropped.
    rgb[i * 3] = static_cast<uint8_t>(p >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(p >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(p);
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = &rgb[y * width * 3];
  return encodeRows(image.width, image.height, 8, PNG_COLOR_TYPE_RGB, {}, 6, rows, out);
}

bool writePng(const std::filesystem::path& path, const FrameImage& image) {
  std::vector<uint8_t> bytes;
  return encodePng(image, bytes) && writeBytes(path, bytes);
}

bool writeIndexedPng(const std::filesystem::path& path, int width, int height,
                     std::span<const uint8_t> indices,
                     std::span<const std::array<uint8_t, 3>> palette, int compressionLevel) {
  if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 256) return false;
  if (indices.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return false;
  }
  if (compressionLevel < 0 || compressionLevel > 9) return false;
  // Each index must name a palette entry: with 16 colours, 15 passes and 16 is refused.
  for (uint8_t index : indices) {
    if (index >= palette.size()) return false;
  }
  // libpng's row pointers are not const, so they point into a copy, which must outlive the
  // encodeRows call.
  std::vector<uint8_t> copy(indices.begin(), indices.end());
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = &copy[y * static_cast<std::size_t>(width)];
  }
  std::vector<uint8_t> bytes;
  return encodeRows(width, height, 8, PNG_COLOR_TYPE_PALETTE, palette, compressionLevel, rows,
                    bytes) &&
         writeBytes(path, bytes);
}

bool encodePackedIndexedPng(int width, int height, int bitDepth,
                            std::span<const uint8_t> packedRows,
                            std::span<const std::array<uint8_t, 3>> palette, int compressionLevel,
                            std::vector<uint8_t>& out) {
  if (width <= 0 || height <= 0 || palette.empty()) return false;
  if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8) return false;
  // A pixel of n bits can select 2^n colours: at depth 4 a palette of 16 passes and 17 is refused.
  if (palette.size() > (std::size_t{1} << bitDepth)) return false;
  if (compressionLevel < 0 || compressionLevel > 9) return false;
  // Rows start on a byte boundary, so the bits round up: 9 pixels at depth 4 are 36 bits, 5 bytes.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitDepth) + 7) / 8;
  if (packedRows.size() != rowBytes * static_cast<std::size_t>(height)) return false;
  // libpng reads the rows and never writes them.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = const_cast<png_bytep>(packedRows.data() + y * rowBytes);
  }
  return encodeRows(width, height, bitDepth, PNG_COLOR_TYPE_PALETTE, palette, compressionLevel,
                    rows, out);
}

bool writePackedIndexedPng(const std::filesystem::path& path, int width, int height, int bitDepth,
                           std::span<const uint8_t> packedRows,
                           std::span<const std::array<uint8_t, 3>> palette, int compressionLevel) {
  std::vector<uint8_t> bytes;
  return encodePackedIndexedPng(width, height, bitDepth, packedRows, palette, compressionLevel,
                                bytes) &&
         writeBytes(path, bytes);
}

bool encodeRgbPng(int width, int height, std::span<const uint8_t> rgb, int compressionLevel,
                  std::vector<uint8_t>& out) {
  if (width <= 0 || height <= 0 || compressionLevel < 0 || compressionLevel > 9) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  if (rgb.size() != rowBytes * static_cast<std::size_t>(height)) return false;
  // libpng reads the rows and never writes them.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = const_cast<png_bytep>(rgb.data() + y * rowBytes);
  }
  return encodeRows(width, height, 8, PNG_COLOR_TYPE_RGB, {}, compressionLevel, rows, out);
}

bool writeRgbPng(const std::filesystem::path& path, int width, int height,
                 std::span<const uint8_t> rgb, int compressionLevel) {
  std::vector<uint8_t> bytes;
  return encodeRgbPng(width, height, rgb, compressionLevel, bytes) && writeBytes(path, bytes);
}

std::optional<FrameImage> readPng(const std::filesystem::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
  // Pictures of a frame: text areas of 640 or 720 dots, with a border.
  constexpr png_uint_32 kLargest = 1024;
  // Checked before the buffer is sized from the file's header, which bounds it at 1024 x 1024 x 3
  // bytes.
  if (png.width == 0 || png.height == 0 || png.width > kLargest || png.height > kLargest) {
    // The read has begun but will not be finished, so the image's libpng state must be released
    // here.
    png_image_free(&png);
    return std::nullopt;
  }
  // Must precede PNG_IMAGE_SIZE, which depends on the format; palette and grey files are then
  // converted to three bytes per pixel.
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  FrameImage image;
  // Nothing read from the file tells a border apart, so the text width takes the full width.
  image.width = image.textWidth = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(std::size_t{png.width} * png.height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    // Reverses encodePng's split: FFh, 80h, 40h becomes 00FF8040h, with the top byte zero.
    image.pixels[i] = uint32_t{rgb[i * 3]} << 16 | uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2];
  }
  return image;
}

}  // namespace platform::emulated
