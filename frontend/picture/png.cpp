#include "frontend/picture/png.h"

#include <libdeflate.h>
#include <zlib.h>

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

// The signature, the header and (for a palette image) the palette into
// `out`: all of the file before its image data.
void writeStart(int width, int height, int bitDepth, int colourType, std::span<const std::array<uint8_t, 3>> palette,
                std::vector<uint8_t>& out) {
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
}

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
  writeStart(width, height, bitDepth, colourType, palette, out);

  const std::size_t chunk = openChunk(out, "IDAT");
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

// The stream's state: zlib's deflate and the IDAT chunk it fills, the
// chunk's eight bytes of length and type kept in front of its data.
struct IndexedPngStream::Stream {
  z_stream zlib{};
  bool open = false;  // deflateInit2 succeeded; deflateEnd is owed
  Sink sink;
  std::size_t stride = 0;       // 1 + the bytes of a row
  std::size_t rowsLeft = 0;     // rows not written yet
  std::vector<uint8_t> chunk;   // 8 + kChunkBytes + 4
  bool failed = false;

  ~Stream() {
    if (open) deflateEnd(&zlib);
  }

  uint8_t* data() { return chunk.data() + 8; }

  // The chunk's data so far as an IDAT chunk to the sink; the chunk emptied.
  bool emit() {
    const std::size_t bytes = kChunkBytes - zlib.avail_out;
    if (bytes == 0) return true;
    putBigEndian(chunk.data(), static_cast<uint32_t>(bytes));
    std::memcpy(chunk.data() + 4, "IDAT", 4);
    putBigEndian(data() + bytes, libdeflate_crc32(0, chunk.data() + 4, bytes + 4));
    zlib.next_out = data();
    zlib.avail_out = kChunkBytes;
    return sink(std::span<const uint8_t>(chunk.data(), bytes + 12));
  }

  // Deflates `bytes` (none with Z_FINISH at the end), emitting each chunk
  // that fills.
  bool deflateSome(std::span<const uint8_t> bytes, int flush) {
    zlib.next_in = const_cast<Bytef*>(bytes.data());  // zlib's input is not written, whatever its type says
    zlib.avail_in = static_cast<uInt>(bytes.size());
    for (;;) {
      const int result = deflate(&zlib, flush);
      if (result == Z_STREAM_ERROR) return false;
      if (zlib.avail_out == 0 && !emit()) return false;
      if (flush == Z_FINISH ? result == Z_STREAM_END : zlib.avail_in == 0 && zlib.avail_out != 0) break;
    }
    return flush != Z_FINISH || emit();
  }
};

IndexedPngStream::IndexedPngStream() = default;
IndexedPngStream::~IndexedPngStream() = default;

bool IndexedPngStream::begin(int width, int height, int bitDepth, std::span<const std::array<uint8_t, 3>> palette,
                             int compressionLevel, Sink sink) {
  stream_.reset();
  const std::optional<std::size_t> rowBytes = indexedRowBytes(width, height, bitDepth, palette);
  if (!rowBytes || compressionLevel < 0 || compressionLevel > 9 || !sink) return false;
  auto stream = std::make_unique<Stream>();
  if (deflateInit2(&stream->zlib, compressionLevel, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  stream->open = true;
  stream->sink = std::move(sink);
  stream->stride = *rowBytes + 1;
  stream->rowsLeft = static_cast<std::size_t>(height);
  stream->chunk.resize(8 + kChunkBytes + 4);
  stream->zlib.next_out = stream->data();
  stream->zlib.avail_out = kChunkBytes;

  std::vector<uint8_t> start;
  writeStart(width, height, bitDepth, kColourTypePalette, palette, start);
  if (!stream->sink(start)) return false;
  stream_ = std::move(stream);
  return true;
}

bool IndexedPngStream::write(std::span<const uint8_t> scanlines) {
  if (!stream_ || stream_->failed) return false;
  Stream& s = *stream_;
  if (scanlines.size() % s.stride != 0 || scanlines.size() / s.stride > s.rowsLeft) {
    s.failed = true;
    return false;
  }
  s.rowsLeft -= scanlines.size() / s.stride;
  // zlib takes at most 4 GiB less a byte a call.
  constexpr std::size_t kMostInput = std::size_t{1} << 30;
  for (std::size_t at = 0; at < scanlines.size(); at += kMostInput) {
    if (!s.deflateSome(scanlines.subspan(at, std::min(kMostInput, scanlines.size() - at)), Z_NO_FLUSH)) {
      s.failed = true;
      return false;
    }
  }
  return true;
}

bool IndexedPngStream::finish() {
  if (!stream_) return false;
  Stream& s = *stream_;
  bool ok = !s.failed && s.rowsLeft == 0 && s.deflateSome({}, Z_FINISH);
  if (ok) {
    std::vector<uint8_t> end;
    closeChunk(end, openChunk(end, "IEND"));
    ok = s.sink(end);
  }
  stream_.reset();
  return ok;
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
