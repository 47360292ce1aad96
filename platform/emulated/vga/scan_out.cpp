#include "platform/emulated/vga/scan_out.h"

#include <algorithm>

#include "platform/emulated/vga/vga_font.h"

namespace platform::emulated {
namespace {

constexpr uint32_t kCellMask = 0xFFFF;  // the address counter spans 64 Ki cells
constexpr uint8_t kScanCounterMask = 0x1F;

// Mode control 10h.
constexpr uint8_t kLineGraphicsEnable = 0x04;
constexpr uint8_t kBlinkEnable = 0x08;
constexpr uint8_t kPaletteBits54Select = 0x80;
constexpr uint8_t kBlinkBit = 0x80;

// Each slot's 32 rows as 9 dots, the leftmost in bit 8, with and without
// the ninth dot of the line-drawing codes; rows 16-31 blank.
struct NineDotFont {
  std::array<std::array<std::array<uint16_t, 32>, 256>, 2> rows{};
  NineDotFont() {
    for (std::size_t code = 0; code < 256; ++code) {
      const bool lineDrawing = code >= 0xC0 && code <= 0xDF;
      for (std::size_t row = 0; row < kFontRows; ++row) {
        const uint16_t dots = kVgaFont8x16[code * kFontRows + row];
        rows[0][code][row] = static_cast<uint16_t>(dots << 1);
        rows[1][code][row] = static_cast<uint16_t>(dots << 1 | (lineDrawing ? (dots & 1) : 0));
      }
    }
  }
};

const NineDotFont& nineDotFont() {
  static const NineDotFont font;
  return font;
}

}  // namespace

std::span<const uint16_t, 32> glyphDots(uint8_t code, bool lineGraphics) {
  return std::span<const uint16_t, 32>(nineDotFont().rows[lineGraphics ? 1 : 0][code]);
}

std::array<uint8_t, 16> textColourDac(const ScannedFrame& frame) {
  std::array<uint8_t, 16> dac{};
  const bool p54s = (frame.attributeModeControl & kPaletteBits54Select) != 0;
  for (std::size_t colour = 0; colour < dac.size(); ++colour) {
    const uint8_t palette = frame.paletteRegisters[colour & frame.colourPlaneEnable & 0x0F] & 0x3F;
    const uint8_t bits54 = p54s ? static_cast<uint8_t>((frame.colourSelect & 0x03) << 4) : (palette & 0x30);
    const uint8_t bits76 = static_cast<uint8_t>((frame.colourSelect & 0x0C) << 4);
    dac[colour] = static_cast<uint8_t>((palette & 0x0F) | bits54 | bits76);
  }
  return dac;
}

int panningDots(uint8_t horizontalPanning, bool nineDotCharacters) {
  const int value = horizontalPanning & 0x0F;
  if (!nineDotCharacters) return value & 0x07;
  return value < 8 ? value + 1 : 0;  // 8 (and the undefined 9-15): none
}

void scanTextRow(const ScannedFrame& frame, std::span<const uint8_t> textMemory, uint32_t address,
                 std::span<ScanCell> cells) {
  const bool lineGraphics = (frame.attributeModeControl & kLineGraphicsEnable) != 0;
  const bool blinkEnabled = (frame.attributeModeControl & kBlinkEnable) != 0;
  const auto& font = nineDotFont().rows[lineGraphics ? 1 : 0];
  for (ScanCell& cell : cells) {
    const uint32_t at = address++ & kCellMask;
    const bool readable = at * 2 + 1 < textMemory.size();
    const uint8_t code = readable ? textMemory[at * 2] : 0;
    const uint8_t attribute = readable ? textMemory[at * 2 + 1] : 0;
    cell.code = code;
    cell.glyph = font[code].data();
    cell.foreground = attribute & 0x0F;
    cell.background = static_cast<uint8_t>(attribute >> 4 & (blinkEnabled ? 0x07 : 0x0F));
    cell.hidden = blinkEnabled && (attribute & kBlinkBit) != 0 && !frame.blinkPhaseOn;
    cell.cursor = false;
  }
}

void scanText(const ScannedFrame& frame, std::span<const uint8_t> textMemory, TextScan& scan) {
  scan.cellWidth = frame.nineDotCharacters ? 9 : 8;
  scan.panning = panningDots(frame.horizontalPanning, frame.nineDotCharacters);
  scan.colourDac = textColourDac(frame);
  scan.borderDac = frame.overscanColour;
  scan.palette = frame.palette;
  std::copy(frame.dac0Above.begin(), frame.dac0Above.end(), scan.dac0.begin());
  std::copy(frame.dac0.begin(), frame.dac0.end(), scan.dac0.begin() + kBorderLinesAbove);
  std::copy(frame.dac0Below.begin(), frame.dac0Below.end(), scan.dac0.begin() + kBorderLinesAbove + kScanLines);

  // The row scan counter over the 400 lines: at the max scan line, on to
  // the next row; a preset above it counts on through the blank slot rows.
  const uint8_t maxScanLine = frame.maxScanLine & kScanCounterMask;
  const uint32_t rowPitch = uint32_t{frame.rowOffset} * 2;
  scan.rowAddress.assign(1, frame.startAddress);
  uint8_t rowScan = frame.presetRowScan & kScanCounterMask;
  for (std::size_t line = 0; line < kScanLines; ++line) {
    scan.lineRow[line] = static_cast<uint16_t>(scan.rowAddress.size() - 1);
    scan.lineScan[line] = rowScan;
    if (rowScan == maxScanLine) {
      rowScan = 0;
      if (line + 1 < kScanLines) {
        scan.rowAddress.push_back(static_cast<uint16_t>((scan.rowAddress.back() + rowPitch) & kCellMask));
      }
    } else {
      rowScan = (rowScan + 1) & kScanCounterMask;
    }
  }

  const bool cursorShown = frame.cursorVisible && frame.cursorPhaseOn && frame.cursorStart <= frame.cursorEnd;
  bool cursorOnScreen = false;
  scan.cells.resize(scan.rows() * kScanCellsPerRow);
  for (std::size_t r = 0; r < scan.rows(); ++r) {
    const std::span<ScanCell> row(scan.cells.data() + r * kScanCellsPerRow, kScanCellsPerRow);
    // The 81st cell only shows while the picture is panned.
    scanTextRow(frame, textMemory, scan.rowAddress[r], scan.panning != 0 ? row : row.first(kScanColumns));
    if (scan.panning == 0) row.back() = ScanCell{};
    if (!cursorShown) continue;
    const uint32_t offset = (frame.cursorAddress - uint32_t{scan.rowAddress[r]}) & kCellMask;
    if (offset < (scan.panning != 0 ? uint32_t{kScanCellsPerRow} : uint32_t{kScanColumns})) {
      row[offset].cursor = true;
      cursorOnScreen = true;
    }
  }
  scan.cursorStart = cursorOnScreen ? frame.cursorStart : 0;
  scan.cursorEnd = cursorOnScreen ? frame.cursorEnd : 0;
}

}  // namespace platform::emulated
