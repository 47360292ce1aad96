#include "platform/emulated/composer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace platform::emulated {
namespace {

// A cell's colours for the row's lines: colour indices into the line's
// colour table.
struct RowCell {
  const uint16_t* glyph;
  uint8_t foreground;  // drawn for set dots (the background in the blink-off phase)
  uint8_t background;
  uint8_t cursorColour;
  bool cursor;
};

void resolveRow(std::span<const ScanCell, kScanCellsPerRow> row, std::array<RowCell, kScanCellsPerRow>& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const ScanCell& cell = row[i];
    cells[i] = RowCell{cell.glyph, cell.hidden ? cell.background : cell.foreground, cell.background, cell.foreground,
                       cell.cursor};
  }
}

// The eight dots of a glyph byte as pixel masks (all ones for a set dot),
// the leftmost from bit 7: a line of a cell is then a blend of two colours
// by mask, which the compiler turns into vector operations.
struct DotMasks {
  std::array<std::array<uint32_t, 8>, 256> masks{};
  DotMasks() {
    for (std::size_t byte = 0; byte < masks.size(); ++byte) {
      for (std::size_t dot = 0; dot < 8; ++dot) masks[byte][dot] = (byte >> (7 - dot)) & 1 ? ~0u : 0u;
    }
  }
};
const DotMasks kDotMasks;

// Four pixels at a time (GCC's and Clang's vector extension: SSE2 on x86-64).
using Pixels4 = uint32_t __attribute__((vector_size(16)));

// The dots of one line of cells.
template <int kCellWidth>
uint32_t* drawCells(std::span<const RowCell> cells, uint8_t rowScan, bool cursorLine,
                    const std::array<uint32_t, 16>& colours, uint32_t* out) {
  for (const RowCell& cell : cells) {
    uint32_t dots = cell.glyph[rowScan];
    uint32_t foreground = colours[cell.foreground];
    const uint32_t background = colours[cell.background];
    if (cell.cursor && cursorLine) {
      // The cursor is drawn in the cell's foreground even when it blinks.
      dots = 0x1FF;
      foreground = colours[cell.cursorColour];
    }
    // Dots 0-7 are bits 8-1 of the row; the ninth is bit 0.
    const auto& mask = kDotMasks.masks[(dots >> 1) & 0xFF];
    const Pixels4 back = Pixels4{} + background;
    const Pixels4 difference = (Pixels4{} + foreground) ^ back;
    for (std::size_t half = 0; half < 2; ++half) {
      Pixels4 set;
      std::memcpy(&set, mask.data() + half * 4, sizeof set);
      const Pixels4 pixels = back ^ (difference & set);
      std::memcpy(out + half * 4, &pixels, sizeof pixels);
    }
    if constexpr (kCellWidth == 9) out[8] = (dots & 1) != 0 ? foreground : background;
    out += kCellWidth;
  }
  return out;
}

}  // namespace

BorderSize borderSize(int cellWidth) {
  return BorderSize{kBorderCharacterClocksLeft * cellWidth, kBorderCharacterClocksRight * cellWidth, kBorderLinesAbove,
                    kBorderLinesBelow};
}

void composeFrame(const TextScan& scan, FrameImage& image, bool border) {
  const BorderSize size = border ? borderSize(scan.cellWidth) : BorderSize{};
  const int textWidth = scan.width();
  image.textLeft = size.left;
  image.textTop = size.top;
  image.textWidth = textWidth;
  image.width = size.left + textWidth + size.right;
  image.height = size.top + kScanLines + size.bottom;
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  const auto width = static_cast<std::size_t>(image.width);

  // The colours at the frame's first line, and those that show DAC entry 0,
  // which follows the line.
  std::array<uint32_t, 16> colours{};
  std::array<uint8_t, 16> onEntryZero{};
  std::size_t entryZeroCount = 0;
  for (std::size_t c = 0; c < colours.size(); ++c) {
    colours[c] = dacToRgb(scan.palette[scan.colourDac[c]]);
    if (scan.colourDac[c] == 0) onEntryZero[entryZeroCount++] = static_cast<uint8_t>(c);
  }

  // The beam's lines above the text are the last of the frame before it.
  uint32_t* out = image.pixels.data();
  for (int line = kBorderLinesAbove - size.top; line < kBorderLinesAbove; ++line) {
    out = std::fill_n(out, width, scan.rgbOnLine(scan.borderDac, line));
  }

  std::array<uint32_t, kScanCellsPerRow * 9> panned{};
  std::array<RowCell, kScanCellsPerRow> row{};
  std::size_t resolvedRow = SIZE_MAX;
  for (int line = 0; line < kScanLines; ++line) {
    const int beamLine = kBorderLinesAbove + line;
    const uint32_t entryZero = dacToRgb(scan.dac0[static_cast<std::size_t>(beamLine)]);
    std::array<uint32_t, 16> lineColours = colours;
    for (std::size_t i = 0; i < entryZeroCount; ++i) lineColours[onEntryZero[i]] = entryZero;
    const uint32_t borderColour = scan.rgbOnLine(scan.borderDac, beamLine);

    std::fill_n(out, size.left, borderColour);
    out += size.left;
    const auto rowScan = scan.lineScan[static_cast<std::size_t>(line)];
    const bool cursorLine = scan.cursorOnScan(rowScan);
    if (scan.lineRow[static_cast<std::size_t>(line)] != resolvedRow) {
      resolvedRow = scan.lineRow[static_cast<std::size_t>(line)];
      resolveRow(scan.row(resolvedRow), row);
    }
    if (scan.panning == 0) {
      const std::span<const RowCell> shown(row.data(), kScanColumns);
      out = scan.cellWidth == 9 ? drawCells<9>(shown, rowScan, cursorLine, lineColours, out)
                                : drawCells<8>(shown, rowScan, cursorLine, lineColours, out);
    } else {
      // The line of 81 cells, shown from `panning` dots into the first.
      if (scan.cellWidth == 9) {
        drawCells<9>(row, rowScan, cursorLine, lineColours, panned.data());
      } else {
        drawCells<8>(row, rowScan, cursorLine, lineColours, panned.data());
      }
      std::memcpy(out, panned.data() + scan.panning, static_cast<std::size_t>(textWidth) * sizeof(uint32_t));
      out += textWidth;
    }
    std::fill_n(out, size.right, borderColour);
    out += size.right;
  }
  for (int line = 0; line < size.bottom; ++line) {
    out = std::fill_n(out, width, scan.rgbOnLine(scan.borderDac, kBorderLinesAbove + kScanLines + line));
  }
}

void composeFrame(const ScannedFrame& frame, std::span<const uint8_t> textMemory, FrameImage& image, bool border) {
  TextScan scan;
  scanText(frame, textMemory, scan);
  composeFrame(scan, image, border);
}

}  // namespace platform::emulated
