#include "frontend/export_image.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "ansi/canvas.h"
#include "frontend/picture/composer.h"
#include "frontend/picture/glyph_pixels.h"
#include "platform/emulated/vga/register_fields.h"
#include "platform/emulated/vga/scan_out.h"

namespace frontend {

// The scan lines of a character row under `frame`: the font's height.
int scanLinesOf(const platform::emulated::ScannedFrame& frame) {
  return platform::emulated::field::MaximumScanLine::get(frame.maxScanLine) + 1;
}

namespace {

// Whole words of pixels into the image, the leftmost pixel's nibble first.
void putBigEndian64(uint8_t* at, uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  std::memcpy(at, &value, sizeof value);
}
void putBigEndian32(uint8_t* at, uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap32(value);
  std::memcpy(at, &value, sizeof value);
}

}  // namespace

void drawCanvasImage(std::span<const uint8_t> textMemory, int rows, const std::array<std::array<uint8_t, 3>, 256>& dac,
                     int cellWidth, ArtImage& image, int columns) {
  platform::emulated::ScannedFrame frame;
  frame.palette = dac;
  frame.nineDotCharacters = cellWidth != 8;
  // A format with its own width may be narrower than 80 columns.
  columns = std::clamp<int>(columns, 1, ansi::kMaxCanvasColumns);
  frame.rowOffset = static_cast<uint8_t>(ansi::rowPitchFor(static_cast<uint16_t>(columns)) / 2);
  drawCanvasImage(textMemory, rows, frame, image, columns);
}

namespace {

// The image of `rows` canvas rows from row `firstRow` (from 0) on,
// `columns` cells each, under `frame`'s registers; `scanRow(row, cells)`
// gives the cells of row `row`.
template <typename ScanRow>
void drawRows(int firstRow, int rows, const platform::emulated::ScannedFrame& frame, ArtImage& image, int columns,
              const ScanRow& scanRow) {
  // A file of a format with its own width may be narrower than 80 columns.
  columns = std::clamp<int>(columns, 1, ansi::kMaxCanvasColumns);
  const int cellWidth = frame.nineDotCharacters ? 9 : 8;
  const int scanLines = scanLinesOf(frame);
  image.width = columns * cellWidth;
  image.height = rows * scanLines;
  image.rowBytes = static_cast<std::size_t>(image.width + 1) / 2;
  // Every byte is written below, the filter-type bytes too.
  image.scanlines.resize(image.stride() * static_cast<std::size_t>(image.height));
  const std::array<uint8_t, 16> colourDac = platform::emulated::textColourDac(frame);
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    const auto& entry = frame.palette[colourDac[i]];
    image.palette[i] = {platform::emulated::expandDacComponent(entry[0]),
                        platform::emulated::expandDacComponent(entry[1]),
                        platform::emulated::expandDacComponent(entry[2])};
  }

  // Each glyph row as the nibbles of its pixels, the leftmost pixel in the
  // highest nibble: 9 nibbles for 9-dot cells, 8 for 8-dot ones.
  using NinePixels = platform::emulated::GlyphPixels<uint64_t, 4, 9>;
  using EightPixels = platform::emulated::GlyphPixels<uint64_t, 4, 8>;
  struct Cell {
    const uint16_t* glyph;
    platform::emulated::CellColours<uint64_t> colours;
  };
  std::array<Cell, ansi::kMaxCanvasColumns> cellRow{};
  std::array<platform::emulated::ScanCell, ansi::kMaxCanvasColumns> scannedRow{};
  const auto width = static_cast<std::size_t>(columns);
  const std::span<Cell> cells = std::span(cellRow).first(width);
  const std::span<platform::emulated::ScanCell> scanned = std::span(scannedRow).first(width);
  uint8_t* out = image.scanlines.data();

  for (int row = firstRow; row < firstRow + rows; ++row) {
    scanRow(row, scanned);
    for (std::size_t column = 0; column < cells.size(); ++column) {
      const platform::emulated::ScanCell& cell = scanned[column];
      const uint8_t foreground = platform::emulated::shownForeground(cell);
      cells[column] = Cell{cell.glyph, cellWidth == 9 ? NinePixels::colours(foreground, cell.background)
                                                      : EightPixels::colours(foreground, cell.background)};
    }
    for (int scan = 0; scan < scanLines; ++scan) {
      *out++ = 0;  // PNG's filter type None
      if (cellWidth == 9) {
        const auto pixelsOf = [scan](const Cell& cell) {
          uint64_t pixels;
          NinePixels::draw(cell.glyph[scan], cell.colours, &pixels);
          return pixels;
        };
        // Two cells of 36 bits are nine whole bytes; an odd last cell
        // leaves the row's last pixel in the high nibble of a byte.
        std::size_t column = 0;
        for (; column + 2 <= cells.size(); column += 2) {
          const uint64_t left = pixelsOf(cells[column]);
          const uint64_t right = pixelsOf(cells[column + 1]);
          putBigEndian64(out, left << 28 | right >> 8);
          out[8] = static_cast<uint8_t>(right);
          out += 9;
        }
        if (column < cells.size()) {
          const uint64_t last = pixelsOf(cells[column]);
          putBigEndian32(out, static_cast<uint32_t>(last >> 4));
          out[4] = static_cast<uint8_t>(last << 4);
          out += 5;
        }
      } else {
        for (const Cell& cell : cells) {
          uint64_t pixels;
          EightPixels::draw(cell.glyph[scan], cell.colours, &pixels);
          putBigEndian32(out, static_cast<uint32_t>(pixels));
          out += 4;
        }
      }
    }
  }
}

}  // namespace

void drawCanvasImage(std::span<const uint8_t> textMemory, int rows, const platform::emulated::ScannedFrame& frame,
                     ArtImage& image, int columns) {
  const uint32_t rowPitch = std::max<uint32_t>(uint32_t{frame.rowOffset} * 2, 1);
  rows = std::clamp(rows, 1, static_cast<int>(ansi::rowsThatFit(static_cast<uint16_t>(rowPitch))));
  if (textMemory.size() < static_cast<std::size_t>(rows) * rowPitch * 2) {
    rows = static_cast<int>(textMemory.size() / (rowPitch * 2));
  }
  drawRows(0, rows, frame, image, columns, [&](int row, std::span<platform::emulated::ScanCell> scanned) {
    const uint32_t address = frame.startAddress + static_cast<uint32_t>(row) * rowPitch;
    platform::emulated::scanTextRow(frame, textMemory, address, scanned);
  });
}

void drawCanvasRows(ansi::CellStore& cells, int firstRow, int rows, const platform::emulated::ScannedFrame& frame,
                    ArtImage& image, int columns) {
  std::vector<uint8_t> row(cells.rowBytes());
  drawRows(firstRow, rows, frame, image, columns, [&](int r, std::span<platform::emulated::ScanCell> scanned) {
    cells.copyCells(static_cast<uint32_t>(r) * cells.rowPitch(), row);
    platform::emulated::scanTextRow(frame, row, 0, scanned);
  });
}

void drawCanvasImage(ansi::CellStore& cells, int rows, const platform::emulated::ScannedFrame& frame, ArtImage& image,
                     int columns) {
  drawCanvasRows(cells, 0, std::clamp<int>(rows, 1, ansi::kMaxExtendedRows), frame, image, columns);
}

}  // namespace frontend
