// Shared pieces of the format decoders' fuzz targets: a cell sink and a
// canvas over a fixed grid of cells in memory, each checking that nothing
// is stored outside it, and the runs from bytes to a decoder.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ansi/block_formats.h"
#include "ansi/canvas_operations.h"
#include "ansi/interpreter.h"
#include "ansi/stream_formats.h"
#include "ansi/tundra_draw.h"
#include "fuzz/fuzz_pc.h"

namespace fuzz {

inline constexpr uint16_t kGridColumns = 510;
inline constexpr uint32_t kGridRows = 64;

// Cells the decoders may reach: `rows` of kGridColumns. A cell put outside
// is dropped, as the canvas drops it; puts are counted.
class GridSink final : public ansi::CellSink {
 public:
  void put(uint32_t row, uint16_t column, uint8_t character, uint8_t attribute) override {
    ++puts;
    if (row >= kGridRows || column >= kGridColumns) return;
    cells[(row * kGridColumns + column) * 2] = character;
    cells[(row * kGridColumns + column) * 2 + 1] = attribute;
  }
  std::vector<uint8_t> cells = std::vector<uint8_t>(std::size_t{kGridRows} * kGridColumns * 2);
  uint64_t puts = 0;
};

// The canvas operations over 80 columns by kGridRows rows, with the
// canvas's wrap; checks every position it stores at.
class GridCanvas final : public ansi::CanvasOperations {
 public:
  std::size_t putRun(std::string_view text) override {
    std::size_t taken = 0;
    for (const char c : text) {
      if (c == '\x1b' || c == '\t') break;
      putChar(static_cast<uint8_t>(c));
      ++taken;
    }
    return taken;
  }
  void putChar(uint8_t c) override {
    if (c == 0x0D) {
      column_ = 1;
    } else if (c == 0x0A) {
      ++row_;
    } else {
      putCellAt(column_, row_, {c, attribute_});
      if (++column_ > kColumns) {
        column_ = 1;
        ++row_;
      }
    }
    highest_ = std::max<uint16_t>(highest_, std::min<uint16_t>(row_, kGridRows));
  }
  ansi::CanvasState state() const override { return {{column_, row_}, kColumns, kGridRows, attribute_}; }
  void setCursor(uint16_t column, uint16_t row) override {
    column_ = column;
    row_ = row;
  }
  uint16_t rowsReached() const override { return highest_; }
  void eraseToLineEnd() override {
    for (uint16_t c = column_; c <= kColumns; ++c) putCellAt(c, row_, {0x20, attribute_});
  }
  void clearScreen() override {
    for (uint16_t r = 1; r <= 25; ++r) {
      for (uint16_t c = 1; c <= kColumns; ++c) putCellAt(c, r, {0x20, attribute_});
    }
    setCursor(1, 1);
  }
  void setAttribute(uint8_t attribute) override { attribute_ = attribute; }
  void saveCursor() override { saved_ = {column_, row_}; }
  void restoreCursor() override { setCursor(std::max<uint16_t>(saved_.column, 1), std::max<uint16_t>(saved_.row, 1)); }
  Cell cellAt(uint16_t column, uint16_t row) override {
    if (column < 1 || column > kColumns || row < 1 || row > kGridRows) return {};
    return cells_[index(column, row)];
  }
  void putCellAt(uint16_t column, uint16_t row, Cell cell) override {
    if (column < 1 || column > kColumns || row < 1 || row > kGridRows) return;
    cells_[index(column, row)] = cell;
  }

 private:
  static constexpr uint16_t kColumns = 80;
  static std::size_t index(uint16_t column, uint16_t row) {
    const std::size_t at = std::size_t{row - 1u} * kColumns + column - 1u;
    FUZZ_CHECK(at < std::size_t{kColumns} * kGridRows, "a cell at column %u row %u", column, row);
    return at;
  }
  std::vector<Cell> cells_ = std::vector<Cell>(std::size_t{kColumns} * kGridRows);
  uint16_t column_ = 1;
  uint16_t row_ = 1;
  uint16_t highest_ = 0;
  uint8_t attribute_ = 0x07;
  ansi::CursorPosition saved_;
};

// A block format's header and cells: the header's offsets inside the
// bytes, the rows within what the width and the bytes can give.
inline void runBlock(ansi::ArtFormat format, const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> art(data, size);
  std::optional<ansi::SauceRecord> sauce;
  if (size > 0 && (data[0] & 1) != 0) {
    sauce = ansi::SauceRecord{};
    sauce->dataType = ansi::kSauceDataBinaryText;
    sauce->fileType = static_cast<uint8_t>(data[size - 1]);
  }
  ansi::BlockHeader header = ansi::readBlockHeader(format, art, sauce, std::nullopt);
  FUZZ_CHECK(header.width >= 1, "width 0");
  FUZZ_CHECK(header.cellsOffset <= size && header.cellsEnd <= size, "cells at %zu to %zu of %zu", header.cellsOffset,
             header.cellsEnd, size);
  if (header.look.font) {
    FUZZ_CHECK(header.look.font->height >= 1 && header.look.font->height <= 32, "font height %u",
               header.look.font->height);
    FUZZ_CHECK(header.look.font->glyphs.size() == std::size_t{header.look.font->height} * header.look.font->count,
               "a font of %zu bytes", header.look.font->glyphs.size());
  }
  GridSink sink;
  const uint32_t rows = ansi::decodeBlockCells(format, art, header, sink);
  if (!header.rows) {
    FUZZ_CHECK(uint64_t{rows} * header.width < sink.puts + header.width, "%u rows from %llu cells", rows,
               static_cast<unsigned long long>(sink.puts));
  }
  if (format == ansi::ArtFormat::XBin) {
    // A run of 64 cells from 2 bytes at most.
    FUZZ_CHECK(sink.puts <= 32 * uint64_t{size}, "%llu cells from %zu bytes", static_cast<unsigned long long>(sink.puts),
               size);
  } else if (format != ansi::ArtFormat::IceDraw) {
    FUZZ_CHECK(sink.puts <= size, "%llu cells from %zu bytes", static_cast<unsigned long long>(sink.puts), size);
  }
}

// A stream format over the grid, with the ANSI interpreter beside it.
inline void runStream(ansi::ArtFormat format, const uint8_t* data, std::size_t size) {
  GridCanvas canvas;
  ansi::AnsiInterpreter interpreter(canvas);
  (void)ansi::decodeStreamArt(format, std::span<const uint8_t>(data, size), canvas, interpreter, size % 2 == 1);
  FUZZ_CHECK(canvas.rowsReached() <= kGridRows, "highest row %u", canvas.rowsReached());
}

}  // namespace fuzz
