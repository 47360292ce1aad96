/*
 * Turns a scanned text frame into 32-bit pixels, one picture line at a time. start() fixes the
 * picture's size and colour table for a scan, after which lines can be composed in whatever order
 * the caller likes; line() may hand back one kept from an earlier frame instead. The whole-frame
 * functions run the same path over every line. changedLines() draws nothing: it compares two scans
 * to tell which lines could look different.
 */
#include "frontend/picture/composer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "frontend/picture/glyph_pixels.h"
#include "platform/emulated/vga/register_fields.h"

namespace platform::emulated {
namespace {

using composer_detail::RowCell;

// Settles the choices that hold for all lines of a row, so the per-line loop only looks up
// colours. The cell's own foreground is stored a second time for the cursor, because the shown one
// may be hidden by blinking.
void resolveRow(std::span<const ScanCell, kScanCellsPerRow> row, std::array<RowCell, kScanCellsPerRow>& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const ScanCell& cell = row[i];
    cells[i] = RowCell{cell.glyph, shownForeground(cell), cell.background, cell.foreground, cell.cursor};
  }
}

// The dots of one line of cells.
template <int kCellWidth>
uint32_t* drawCells(std::span<const RowCell> cells, uint8_t rowScan, bool cursorLine,
                    const std::array<uint32_t, 16>& colours, uint32_t* out) {
  using Pixels = GlyphPixels<uint32_t, 32, kCellWidth>;
  for (const RowCell& cell : cells) {
    uint16_t dots = cell.glyph[rowScan];
    uint32_t foreground = colours[cell.foreground];
    if (cell.cursor && cursorLine) {
      // The cursor is drawn in the cell's foreground even when it blinks.
      dots = 0x1FF;
      foreground = colours[cell.cursorColour];
    }
    Pixels::draw(dots, Pixels::colours(foreground, colours[cell.background]), out);
    out += kCellWidth;
  }
  return out;
}

}  // namespace

// The side borders are counted in character clocks and so scale with the cell width; the top and
// bottom are counted in lines and do not.
BorderSize borderSize(int cellWidth) {
  return BorderSize{kBorderCharacterClocksLeft * cellWidth, kBorderCharacterClocksRight * cellWidth, kBorderLinesAbove,
                    kBorderLinesBelow};
}

void LineComposer::start(const TextScan& scan, bool border, FrameImage& image) {
  scan_ = &scan;
  size_ = border ? borderSize(scan.cellWidth) : BorderSize{};
  const int textWidth = scan.width();
  image.textLeft = size_.left;
  image.textTop = size_.top;
  image.textWidth = textWidth;
  image.textHeight = scan.lines;
  image.width = size_.left + textWidth + size_.right;
  image.height = size_.top + scan.lines + size_.bottom;
  width_ = static_cast<std::size_t>(image.width);
  height_ = image.height;
  // The row cache must be dropped here: row_ may still hold the same row number of the previous
  // scan.
  resolvedRow_ = SIZE_MAX;

  entryZeroCount_ = 0;
  for (std::size_t c = 0; c < colours_.size(); ++c) {
    colours_[c] = dacToRgb(scan.palette[scan.colourDac[c]]);
    // Several colours can map to DAC entry 0. Listing them lets composeLine patch just those for
    // each line instead of converting the whole table again.
    if (scan.colourDac[c] == 0) onEntryZero_[entryZeroCount_++] = static_cast<uint8_t>(c);
  }
  // Comes last because the key for kept lines is built from colours_ and size_ set above.
  if (keepLines_) keepRows();
}

