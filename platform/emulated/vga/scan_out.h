// The text scan-out: what one frame of VGA colour text mode shows, from text
// memory and the registers the frame latched (ScannedFrame). Every reader of
// a frame (the composer's pixels, the terminal's cells, the export's images,
// the front ends' picture-change test) goes through it; none decodes an
// attribute byte itself.
//
// The CRT controller: 80 characters a row (display end 4Fh), the first row
// at the start address, row r at start + r * offset * 2 cells (offset 13h in
// words), every address wrapping at 64 Ki cells; rows of max scan line + 1
// lines (09h bits 0-4), the first from the preset row scan; the row scan
// counter is 5 bits, so a preset above the max scan line counts on through
// the rest of the 32-row glyph slot before it wraps; the cursor on the
// lines start to end of its cell (none when start is below end).
//
// The character generator (character_generator.h): each cell's dot rows
// come from plane 2, from map A when attribute bit 3 is set and map B when it
// is clear, the maps named by the sequencer's character map select.
//
// The attribute controller, per cell: attribute bits 0-3 the foreground,
// bits 4-6 the background and bit 7 blink while mode control 10h bit 3 is
// set (the foreground hidden in the blink-off phase); with bit 3 clear, bits
// 4-7 the background, steady. The 4-bit colour is masked by colour plane
// enable 12h, picks a palette register (6 bits), and becomes the DAC index:
// palette bits 0-3, bits 4-5 from the palette register or, with mode control
// bit 7 (P54S), from colour select 14h bits 0-1, bits 6-7 from colour select
// bits 2-3. The overscan register 11h is the border's DAC index as it is.
// Mode control bit 2 (line graphics) repeats the eighth dot into the ninth
// for C0h-DFh; clear, the ninth dot is background for every code.
// Horizontal pixel panning 13h shifts the picture left: in 9-dot mode 8
// means none and 0-7 shift 1-8 dots, in 8-dot mode 0-7 shift 0-7 dots; the
// dots that come in on the right are those of the 81st cell of each row.
//
// Not scanned: graphics modes, the line compare split, cursor skew, the
// underline of monochrome emulation (mode control bit 1), panning of a split.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/emulated/vga/frame.h"
#include "platform/emulated/vga/vga_tables.h"

namespace platform::emulated {

inline constexpr int kScanColumns = 80;      // CRTC display end 4Fh + 1
inline constexpr int kScanCellsPerRow = 81;  // one more that pixel panning pulls in
inline constexpr int kScanLines = 400;       // mode 3's: CRTC vertical display end 18Fh + 1
inline constexpr int kMaxScanLines = static_cast<int>(crt::kMaxVisibleLines);

// The overscan border of mode 3, from its CRT controller timing (in
// character clocks: total 5Fh + 5 = 100, display end 4Fh, blank start 50h,
// blank end 22h, its bit 5 in 05h bit 7): display enable ends with clock 80
// and blanking starts there, and blanking ends at clock 98 (the first clock
// after 80 whose low 6 bits are 22h). That leaves two clocks of border a line;
// the text data reaches the attribute controller a character clock after
// the counter (the character code, then its font byte), so the picture
// shows one clock of border on each side: 9 dots (8 in 8-dot mode).
// Vertically (total 449 lines, display end 18Fh, blank start 196h, blank end
// B9h): the 7 lines 400-406 before the blanking starts (it starts a line
// after the counter passes the register) and the 8 lines 441-448 after it
// ends (the first line after 196h whose low 8 bits are B9h).
inline constexpr int kBorderCharacterClocksLeft = 1;
inline constexpr int kBorderCharacterClocksRight = 1;
inline constexpr int kBorderLinesAbove = static_cast<int>(ScannedFrame::kBorderLinesAbove);
inline constexpr int kBorderLinesBelow = static_cast<int>(ScannedFrame::kBorderLinesBelow);
inline constexpr int kMaxBorderedLines = kBorderLinesAbove + kMaxScanLines + kBorderLinesBelow;

// One character cell as the frame shows it.
struct ScanCell {
  const uint16_t* glyph = nullptr;  // its 32 dot rows, 9 dots each, leftmost in bit 8
  uint8_t code = 0;
  uint8_t foreground = 0;  // colour 0-15 of the set dots (the palette index before plane enable)
  uint8_t background = 0;  // colour 0-15 of the clear dots
  bool hidden = false;     // the blink-off phase: the set dots show the background
  bool cursor = false;     // the text cursor shows in this cell in this frame

