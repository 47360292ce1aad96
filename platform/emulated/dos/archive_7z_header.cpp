#include "platform/emulated/dos/archive_7z_header.h"

#include <algorithm>
#include <array>
#include <optional>

namespace platform::emulated::archive {

namespace {

constexpr std::array<uint8_t, 6> kSignature = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::size_t kSignatureHeaderBytes = 32;
// Property ids of the 7z header.
constexpr uint8_t kEnd = 0x00;
constexpr uint8_t kHeader = 0x01;
constexpr uint8_t kPackInfo = 0x06;
constexpr uint8_t kUnpackInfo = 0x07;
constexpr uint8_t kSize = 0x09;
constexpr uint8_t kCrc = 0x0A;
constexpr uint8_t kFolder = 0x0B;
constexpr uint8_t kCodersUnpackSize = 0x0C;
constexpr uint8_t kEncodedHeader = 0x17;
// A packed header has one folder of a coder or two; more than this is no
// header 7-Zip or libarchive writes.
constexpr uint64_t kMostHeaderStreams = 64;

uint64_t littleEndian(const std::vector<uint8_t>& b, std::size_t at, std::size_t n) {
  uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= uint64_t{b[at + i]} << (8 * i);
  return v;
}

// The fields of a 7z header, read front to back.
class Fields {
 public:
  explicit Fields(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  std::optional<uint8_t> byte() {
    if (at_ >= bytes_.size()) return std::nullopt;
    return bytes_[at_++];
  }
  bool skip(uint64_t n) {
    if (n > bytes_.size() - at_) return false;
    at_ += static_cast<std::size_t>(n);
    return true;
  }
  // A 7z NUMBER: the first byte's leading one bits count the bytes that
  // follow (little-endian); its remaining bits are the top of the value.
  std::optional<uint64_t> number() {
    const std::optional<uint8_t> first = byte();
    if (!first) return std::nullopt;
    uint64_t value = 0;
    uint8_t mask = 0x80;
    for (int i = 0; i < 8; ++i) {
      if ((*first & mask) == 0) {
        const uint64_t high = *first & (mask - 1u);
        return value | (high << (8 * i));
      }
      const std::optional<uint8_t> next = byte();
      if (!next) return std::nullopt;
      value |= uint64_t{*next} << (8 * i);
      mask = static_cast<uint8_t>(mask >> 1);
    }
    return value;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  std::size_t at_ = 0;
};

// The largest size the packed header's streams unpack to; nothing when the
// streams information makes no sense.
std::optional<uint64_t> largestUnpackedSize(Fields& f) {
  std::optional<uint8_t> id = f.byte();
  if (id == kPackInfo) {
    const auto packPos = f.number();
    const auto streams = f.number();
    if (!packPos || !streams || *streams > kMostHeaderStreams) return std::nullopt;
    for (id = f.byte(); id && *id != kEnd; id = f.byte()) {
      if (*id == kSize) {
        for (uint64_t i = 0; i < *streams; ++i) {
          if (!f.number()) return std::nullopt;
        }
      } else if (*id == kCrc) {
        const auto allDefined = f.byte();
        if (!allDefined) return std::nullopt;
        uint64_t defined = *streams;
        if (*allDefined == 0) {
          // A bit per stream; counted loosely: every digest may follow.
          if (!f.skip((*streams + 7) / 8)) return std::nullopt;
        }
        if (!f.skip(4 * defined)) return std::nullopt;
      } else {
        return std::nullopt;
      }
    }
    if (!id) return std::nullopt;
    id = f.byte();
  }
  if (id != kUnpackInfo || f.byte() != kFolder) return std::nullopt;
  const auto folders = f.number();
  if (!folders || *folders == 0 || *folders > kMostHeaderStreams || f.byte() != 0) return std::nullopt;
  uint64_t outStreams = 0;
  for (uint64_t folder = 0; folder < *folders; ++folder) {
    const auto coders = f.number();
    if (!coders || *coders == 0 || *coders > kMostHeaderStreams) return std::nullopt;
    uint64_t in = 0;
    uint64_t out = 0;
    for (uint64_t c = 0; c < *coders; ++c) {
      const auto flags = f.byte();
      if (!flags || !f.skip(*flags & 0x0Fu)) return std::nullopt;
      uint64_t coderIn = 1;
      uint64_t coderOut = 1;
      if ((*flags & 0x10u) != 0) {
        const auto i = f.number();
        const auto o = f.number();
        if (!i || !o || *i > kMostHeaderStreams || *o > kMostHeaderStreams) return std::nullopt;
        coderIn = *i;
        coderOut = *o;
      }
      if ((*flags & 0x20u) != 0) {
        const auto props = f.number();
        if (!props || !f.skip(*props)) return std::nullopt;
      }
      in += coderIn;
      out += coderOut;
    }
    if (out == 0 || in + 1 < out) return std::nullopt;
    const uint64_t bindPairs = out - 1;
    for (uint64_t b = 0; b < 2 * bindPairs; ++b) {
      if (!f.number()) return std::nullopt;
    }
    const uint64_t packed = in - bindPairs;
    if (packed > 1) {
      for (uint64_t p = 0; p < packed; ++p) {
        if (!f.number()) return std::nullopt;
      }
    }
    outStreams += out;
  }
  if (f.byte() != kCodersUnpackSize) return std::nullopt;
  uint64_t largest = 0;
  for (uint64_t i = 0; i < outStreams; ++i) {
    const auto size = f.number();
    if (!size) return std::nullopt;
    largest = std::max(largest, *size);
  }
  return largest;
}

}  // namespace

bool sevenZipHeaderFits(const ReadAt& readAt, uint64_t headerBytes) {
  std::vector<uint8_t> start;
  if (!readAt(0, kSignatureHeaderBytes, start) || !std::equal(kSignature.begin(), kSignature.end(), start.begin())) {
    return true;  // no 7z archive
  }
  const uint64_t nextOffset = littleEndian(start, 12, 8);
  const uint64_t nextSize = littleEndian(start, 20, 8);
  if (nextSize > headerBytes) return false;
  if (nextSize == 0) return true;  // an empty archive
  if (nextOffset > UINT64_MAX - kSignatureHeaderBytes) return false;
  std::vector<uint8_t> next;
  if (!readAt(kSignatureHeaderBytes + nextOffset, static_cast<std::size_t>(nextSize), next)) {
    return true;  // cut short: libarchive finds it damaged
  }
  Fields f(next);
  const std::optional<uint8_t> id = f.byte();
  if (id == kHeader) return true;         // the header as it stands, within the bound
  if (id != kEncodedHeader) return true;  // no header libarchive reads either
  const std::optional<uint64_t> unpacked = largestUnpackedSize(f);
  return unpacked && *unpacked <= headerBytes;
}

}  // namespace platform::emulated::archive