void LineComposer::keepRows() {
  const TextScan& scan = *scan_;
  ++generation_;
  // Under raster effects (entry 0 changing down the frame) lines are kept
  // not at all: their colours change from frame to frame, and a line read
  // back from memory costs more than one composed afresh.
  keepingThisFrame_ = std::all_of(scan.dac0.begin(), scan.dac0.begin() + scan.borderedLines(),
                                  [&scan](const DacEntry& entry) { return entry == scan.palette[0]; });
  if (!keepingThisFrame_) return;
  // Steady colours: entry 0 as at the frame's first line, on the border too.
  const KeptFrame frame{colours_,         dacToRgb(scan.palette[scan.borderDac]),
                        scan.cellWidth,   scan.panning,
                        size_.left,       size_.right,
                        scan.cursorStart, scan.cursorEnd,
                        scan.glyphRevision};
  if (frame != keptFrame_) {
    // Every kept line was drawn under the old key, so none can be reused.
    kept_.clear();
    keptFrame_ = frame;
  }
  // Rows not shown for a while go, so that a long scroll keeps few.
  if (kept_.size() > 4 * scan.rows() + 16) {
    // At generation 10, rows last seen at 7 or earlier go, while 8 and 9 stay. This has to happen
    // before the loop below takes pointers into the map.
    std::erase_if(kept_, [this](const auto& entry) { return entry.second.seen + 2 < generation_; });
  }
  keptOfRow_.assign(scan.rows(), nullptr);
  for (std::size_t r = 0; r < scan.rows(); ++r) {
    const auto cells = scan.row(r);
    // Creates an empty entry for a new address. The pointers collected in keptOfRow_ survive later
    // insertions, since an unordered_map does not move its elements when it grows.
    KeptRow& row = kept_[scan.rowAddress[r]];
    // The address alone is not enough: text memory may have been rewritten there since the lines
    // were drawn.
    const bool same = std::equal(cells.begin(), cells.end(), row.cells.begin());
    if (!same) {
      // Another row of this frame at the same address shows other cells:
      // neither keeps lines.
      if (row.seen == generation_) continue;
      std::copy(cells.begin(), cells.end(), row.cells.begin());
      // Only the flags are reset; the pixel vectors keep their storage for the lines drawn next.
      row.have.fill(false);
    }
    row.seen = generation_;
    keptOfRow_[r] = &row;
  }
}

// Callers must read from the returned pointer, as scratch is left untouched when a kept line is
// served. Border lines and frames with raster effects always go through scratch.
const uint32_t* LineComposer::line(int y, uint32_t* scratch) {
  const TextScan& scan = *scan_;
  const int text = y - size_.top;
  if (!keepingThisFrame_ || text < 0 || text >= scan.lines) {
    composeLine(y, scratch);
    return scratch;
  }
  const auto l = static_cast<std::size_t>(text);
  KeptRow* row = keptOfRow_[scan.lineRow[l]];
  if (row == nullptr) {
    composeLine(y, scratch);
    return scratch;
  }
  const std::size_t rowScan = field::RowScanCounter::get(scan.lineScan[l]);
  std::vector<uint32_t>& pixels = row->lines[rowScan];
  // Lines are composed on first request, so a glyph row that is never shown costs nothing.
  if (!row->have[rowScan]) {
    pixels.resize(width_);
    composeLine(y, pixels.data());
    row->have[rowScan] = true;
  }
  return pixels.data();
}

