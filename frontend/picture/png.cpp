#include "frontend/picture/png.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace platform::emulated {
namespace {

// PNG files are written here, chunk by chunk, with libdeflate compressing
// the image data in one call (libpng's zlib stream took about a fifth of an
// export). Reading is libpng's, in png_read.cpp, so that the programs,
// which only write, do not load libpng.

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kColourTypeRgb = 2;
constexpr int kColourTypePalette = 3;
constexpr int kLargestLevel = 12;  // libdeflate's levels are 0-12; zlib's 0-9 mean the same

void putBigEndian(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

// Closes the chunk whose length field is at `start` and whose type and data
// run to the end of `out`: its length, then the CRC of type and data.
void closeChunk(std::vector<uint8_t>& out, std::size_t start) {
  const std::size_t dataBytes = out.size() - start - 8;
  putBigEndian(&out[start], static_cast<uint32_t>(dataBytes));
  const uint32_t crc = libdeflate_crc32(0, &out[start + 4], dataBytes + 4);
  out.resize(out.size() + 4);
  putBigEndian(&out[out.size() - 4], crc);
}

std::size_t openChunk(std::vector<uint8_t>& out, const char (&type)[5]) {
  const std::size_t start = out.size();
  out.resize(start + 8);
  std::memcpy(&out[start + 4], type, 4);
  return start;
}

// One compressor a level and thread, made at the first image of that level
// (making one costs more than compressing a small image).
libdeflate_compressor* compressorFor(int level) {
  struct Free {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
  };
  thread_local std::array<std::unique_ptr<libdeflate_compressor, Free>, kLargestLevel + 1> made;
  auto& slot = made[static_cast<std::size_t>(level)];
  if (!slot) slot.reset(libdeflate_alloc_compressor(level));
  return slot.get();
}

// A buffer that a thread keeps and only ever grows, never filled with
// zeros: the compressor writes only the first tens of KiB of a bound of a
// megabyte or more, and a zero-filled bound cost a page fault for every
// 4 KiB of it.
class ScratchBuffer {
 public:
  uint8_t* reserve(std::size_t bytes) {
    if (bytes > size_) {
      data_.reset(new uint8_t[bytes]);  // default-initialised: no pages touched
      size_ = bytes;
    }
    return data_.get();
  }

 private:
  std::unique_ptr<uint8_t[]> data_;
  std::size_t size_ = 0;
};

// The PNG file of `height` rows of `rowBytes` bytes each in `out`, from the
// image data as deflate takes it (`scanlines`: each row a filter-type byte
// and the row), compressed where it lies.
bool encodeScanlines(int width, int height, int bitDepth, int colourType,
                     std::span<const std::array<uint8_t, 3>> palette, int compressionLevel,
                     std::span<const uint8_t> scanlines, std::vector<uint8_t>& out) {
  out.clear();
  if (compressionLevel < 0 || compressionLevel > 9) return false;
  libdeflate_compressor* compressor = compressorFor(compressionLevel);
  if (compressor == nullptr) return false;

  thread_local ScratchBuffer deflated;
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor, scanlines.size());
  uint8_t* const compressedData = deflated.reserve(bound);
  const std::size_t compressed =
      libdeflate_zlib_compress(compressor, scanlines.data(), scanlines.size(), compressedData, bound);
  if (compressed == 0) return false;

  out.reserve(kSignature.size() + 25 + 12 + palette.size() * 3 + 12 + compressed + 12);
  out.assign(kSignature.begin(), kSignature.end());

  std::size_t chunk = openChunk(out, "IHDR");
  out.resize(out.size() + 13);
  uint8_t* header = &out[chunk + 8];
  putBigEndian(header, static_cast<uint32_t>(width));
  putBigEndian(header + 4, static_cast<uint32_t>(height));
  header[8] = static_cast<uint8_t>(bitDepth);
  header[9] = static_cast<uint8_t>(colourType);
  header[10] = header[11] = header[12] = 0;  // deflate, adaptive filtering, not interlaced
  closeChunk(out, chunk);

  if (colourType == kColourTypePalette) {
    chunk = openChunk(out, "PLTE");
    for (const auto& colour : palette) out.insert(out.end(), colour.begin(), colour.end());
    closeChunk(out, chunk);
  }

  chunk = openChunk(out, "IDAT");
  out.insert(out.end(), compressedData, compressedData + compressed);
  closeChunk(out, chunk);

  closeChunk(out, openChunk(out, "IEND"));
  return true;
}

// The PNG file of `height` rows of `rowBytes` bytes each, as `row(y)`
// gives them (filter type 0, None, on every row: for indexed text-mode
// pictures the other filters only cost time), in `out`.
template <typename RowSource>
bool encodeImage(int width, int height, int bitDepth, int colourType, std::span<const std::array<uint8_t, 3>> palette,
                 int compressionLevel, std::size_t rowBytes, RowSource row, std::vector<uint8_t>& out) {
  // The rows as the image data has them, a filter byte before each, in a
  // buffer that each thread keeps (a fresh megabyte an image cost more in
  // page faults than the copy itself).
  thread_local ScratchBuffer filtered;
  const auto rows = static_cast<std::size_t>(height);
  const std::size_t filteredBytes = (rowBytes + 1) * rows;
  uint8_t* const data = filtered.reserve(filteredBytes);
  for (std::size_t y = 0; y < rows; ++y) {
    uint8_t* at = data + y * (rowBytes + 1);
    at[0] = 0;
    std::memcpy(at + 1, row(y), rowBytes);
  }
  return encodeScanlines(width, height, bitDepth, colourType, palette, compressionLevel,
                         std::span<const uint8_t>(data, filteredBytes), out);
}

bool writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0) ok = false;
  return ok;
}

}  // namespace

