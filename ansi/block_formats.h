// The block formats: decoders that put character and attribute pairs
// straight into the cells, with no cursor and no drawing rules.
//
// Format facts, from the formats' own descriptions:
//   XBin (the format ACiD published in 1996): "XBIN" 1Ah, then width and
//     height (16 bits, little-endian), font size (scan lines a glyph; 0 in
//     the wild means 16) and flags: bit 0 a 48-byte palette of 16 six-bit
//     RGB triples follows, bit 1 a font follows (256 glyphs, or 512 with
//     bit 4, each font-size bytes), bit 2 the cells are compressed, bit 3
//     non-blink (attribute bit 7 is a bright background). Compressed cells
//     come in runs: a counter byte, its bits 7-6 the type and bits 5-0 the
//     run's length minus one; 00 literal pairs, 01 one character then that
//     many attributes, 10 one attribute then that many characters, 11 one
//     pair for the whole run. Bytes after the image are ignored.
//   BIN (BinaryText, the SAUCE standard): pairs only; SAUCE FileType is half
//     the width (TInfo1/2 are not used); 160 columns without a record.
//   ArtWorx ADF: a version byte, 64 RGB triples (DAC 0-63), a 4096-byte
//     8x16 font, then pairs 80 columns a row.
//   iCE Draw IDF 1.4: 04h "1.4", then x1, y1, x2, y2 (16 bits each); pairs,
//     where the pair 01h 00h starts a run: a 16-bit count, then the pair to
//     repeat; the last 4,144 bytes are the 8x16 font and the 48-byte
//     palette. The height is what the cells fill, not y2.
//
// Decoders run over bytes in memory and put cells through a CellSink, so
// the same entry serves the viewer, the tests and the fuzz targets. They
// never read past the bytes and store nothing but through the sink; a sink
// holds as many rows as it holds, and the decoders go on counting rows
// past it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ansi/art_format.h"
#include "ansi/art_look.h"
#include "ansi/sauce_record.h"

namespace ansi {

class CellSink {
 public:
  virtual ~CellSink() = default;
  // The cell at `row` and `column` (both from 0); cells past the rows or
  // columns held are dropped by the sink.
  virtual void put(uint32_t row, uint16_t column, uint8_t character, uint8_t attribute) = 0;
};

// What a block file's header says before any cell is decoded.
struct BlockHeader {
  uint16_t width = 80;
  std::optional<uint32_t> rows;  // declared by the header (XBin); else what the cells fill
  std::size_t cellsOffset = 0;   // where the cells begin
  std::size_t cellsEnd = 0;      // where they end
  bool compressed = false;       // XBin's run-length cells
  ArtLook look;
  std::vector<ArtProblem> problems;
};

// The BIN width without a SAUCE record.
inline constexpr uint16_t kBinDefaultColumns = 160;
inline constexpr std::size_t kXBinHeaderBytes = 11;
inline constexpr std::size_t kIceDrawHeaderBytes = 12;
inline constexpr std::size_t kIceDrawTailBytes = 4096 + 48;
inline constexpr std::size_t kArtWorxHeaderBytes = 1 + 192 + 4096;

// The header of `art` (the bytes before any SAUCE record) in `format`, one
// of the block formats; `width` is the settings' --width, which a BIN file
// takes over its SAUCE FileType.
BlockHeader readBlockHeader(ArtFormat format, std::span<const uint8_t> art, const std::optional<SauceRecord>& sauce,
                            std::optional<uint16_t> width);

// Decodes the cells into `sink`; returns the rows they reach (the declared
// rows when the header has them and the cells fill them). Problems go on
// the header's list.
uint32_t decodeBlockCells(ArtFormat format, std::span<const uint8_t> art, BlockHeader& header, CellSink& sink);

}  // namespace ansi