void LineComposer::composeLine(int y, uint32_t* out) {
  const TextScan& scan = *scan_;
  // The beam's lines above the text are the last of the frame before it.
  const int beamLine = kBorderLinesAbove - size_.top + y;
  const int line = y - size_.top;
  if (line < 0 || line >= scan.lines) {
    std::fill_n(out, width_, scan.rgbOnLine(scan.borderDac, beamLine));
    return;
  }
  const uint32_t entryZero = dacToRgb(scan.dac0[static_cast<std::size_t>(beamLine)]);
  // Patched in a copy, so colours_ stays valid for the next line, whichever it is.
  std::array<uint32_t, 16> lineColours = colours_;
  for (std::size_t i = 0; i < entryZeroCount_; ++i) lineColours[onEntryZero_[i]] = entryZero;
  const uint32_t borderColour = scan.rgbOnLine(scan.borderDac, beamLine);

  std::fill_n(out, size_.left, borderColour);
  out += size_.left;
  const auto rowScan = scan.lineScan[static_cast<std::size_t>(line)];
  const bool cursorLine = scan.cursorOnScan(rowScan);
  if (scan.lineRow[static_cast<std::size_t>(line)] != resolvedRow_) {
    resolvedRow_ = scan.lineRow[static_cast<std::size_t>(line)];
    resolveRow(scan.row(resolvedRow_), row_);
  }
  if (scan.panning == 0) {
    const std::span<const RowCell> shown(row_.data(), kScanColumns);
    out = scan.cellWidth == 9 ? drawCells<9>(shown, rowScan, cursorLine, lineColours, out)
                              : drawCells<8>(shown, rowScan, cursorLine, lineColours, out);
  } else {
    // The line of 81 cells, shown from `panning` dots into the first.
    if (scan.cellWidth == 9) {
      drawCells<9>(row_, rowScan, cursorLine, lineColours, panned_.data());
    } else {
      drawCells<8>(row_, rowScan, cursorLine, lineColours, panned_.data());
    }
    const auto textWidth = static_cast<std::size_t>(scan.width());
    // Panning cuts cells at both edges, so the full row is drawn aside first. With 9-dot cells it
    // is 729 dots wide, and a panning of 3 copies dots 3 to 722.
    std::memcpy(out, panned_.data() + scan.panning, textWidth * sizeof(uint32_t));
    out += textWidth;
  }
  std::fill_n(out, size_.right, borderColour);
}

void changedLines(const TextScan& scan, const TextScan& before, bool border, std::vector<uint8_t>& changed) {
  const BorderSize size = border ? borderSize(scan.cellWidth) : BorderSize{};
  // Every line starts as changed and is cleared only once shown to be equal, so each early exit
  // errs towards redrawing.
  changed.assign(static_cast<std::size_t>(size.top + scan.lines + size.bottom), 1);
  if (scan.lines != before.lines || scan.cellWidth != before.cellWidth || scan.panning != before.panning || scan.colourDac != before.colourDac ||
      scan.borderDac != before.borderDac || scan.palette != before.palette || scan.cursorStart != before.cursorStart ||
      scan.cursorEnd != before.cursorEnd || scan.glyphRevision != before.glyphRevision) {
    return;
  }
  // Lines in a row show the same pair of rows: their cells are compared
  // once for the pair.
  std::size_t comparedRow = SIZE_MAX;
  std::size_t comparedBefore = SIZE_MAX;
  bool sameCells = false;
  for (std::size_t y = 0; y < changed.size(); ++y) {
    const auto beamLine = static_cast<std::size_t>(kBorderLinesAbove - size.top) + y;
    if (scan.dac0[beamLine] != before.dac0[beamLine]) continue;
    // Signed, so that lines in the top border come out negative instead of wrapping round.
    const auto line = static_cast<std::ptrdiff_t>(y) - size.top;
    if (line < 0 || line >= scan.lines) {
      changed[y] = 0;  // the border's colour as it was
      continue;
    }
    const auto l = static_cast<std::size_t>(line);
    if (scan.lineScan[l] != before.lineScan[l]) continue;
    // The SIZE_MAX start values match no row, which forces a comparison at the first text line.
    if (scan.lineRow[l] != comparedRow || before.lineRow[l] != comparedBefore) {
      comparedRow = scan.lineRow[l];
      comparedBefore = before.lineRow[l];
      const auto cells = scan.row(comparedRow);
      const auto beforeCells = before.row(comparedBefore);
      sameCells = std::equal(cells.begin(), cells.end(), beforeCells.begin());
    }
    if (sameCells) changed[y] = 0;
  }
}

void composeFrame(const TextScan& scan, FrameImage& image, bool border) {
  LineComposer composer;
  composer.start(scan, border, image);
  // Needs the width and height that start() has just written into image.
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  const auto width = static_cast<std::size_t>(image.width);
  for (int y = 0; y < image.height; ++y)
    composer.composeLine(y, image.pixels.data() + static_cast<std::size_t>(y) * width);
}

void composeFrame(const ScannedFrame& frame, std::span<const uint8_t> textMemory, FrameImage& image, bool border) {
  TextScan scan;
  scanText(frame, textMemory, scan);
  composeFrame(scan, image, border);
}

}  // namespace platform::emulated