  bool operator==(const ScanCell&) const = default;
};

// What one frame shows of text memory.
struct TextScan {
  int cellWidth = 9;                    // 9, or 8 with 8-dot characters
  int panning = 0;                      // dots the picture is shifted left
  std::array<uint8_t, 16> colourDac{};  // colour 0-15 to DAC index
  uint8_t borderDac = 0;                // the overscan colour's DAC index
  Dac palette{};                        // the DAC at the frame's first line
  uint64_t glyphRevision = 0;           // the character generator's, for kept pictures
  int lines = kScanLines;               // the text lines the frame shows
  int cellHeight = 16;                  // the lines of a character row (max scan line + 1)
  // DAC entry 0 on every line the beam draws, from the first border line
  // above the text to the last below it (kBorderLinesAbove + lines +
  // kBorderLinesBelow of them).
  std::array<DacEntry, kMaxBorderedLines> dac0{};
  // The rows the lines show, kScanCellsPerRow cells each (the last only
  // while panning shows it), and where each starts in text memory.
  std::vector<ScanCell> cells;
  std::vector<uint16_t> rowAddress;
  std::array<uint16_t, kMaxScanLines> lineRow{};  // the row each line shows
  std::array<uint8_t, kMaxScanLines> lineScan{};  // and its glyph row
  // The cursor's lines in its cell, while a cell shows it (0 otherwise).
  uint8_t cursorStart = 0;
  uint8_t cursorEnd = 0;

  bool operator==(const TextScan&) const = default;

  int width() const { return kScanColumns * cellWidth; }
  int borderedLines() const { return kBorderLinesAbove + lines + kBorderLinesBelow; }
  std::size_t rows() const { return rowAddress.size(); }
  std::span<const ScanCell, kScanCellsPerRow> row(std::size_t r) const {
    return std::span<const ScanCell, kScanCellsPerRow>(cells.data() + r * kScanCellsPerRow, kScanCellsPerRow);
  }
  bool cursorOnScan(uint8_t scan) const { return scan >= cursorStart && scan <= cursorEnd; }
  // DAC entry `index` as 0x00RRGGBB on `line`, counted from the first border
  // line above the text (text line n is line kBorderLinesAbove + n): entry 0
  // as sampled on that line, the others as at the frame's first line.
  uint32_t rgbOnLine(uint8_t index, int line) const {
    return dacToRgb(index == 0 ? dac0[static_cast<std::size_t>(line)] : palette[index]);
  }
};

// Scans `frame` over `textMemory` (kTextMemoryBytes long; cells past a
// shorter one are blank) into `scan`, reusing its buffers.
void scanText(const ScannedFrame& frame, std::span<const uint8_t> textMemory, TextScan& scan);

// The cells.size() cells from `address` (wrapping at 64 Ki cells) as
// `frame`'s registers show them, without the cursor: for pictures taller
// than the screen (the export).
void scanTextRow(const ScannedFrame& frame, std::span<const uint8_t> textMemory, uint32_t address,
                 std::span<ScanCell> cells);

// Colour 0-15 to DAC index under `frame`'s attribute controller registers.
std::array<uint8_t, 16> textColourDac(const ScannedFrame& frame);

// Pixel panning in dots for the register value and the cell width.
int panningDots(uint8_t horizontalPanning, bool nineDotCharacters);

// The character generator a frame draws with: its own, or mode 3's.
const CharacterGenerator& frameGlyphs(const ScannedFrame& frame);

// The 32 dot rows of a character slot of map 0 as a mode 3 set leaves it,
// as the attribute controller puts them out, nine dots a row with the
// leftmost in bit 8: the ROM's 16 rows and 16 blank ones; the ninth dot
// repeats the eighth for C0h-DFh when `lineGraphics`, else it is blank.
std::span<const uint16_t, 32> glyphDots(uint8_t code, bool lineGraphics);

}  // namespace platform::emulated
