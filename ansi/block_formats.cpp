/*
 * Turns the bytes of a block format into cells in two steps. readBlockHeader picks the reader for
 * the format and fills a BlockHeader with the width, the range of the cell bytes, the look and any
 * problems. decodeBlockCells must then get that header with the same art: it cuts out the range,
 * runs the decoder that fits, and adds its own problems to the same list. The decoders share
 * CellWriter, which turns a running cell count into rows and columns and stops at the declared
 * size. Damaged input is reported as a problem, and what can still be decoded is drawn.
 */
#include "ansi/block_formats.h"

#include <algorithm>

namespace ansi {

namespace {

constexpr uint8_t kXBinPaletteFlag = 0x01;
constexpr uint8_t kXBinFontFlag = 0x02;
constexpr uint8_t kXBinCompressedFlag = 0x04;
constexpr uint8_t kXBinNonBlinkFlag = 0x08;
constexpr uint8_t kXBinWideFontFlag = 0x10;  // 512 characters
constexpr uint8_t kDefaultFontHeight = 16;
constexpr uint8_t kMaxFontHeight = 32;
constexpr std::size_t kPaletteBytes = 48;
constexpr std::size_t kDacBytes = 192;
constexpr std::size_t kVgaFontBytes = 4096;
constexpr uint16_t kArtWorxColumns = 80;
constexpr uint8_t kSixBits = 0x3F;

// The caller must have checked that the byte at `at` + 1 exists. The bytes 50h 00h give 80.
uint16_t little16(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

TextPalette textPalette(std::span<const uint8_t> bytes) {
  TextPalette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // The mask keeps each value in the DAC's range of 0-63, whatever the file holds in the top two
    // bits.
    palette[i] = {static_cast<uint8_t>(bytes[i * 3] & kSixBits), static_cast<uint8_t>(bytes[i * 3 + 1] & kSixBits),
                  static_cast<uint8_t>(bytes[i * 3 + 2] & kSixBits)};
  }
  return palette;
}

ArtFont fontOf(std::span<const uint8_t> bytes, uint8_t height, uint16_t count) {
  // The glyphs are copied, so the font does not depend on the art's bytes staying in memory.
  return ArtFont{std::vector<uint8_t>(bytes.begin(), bytes.end()), height, count};
}

// Cells one after the other, row after row, `width` a row.
class CellWriter {
 public:
  // `width` must not be 0, since put and rows divide by it; the XBin and iCE Draw readers put 80
  // in place of a zero width.
  CellWriter(CellSink& sink, uint16_t width, std::optional<uint64_t> limit) : sink_(sink), width_(width), limit_(limit) {}
  // No limit means never full, whereas a limit of 0 is full before the first cell.
  bool full() const { return limit_ && cells_ >= *limit_; }
  void put(uint8_t character, uint8_t attribute) {
    // A run may be longer than the room left in the image; its surplus cells are dropped here, so
    // decodeXBinRuns need not check within a run.
    if (full()) return;
    // At a width of 80, cell 165 goes to row 2, column 5, both counted from 0.
    sink_.put(static_cast<uint32_t>(cells_ / width_), static_cast<uint16_t>(cells_ % width_), character, attribute);
    ++cells_;
  }
  uint64_t cells() const { return cells_; }
  // Rounds up, so that a partly filled last row counts: 161 cells at a width of 80 make 3 rows.
  uint32_t rows() const { return static_cast<uint32_t>((cells_ + width_ - 1) / width_); }

