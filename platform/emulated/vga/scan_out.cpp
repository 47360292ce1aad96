/*
 * Turns a latched frame and the text memory into a TextScan: cells, row addresses, and a row and
 * glyph line for each visible line. scanText first settles the frame-wide values, then walks the
 * lines to find which rows appear, and only then fills those rows through scanTextRow and marks
 * the cursor. Colours stay as attribute values in the cells, with a separate table that maps them
 * to DAC indices.
 */
#include "platform/emulated/vga/scan_out.h"

#include <algorithm>

#include "platform/emulated/vga/register_fields.h"

namespace platform::emulated {
namespace {

constexpr uint32_t kCellMask = 0xFFFF;  // the address counter spans 64 Ki cells
constexpr uint8_t kAttributeMapABit = 0x08;  // attribute bit 3: map A

}  // namespace

// A frame without a generator of its own falls back to the mode 3 glyphs, so callers need no null
// check.
const CharacterGenerator& frameGlyphs(const ScannedFrame& frame) {
  return frame.characterGenerator != nullptr ? *frame.characterGenerator : mode3CharacterGenerator();
}

std::span<const uint16_t, 32> glyphDots(uint8_t code, bool lineGraphics) {
  return std::span<const uint16_t, 32>(mode3CharacterGenerator().glyphDots(0, code, lineGraphics), 32);
}

// Builds the DAC index for each of the 16 text colours. With palette value 14h and colour select
// 0Eh, PS clear gives 4 + 10h + C0h = D4h; PS set takes bits 5-4 from the colour select instead,
// giving 4 + 20h + C0h = E4h.
std::array<uint8_t, 16> textColourDac(const ScannedFrame& frame) {
  std::array<uint8_t, 16> dac{};
  using namespace field;
  const bool p54s = P5P4Select::on(frame.attributeModeControl);
  for (std::size_t colour = 0; colour < dac.size(); ++colour) {
    // Planes that are disabled drop out of the colour before the palette lookup: colour 0Fh under
    // enable 07h uses register 7.
    const uint8_t palette =
        PaletteValue::bits(frame.paletteRegisters[EnableColourPlane::bits(colour & frame.colourPlaneEnable)]);
    uint8_t index = DacIndexBits3To0::set(uint8_t{0}, PaletteP3P0::get(palette));
    index =
        DacIndexBits5And4::set(index, p54s ? ColourSelect5And4::get(frame.colourSelect) : PaletteP5P4::get(palette));
    dac[colour] = DacIndexBits7And6::set(index, ColourSelect7And6::get(frame.colourSelect));
  }
  return dac;
}

// In 9-dot mode the register is offset by one: 0 shifts by 1 dot, 7 by 8, and 8 by none.
int panningDots(uint8_t horizontalPanning, bool nineDotCharacters) {
  const int value = field::HorizontalPelPanning::get(horizontalPanning);
  if (!nineDotCharacters) return value & 0x07;  // eight positions in an 8-dot cell
  return value < 8 ? value + 1 : 0;             // 8 (and the undefined 9-15): none
}

void scanTextRow(const ScannedFrame& frame, std::span<const uint8_t> textMemory, uint32_t address,
                 std::span<ScanCell> cells) {
  const bool lineGraphics = field::EnableLineGraphics::on(frame.attributeModeControl);
  const bool blinkEnabled = field::EnableBlink::on(frame.attributeModeControl);
  // Attribute bit 3 picks map A when set, map B when clear.
  const CharacterGenerator& glyphs = frameGlyphs(frame);
  const uint16_t* mapA = glyphs.mapDots(CharacterGenerator::mapA(frame.characterMapSelect), lineGraphics);
  const uint16_t* mapB = glyphs.mapDots(CharacterGenerator::mapB(frame.characterMapSelect), lineGraphics);
  for (ScanCell& cell : cells) {
    const uint32_t at = address++ & kCellMask;
    // Both bytes of the cell must lie inside the memory; otherwise it reads as code 0, attribute
    // 0.
    const bool readable = at * 2 + 1 < textMemory.size();
    const uint8_t code = readable ? textMemory[at * 2] : 0;
    const uint8_t attribute = readable ? textMemory[at * 2 + 1] : 0;
    cell.code = code;
    cell.glyph = ((attribute & kAttributeMapABit) != 0 ? mapA : mapB) +
                 std::size_t{code} * CharacterGenerator::kSlotBytes;
    cell.foreground = field::AttributeForeground::get(attribute);
    // Attribute 9Eh has background 1 and blinks when blink is enabled, and has steady background 9
    // when it is not.
    cell.background =
        blinkEnabled ? field::AttributeBlinkBackground::get(attribute) : field::AttributeBackground::get(attribute);
    cell.hidden = blinkEnabled && field::AttributeBlink::on(attribute) && !frame.blinkPhaseOn;
    cell.cursor = false;
  }
}

void scanText(const ScannedFrame& frame, std::span<const uint8_t> textMemory, TextScan& scan) {
  scan.cellWidth = frame.nineDotCharacters ? 9 : 8;
  scan.panning = panningDots(frame.horizontalPanning, frame.nineDotCharacters);
  scan.colourDac = textColourDac(frame);
  scan.borderDac = frame.overscanColour;
  scan.palette = frame.palette;
  scan.glyphRevision = frameGlyphs(frame).revision();
  scan.lines = std::clamp<int>(frame.visibleLines, 1, kMaxScanLines);
  const auto lines = static_cast<std::size_t>(scan.lines);
  std::copy(frame.dac0Above.begin(), frame.dac0Above.end(), scan.dac0.begin());
  std::copy_n(frame.dac0.begin(), lines, scan.dac0.begin() + kBorderLinesAbove);
  // The lower border follows the last visible line directly, so its position moves with the line
  // count; the fill after it clears entries left by an earlier, taller frame.
  const auto below = std::copy(frame.dac0Below.begin(), frame.dac0Below.end(),
                               scan.dac0.begin() + kBorderLinesAbove + static_cast<std::ptrdiff_t>(lines));
  std::fill(below, scan.dac0.end(), DacEntry{});

  // The row scan counter over the lines shown: at the max scan line, on to
  // the next row; a preset above it counts on through the blank slot rows.
  const uint8_t maxScanLine = field::RowScanCounter::get(frame.maxScanLine);
  scan.cellHeight = maxScanLine + 1;
  const uint32_t rowPitch = uint32_t{frame.rowOffset} * 2;
  scan.rowAddress.assign(1, frame.startAddress);
  uint8_t rowScan = field::RowScanCounter::get(frame.presetRowScan);
  for (std::size_t line = 0; line < lines; ++line) {
    scan.lineRow[line] = static_cast<uint16_t>(scan.rowAddress.size() - 1);
    scan.lineScan[line] = rowScan;
    if (rowScan == maxScanLine) {
      rowScan = 0;
      // No row is opened after the last line: 400 lines of 16 give 25 rows, not an empty 26th.
      if (line + 1 < lines) {
        scan.rowAddress.push_back(static_cast<uint16_t>((scan.rowAddress.back() + rowPitch) & kCellMask));
      }
    } else {
      rowScan = field::RowScanCounter::get(static_cast<uint8_t>(rowScan + 1));
    }
  }

  std::fill(scan.lineRow.begin() + static_cast<std::ptrdiff_t>(lines), scan.lineRow.end(), uint16_t{0});
  std::fill(scan.lineScan.begin() + static_cast<std::ptrdiff_t>(lines), scan.lineScan.end(), uint8_t{0});

  const bool cursorShown = frame.cursorVisible && frame.cursorPhaseOn && frame.cursorStart <= frame.cursorEnd;
  bool cursorOnScreen = false;
  // The row count is known only after the line walk, and the resize must come before spans are
  // taken into the cells.
  scan.cells.resize(scan.rows() * kScanCellsPerRow);
  for (std::size_t r = 0; r < scan.rows(); ++r) {
    const std::span<ScanCell> row(scan.cells.data() + r * kScanCellsPerRow, kScanCellsPerRow);
    // The 81st cell only shows while the picture is panned.
    scanTextRow(frame, textMemory, scan.rowAddress[r], scan.panning != 0 ? row : row.first(kScanColumns));
    // The resize keeps old contents, so the unscanned 81st cell is cleared by hand.
    if (scan.panning == 0) row.back() = ScanCell{};
    if (!cursorShown) continue;
    // Masked subtraction keeps the test right across the address wrap: cursor 0005h on a row at
    // FFF0h gives offset 15h, column 21. Rows that overlap in memory can each show the cursor.
    const uint32_t offset = (frame.cursorAddress - uint32_t{scan.rowAddress[r]}) & kCellMask;
    if (offset < (scan.panning != 0 ? uint32_t{kScanCellsPerRow} : uint32_t{kScanColumns})) {
      row[offset].cursor = true;
      cursorOnScreen = true;
    }
  }
  // A cursor on no scanned row leaves its shape at 0, so changes to the shape registers do not
  // alter the scan.
  scan.cursorStart = cursorOnScreen ? frame.cursorStart : 0;
  scan.cursorEnd = cursorOnScreen ? frame.cursorEnd : 0;
}

}  // namespace platform::emulated
