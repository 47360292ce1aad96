#include "platform/emulated/composer.h"

#include <array>

#include "platform/emulated/vga_font.h"
#include "platform/emulated/vga_tables.h"

namespace platform::emulated {
namespace {

constexpr int kColumns = 80;
constexpr int kCellWidth = 9;
constexpr uint8_t kMaxScanLine = 15;  // CRTC 09h in mode 3: 16-line cells
constexpr uint32_t kCellMask = 0xFFFF;  // the address counter spans 64 Ki cells

// Each glyph row as 9 dots, the leftmost in bit 8; rows 16-31 of the
// character generator's 32-row slots are blank.
struct NineDotFont {
  std::array<std::array<uint16_t, 32>, 256> rows{};
  NineDotFont() {
    for (std::size_t code = 0; code < 256; ++code) {
      const bool lineGraphics = code >= 0xC0 && code <= 0xDF;
      for (std::size_t row = 0; row < kFontRows; ++row) {
        const uint16_t dots = kVgaFont8x16[code * kFontRows + row];
        rows[code][row] = static_cast<uint16_t>(dots << 1 | (lineGraphics ? (dots & 1) : 0));
      }
    }
  }
};

const NineDotFont& nineDotFont() {
  static const NineDotFont font;
  return font;
}

// One character row's cells, resolved once for its 16 scan lines.
struct RowCell {
  const uint16_t* glyph;
  uint8_t foreground;  // text colour 0-15 drawn for set dots
  uint8_t background;  // text colour drawn for clear dots
  uint8_t cursorColour;
  bool cursor;
};

}  // namespace

std::span<const uint16_t, 16> nineDotGlyph(uint8_t code) {
  return std::span<const uint16_t, 16>(nineDotFont().rows[code].data(), 16);
}

void composeFrame(const ScannedFrame& frame, std::span<const uint8_t> textMemory,
                  FrameImage& image) {
  image.pixels.resize(static_cast<std::size_t>(FrameImage::kWidth) * FrameImage::kHeight);
  if (textMemory.size() < kTextMemoryBytes) return;
  const NineDotFont& font = nineDotFont();

  std::array<uint32_t, 16> colours{};
  for (std::size_t i = 0; i < 16; ++i) colours[i] = dacToRgb(frame.palette[kAttributeToDac[i]]);

  const bool cursorShown = frame.cursorVisible && frame.cursorPhaseOn &&
                           frame.cursorStart <= frame.cursorEnd;
  std::array<RowCell, kColumns> cells{};
  uint32_t rowAddress = frame.startAddress;
  uint8_t scan = frame.presetRowScan & 0x1F;
  bool rowResolved = false;
  uint32_t* out = image.pixels.data();

  for (int line = 0; line < FrameImage::kHeight; ++line) {
    if (!rowResolved) {
      for (int column = 0; column < kColumns; ++column) {
        const uint32_t address = (rowAddress + static_cast<uint32_t>(column)) & kCellMask;
        const uint8_t character = textMemory[address * 2];
        const uint8_t attribute = textMemory[address * 2 + 1];
        RowCell& cell = cells[static_cast<std::size_t>(column)];
        cell.glyph = font.rows[character].data();
        cell.background = (attribute >> 4) & 0x07;
        cell.cursorColour = attribute & 0x0F;
        const bool hidden = (attribute & 0x80) != 0 && !frame.blinkPhaseOn;
        cell.foreground = hidden ? cell.background : cell.cursorColour;
        cell.cursor = cursorShown && address == frame.cursorAddress;
      }
      rowResolved = true;
    }
    std::array<uint32_t, 16> lineColours = colours;
    lineColours[0] = dacToRgb(frame.dac0[static_cast<std::size_t>(line)]);
    const bool cursorLine = scan >= frame.cursorStart && scan <= frame.cursorEnd;
    for (const RowCell& cell : cells) {
      uint32_t dots = cell.glyph[scan];
      uint32_t foreground = lineColours[cell.foreground];
      const uint32_t background = lineColours[cell.background];
      if (cell.cursor && cursorLine) {
        dots = 0x1FF;
        foreground = lineColours[cell.cursorColour];
      }
      for (int dot = 0; dot < kCellWidth; ++dot) {
        out[dot] = (dots >> (kCellWidth - 1 - dot)) & 1 ? foreground : background;
      }
      out += kCellWidth;
    }
    // The row scan counter: at the last scan line of a row, on to the next
    // row; a preset above it counts on through the blank slot rows first.
    if (scan == kMaxScanLine) {
      scan = 0;
      rowAddress = (rowAddress + kColumns) & kCellMask;
      rowResolved = false;
    } else {
      scan = (scan + 1) & 0x1F;
    }
  }
}

}  // namespace platform::emulated