 private:
  CellSink& sink_;
  uint16_t width_;
  std::optional<uint64_t> limit_;
  uint64_t cells_ = 0;
};

void readXBinHeader(std::span<const uint8_t> art, BlockHeader& header) {
  if (art.size() < kXBinHeaderBytes) {
    // A Truncated problem carries the bytes needed, then the bytes present. An offset equal to the
    // end leaves no cells to decode, and 0 rows makes the writer full from the start.
    header.problems.push_back({ArtProblem::Kind::Truncated, kXBinHeaderBytes, static_cast<uint32_t>(art.size())});
    header.cellsOffset = header.cellsEnd = art.size();
    header.rows = 0;
    return;
  }
  // The fields follow the 5-byte signature: width at 5, height at 7, font size at 9, flags at 10.
  header.width = little16(art, 5);
  header.rows = little16(art, 7);
  uint8_t fontHeight = art[9];
  const uint8_t flags = art[10];
  if (header.width == 0) {
    header.problems.push_back({ArtProblem::Kind::WidthZero});
    header.width = 80;
  }
  if (fontHeight == 0) fontHeight = kDefaultFontHeight;
  header.compressed = (flags & kXBinCompressedFlag) != 0;
  header.look.brightBackgrounds = (flags & kXBinNonBlinkFlag) != 0;
  // The optional parts have no offsets of their own, so `at` must move past each one present, in
  // file order. With a palette and a 256-glyph font of 16 lines the cells begin at 11 + 48 + 4096
  // = 4155.
  std::size_t at = kXBinHeaderBytes;
  if ((flags & kXBinPaletteFlag) != 0) {
    if (art.size() < at + kPaletteBytes) {
      header.problems.push_back({ArtProblem::Kind::Truncated, static_cast<uint32_t>(at + kPaletteBytes),
                                 static_cast<uint32_t>(art.size())});
      // Without the whole palette nothing after it can be located, so no cells are decoded. The
      // declared rows stay, and decodeBlockCells returns 0 rows if they called for any cells.
      header.cellsOffset = header.cellsEnd = art.size();
      return;
    }
    header.look.palette = textPalette(art.subspan(at, kPaletteBytes));
    at += kPaletteBytes;
  }
  if ((flags & kXBinFontFlag) != 0) {
    const uint16_t count = (flags & kXBinWideFontFlag) != 0 ? 512 : 256;
    const std::size_t bytes = std::size_t{fontHeight} * count;
    if (art.size() < at + bytes) {
      header.problems.push_back(
          {ArtProblem::Kind::Truncated, static_cast<uint32_t>(at + bytes), static_cast<uint32_t>(art.size())});
      header.cellsOffset = header.cellsEnd = art.size();
      return;
    }
    if (fontHeight > kMaxFontHeight) {
      // The font is not kept, but its bytes are still skipped below; otherwise the cells would be
      // read from the glyph data.
      header.problems.push_back({ArtProblem::Kind::FontSize, fontHeight});
    } else {
      header.look.font = fontOf(art.subspan(at, bytes), fontHeight, count);
    }
    at += bytes;
  }
  header.cellsOffset = at;
  header.cellsEnd = art.size();
}

void readIceDrawHeader(std::span<const uint8_t> art, BlockHeader& header) {
  if (art.size() < kIceDrawHeaderBytes) {
    header.problems.push_back({ArtProblem::Kind::Truncated, kIceDrawHeaderBytes, static_cast<uint32_t>(art.size())});
    header.cellsOffset = header.cellsEnd = art.size();
    return;
  }
  const uint16_t x1 = little16(art, 4);
  const uint16_t x2 = little16(art, 8);
  // Both columns are inclusive, so 0 and 79 give 80. Reversed columns give 0, as does 0 to 65535,
  // whose 65536 wraps in 16 bits; both end as WidthZero.
  header.width = x2 >= x1 ? static_cast<uint16_t>(x2 - x1 + 1) : 0;
  if (header.width == 0) {
    header.problems.push_back({ArtProblem::Kind::WidthZero});
    header.width = 80;
  }
  header.cellsOffset = kIceDrawHeaderBytes;
  header.look.brightBackgrounds = true;
  if (art.size() < kIceDrawHeaderBytes + kIceDrawTailBytes) {
    header.problems.push_back({ArtProblem::Kind::Truncated, static_cast<uint32_t>(kIceDrawHeaderBytes + kIceDrawTailBytes),
                               static_cast<uint32_t>(art.size())});
    // A file too short for the tail may still hold cells, so everything after the header is
    // decoded as cells, with no font or palette set.
    header.cellsEnd = art.size();
    return;
  }
  // The tail is found from the end of the art, so `art` must not include a SAUCE record: it would
  // shift the font, the palette and the end of the cells.
  header.cellsEnd = art.size() - kIceDrawTailBytes;
  header.look.font = fontOf(art.subspan(header.cellsEnd, kVgaFontBytes), kDefaultFontHeight, 256);
  header.look.palette = textPalette(art.subspan(header.cellsEnd + kVgaFontBytes, kPaletteBytes));
}

void readArtWorxHeader(std::span<const uint8_t> art, BlockHeader& header) {
  header.width = kArtWorxColumns;
  header.look.brightBackgrounds = true;
  if (art.size() < kArtWorxHeaderBytes) {
    header.problems.push_back({ArtProblem::Kind::Truncated, kArtWorxHeaderBytes, static_cast<uint32_t>(art.size())});
    header.cellsOffset = header.cellsEnd = art.size();
    return;
  }
  DacPalette dac{};
  for (std::size_t i = 0; i < dac.size(); ++i) {
    // Byte 0 is the version, so entry i starts at 1 + 3i; the last, entry 63, takes bytes 190 to
    // 192, and the font follows at 193.
    dac[i] = {static_cast<uint8_t>(art[1 + i * 3] & kSixBits), static_cast<uint8_t>(art[2 + i * 3] & kSixBits),
              static_cast<uint8_t>(art[3 + i * 3] & kSixBits)};
  }
  header.look.dac = dac;
  header.look.font = fontOf(art.subspan(1 + kDacBytes, kVgaFontBytes), kDefaultFontHeight, 256);
  header.cellsOffset = kArtWorxHeaderBytes;
  header.cellsEnd = art.size();
}

void decodeXBinRuns(std::span<const uint8_t> data, CellWriter& cells, std::vector<ArtProblem>& problems) {
  std::size_t at = 0;
  while (at < data.size() && !cells.full()) {
    const uint8_t counter = data[at++];
    // The stored length is one less than the real one: counter 45h is type 1 with 5 stored, a run
    // of 6 cells that needs 1 character and 6 attributes, 7 bytes.
    const unsigned length = (counter & 0x3F) + 1u;
    const unsigned type = counter >> 6;
    // The bytes the run needs after its counter.
    const std::size_t needs = type == 0 ? 2 * length : type == 3 ? 2 : 1 + length;
    // The whole run is checked before any of its cells is put, so the reads below stay inside the
    // data and a cut-off run draws nothing.
    if (data.size() - at < needs) {
      problems.push_back({ArtProblem::Kind::RunPastEnd, static_cast<uint32_t>(cells.cells())});
      return;
    }
    for (unsigned i = 0; i < length; ++i) {
      switch (type) {
        case 0: cells.put(data[at + 2 * i], data[at + 2 * i + 1]); break;
        case 1: cells.put(data[at], data[at + 1 + i]); break;
        case 2: cells.put(data[at + 1 + i], data[at]); break;
        default: cells.put(data[at], data[at + 1]); break;
      }
    }
    at += needs;
  }
}

void decodePairs(std::span<const uint8_t> data, CellWriter& cells) {
  // An odd byte at the end has no partner and is ignored.
  for (std::size_t at = 0; at + 1 < data.size() && !cells.full(); at += 2) cells.put(data[at], data[at + 1]);
}

void decodeIceDrawStream(std::span<const uint8_t> data, CellWriter& cells, std::vector<ArtProblem>& problems) {
  std::size_t at = 0;
  while (at + 1 < data.size() && !cells.full()) {
    // A cell of character 01h with attribute 00h cannot stand as a plain pair, because those two
    // bytes always start a run; it has to be written as a run of 1.
    if (data[at] == 0x01 && data[at + 1] == 0x00) {
      if (data.size() - at < 6) {
        // The position reported counts from the start of the art, hence the header's size added to
        // `at`.
        problems.push_back({ArtProblem::Kind::StreamEndsEarly, static_cast<uint32_t>(kIceDrawHeaderBytes + at)});
        return;
      }
      const uint16_t count = little16(data, at + 2);
      // The bytes 01 00 50 00 DB 07 put 80 cells of DBh in attribute 07h. A count of 0 puts none,
      // and the 6 bytes are still passed over.
      for (uint32_t i = 0; i < count && !cells.full(); ++i) cells.put(data[at + 4], data[at + 5]);
      at += 6;
    } else {
      cells.put(data[at], data[at + 1]);
      at += 2;
    }
  }
  // One byte is left over, half a pair. It is no problem when the writer is full, since the loop
  // then stopped on purpose.
  if (at < data.size() && !cells.full()) {
    problems.push_back({ArtProblem::Kind::StreamEndsEarly, static_cast<uint32_t>(kIceDrawHeaderBytes + at)});
  }
}

}  // namespace

BlockHeader readBlockHeader(ArtFormat format, std::span<const uint8_t> art, const std::optional<SauceRecord>& sauce,
                            std::optional<uint16_t> width) {
  BlockHeader header;
  header.look.eightDot = format != ArtFormat::Bin;
  switch (format) {
    case ArtFormat::XBin: readXBinHeader(art, header); break;
    case ArtFormat::IceDraw: readIceDrawHeader(art, header); break;
    case ArtFormat::ArtWorx: readArtWorxHeader(art, header); break;
    default:
      header.width = kBinDefaultColumns;
      // FileType is half the width only under BinaryText, so 40 gives 80 columns; 0 keeps the
      // default of 160.
      if (sauce && sauce->dataType == kSauceDataBinaryText && sauce->fileType != 0) {
        header.width = static_cast<uint16_t>(sauce->fileType * 2);
      }
      if (width) header.width = *width;
      header.cellsOffset = 0;
      header.cellsEnd = art.size();
      break;
  }
  return header;
}

uint32_t decodeBlockCells(ArtFormat format, std::span<const uint8_t> art, BlockHeader& header, CellSink& sink) {
  // Both ends are clamped to the art, and the start to the end, so the unsigned length cannot
  // wrap.
  const std::span<const uint8_t> data =
      art.subspan(std::min(header.cellsOffset, art.size()),
                  std::min(header.cellsEnd, art.size()) - std::min(header.cellsOffset, std::min(header.cellsEnd, art.size())));
  std::optional<uint64_t> limit;
  if (header.rows) limit = uint64_t{*header.rows} * header.width;
  CellWriter cells(sink, header.width, limit);
  if (format == ArtFormat::XBin && header.compressed) {
    decodeXBinRuns(data, cells, header.problems);
  } else if (format == ArtFormat::IceDraw) {
    decodeIceDrawStream(data, cells, header.problems);
  } else {
    decodePairs(data, cells);
  }
  // A Truncated problem already explains missing cells, so CellsShort is not added on top of it.
  const bool truncated = std::any_of(header.problems.begin(), header.problems.end(),
                                     [](const ArtProblem& p) { return p.kind == ArtProblem::Kind::Truncated; });
  if (limit && cells.cells() < *limit) {
    if (truncated) {
      // Said already.
    } else if (format == ArtFormat::XBin && !header.compressed) {
      header.problems.push_back({ArtProblem::Kind::CellsShort, static_cast<uint32_t>(cells.cells()),
                                 static_cast<uint32_t>(std::min<uint64_t>(*limit, UINT32_MAX))});
    } else if (format == ArtFormat::XBin && (header.problems.empty() ||
                                             header.problems.back().kind != ArtProblem::Kind::RunPastEnd)) {
      // decodeXBinRuns returns as soon as it adds RunPastEnd, so that problem is the last on the
      // list if it ended the decoding. CellsShort is added only when the data ran out between
      // runs.
      header.problems.push_back({ArtProblem::Kind::CellsShort, static_cast<uint32_t>(cells.cells()),
                                 static_cast<uint32_t>(std::min<uint64_t>(*limit, UINT32_MAX))});
    }
    // With cells missing, the caller gets the rows really reached, not the declared height.
    return cells.rows();
  }
  return limit ? *header.rows : cells.rows();
}

}  // namespace ansi