bool encodePng(const FrameImage& image, std::vector<uint8_t>& out) {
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
  return encodeRgbPng(image.width, image.height, rgb, 6, out);
}

bool writePng(const std::filesystem::path& path, const FrameImage& image) {
  std::vector<uint8_t> bytes;
  return encodePng(image, bytes) && writeBytes(path, bytes);
}

bool writeIndexedPng(const std::filesystem::path& path, int width, int height, std::span<const uint8_t> indices,
                     std::span<const std::array<uint8_t, 3>> palette, int compressionLevel) {
  if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 256) return false;
  if (indices.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return false;
  }
  for (uint8_t index : indices) {
    if (index >= palette.size()) return false;
  }
  const auto rowBytes = static_cast<std::size_t>(width);
  std::vector<uint8_t> bytes;
  return encodeImage(
             width, height, 8, kColourTypePalette, palette, compressionLevel, rowBytes,
             [&](std::size_t y) { return indices.data() + y * rowBytes; }, bytes) &&
         writeBytes(path, bytes);
}

namespace {

// The bytes of one row of an indexed image of `bitDepth` bits a pixel;
// nothing when the size, the depth or the palette cannot make a PNG.
std::optional<std::size_t> indexedRowBytes(int width, int height, int bitDepth,
                                           std::span<const std::array<uint8_t, 3>> palette) {
  if (width <= 0 || height <= 0 || palette.empty()) return std::nullopt;
  if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8) return std::nullopt;
  if (palette.size() > (std::size_t{1} << bitDepth)) return std::nullopt;
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitDepth) + 7) / 8;
}

}  // namespace

bool encodePackedIndexedPng(int width, int height, int bitDepth, std::span<const uint8_t> packedRows,
                            std::span<const std::array<uint8_t, 3>> palette, int compressionLevel,
                            std::vector<uint8_t>& out) {
  const std::optional<std::size_t> row = indexedRowBytes(width, height, bitDepth, palette);
  if (!row) return false;
  const std::size_t rowBytes = *row;
  if (packedRows.size() != rowBytes * static_cast<std::size_t>(height)) return false;
  return encodeImage(
      width, height, bitDepth, kColourTypePalette, palette, compressionLevel, rowBytes,
      [&](std::size_t y) { return packedRows.data() + y * rowBytes; }, out);
}

bool encodeIndexedScanlinesPng(int width, int height, int bitDepth, std::span<const uint8_t> scanlines,
                               std::span<const std::array<uint8_t, 3>> palette, int compressionLevel,
                               std::vector<uint8_t>& out) {
  const std::optional<std::size_t> rowBytes = indexedRowBytes(width, height, bitDepth, palette);
  if (!rowBytes || scanlines.size() != (*rowBytes + 1) * static_cast<std::size_t>(height)) return false;
  return encodeScanlines(width, height, bitDepth, kColourTypePalette, palette, compressionLevel, scanlines, out);
}

bool writePackedIndexedPng(const std::filesystem::path& path, int width, int height, int bitDepth,
                           std::span<const uint8_t> packedRows, std::span<const std::array<uint8_t, 3>> palette,
                           int compressionLevel) {
  std::vector<uint8_t> bytes;
  return encodePackedIndexedPng(width, height, bitDepth, packedRows, palette, compressionLevel, bytes) &&
         writeBytes(path, bytes);
}

bool encodeRgbPng(int width, int height, std::span<const uint8_t> rgb, int compressionLevel,
                  std::vector<uint8_t>& out) {
  if (width <= 0 || height <= 0) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  if (rgb.size() != rowBytes * static_cast<std::size_t>(height)) return false;
  return encodeImage(
      width, height, 8, kColourTypeRgb, {}, compressionLevel, rowBytes,
      [&](std::size_t y) { return rgb.data() + y * rowBytes; }, out);
}

bool writeRgbPng(const std::filesystem::path& path, int width, int height, std::span<const uint8_t> rgb,
                 int compressionLevel) {
  std::vector<uint8_t> bytes;
  return encodeRgbPng(width, height, rgb, compressionLevel, bytes) && writeBytes(path, bytes);
}

}  // namespace platform::emulated
