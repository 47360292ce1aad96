// PNG images of composed frames and of indexed images: encoded into memory
// (the front ends write them through their own output files) or written
// straight to a file (tools and tests). The image data is deflated by
// libdeflate with every row unfiltered; reading back is libpng's. An image
// too tall to hold whole is written a band of rows at a time through
// zlib's deflate stream instead (libdeflate only compresses whole buffers).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "frontend/picture/composer.h"

namespace platform::emulated {

// The frame as an 8-bit RGB PNG in `out`.
bool encodePng(const FrameImage& image, std::vector<uint8_t>& out);

// The same written to `path`; false when the file cannot be written.
bool writePng(const std::filesystem::path& path, const FrameImage& image);

// Writes a palette image: `indices` holds width x height entries into
// `palette` (at most 256 colours, 8 bits a component). `compressionLevel`
// is zlib's, 0-9. False when the file cannot be written or the arguments do
// not fit together.
bool writeIndexedPng(const std::filesystem::path& path, int width, int height, std::span<const uint8_t> indices,
                     std::span<const std::array<uint8_t, 3>> palette, int compressionLevel);

// Writes a palette image of 1, 2, 4 or 8 bits a pixel from rows packed as
// PNG stores them: (width x bitDepth + 7) / 8 bytes a row, the leftmost
// pixel in the highest bits; every index below palette.size(). For large
// images that need no copy or check of each pixel (thumbnails of art).
// The encoded file in `out`; false when the arguments do not fit together.
bool encodePackedIndexedPng(int width, int height, int bitDepth, std::span<const uint8_t> packedRows,
                            std::span<const std::array<uint8_t, 3>> palette, int compressionLevel,
                            std::vector<uint8_t>& out);
// The same from PNG's scanlines: before each row of packed pixels its
// filter-type byte (0, None, or any other the rows were filtered with),
// compressed where they lie, with no copy (a whole exported drawing).
bool encodeIndexedScanlinesPng(int width, int height, int bitDepth, std::span<const uint8_t> scanlines,
                               std::span<const std::array<uint8_t, 3>> palette, int compressionLevel,
                               std::vector<uint8_t>& out);
// The packed rows written to `path`.
bool writePackedIndexedPng(const std::filesystem::path& path, int width, int height, int bitDepth,
                           std::span<const uint8_t> packedRows, std::span<const std::array<uint8_t, 3>> palette,
                           int compressionLevel);

// A palette image written as its rows come, a band at a time, so that an
// image of any height takes the memory of one band and of zlib's stream
// (some 300 KiB): the signature, header and palette at begin(), the image
// data deflated as the bands come and handed to `sink` in IDAT chunks of
// up to kChunkBytes, the end at finish(). The same image as
// encodeIndexedScanlinesPng gives, not the same bytes.
class IndexedPngStream {
 public:
  static constexpr std::size_t kChunkBytes = 256 * 1024;
  // Takes the file's bytes in order; false stops the writing.
  using Sink = std::function<bool(std::span<const uint8_t>)>;

  IndexedPngStream();
  ~IndexedPngStream();
  IndexedPngStream(const IndexedPngStream&) = delete;
  IndexedPngStream& operator=(const IndexedPngStream&) = delete;

  // False when the arguments do not make a PNG (as encodeIndexedScanlinesPng
  // takes them) or the sink refuses the start.
  bool begin(int width, int height, int bitDepth, std::span<const std::array<uint8_t, 3>> palette,
             int compressionLevel, Sink sink);
  // Whole rows as PNG's scanlines hold them, a filter-type byte before
  // each; false when they do not fit the image or the sink refuses.
  bool write(std::span<const uint8_t> scanlines);
  // False unless every row was written and the sink took the rest.
  bool finish();

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

// Writes an 8-bit RGB image of any size from `rgb`, three bytes a pixel,
// row-major; false when the file cannot be written or the sizes do not fit.
bool encodeRgbPng(int width, int height, std::span<const uint8_t> rgb, int compressionLevel, std::vector<uint8_t>& out);
bool writeRgbPng(const std::filesystem::path& path, int width, int height, std::span<const uint8_t> rgb,
                 int compressionLevel);

// Reads an 8-bit RGB or RGBA PNG of up to 1024x1024 pixels back into a
// frame (the tests' golden images), its text area the whole picture;
// nothing when the file is missing, unreadable or larger.
std::optional<FrameImage> readPng(const std::filesystem::path& path);

}  // namespace platform::emulated
