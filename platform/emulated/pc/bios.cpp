#include "platform/emulated/pc/bios.h"

#include <algorithm>

#include "platform/emulated/vga/video_rom.h"
#include "platform/pc.h"

namespace platform::emulated {
namespace {

constexpr std::size_t kPageBytes = 4096;
constexpr uint8_t kBlankCharacter = ' ';
constexpr uint8_t kBlankAttribute = 0x07;
constexpr uint8_t kKeepMemoryBit = 0x80;
constexpr uint8_t kCursorOffBit = 0x20;
constexpr uint8_t kCgaLastLine = 7;
constexpr int kCgaLines = 8;
constexpr int kCgaLowerHalf = 4;
constexpr uint8_t kMiscOutput350Lines = 0xA7;  // 28.322 MHz, the sync polarities of 350 lines

constexpr uint8_t kRecalculateBit = 0x10;  // AL=1xh: the rows follow the font
constexpr uint8_t kFontRom8x14 = 0x01;
constexpr uint8_t kFontRom8x8 = 0x02;
constexpr uint8_t kFontRom8x16 = 0x04;
constexpr uint8_t kScanLines350 = 0x01;
constexpr uint8_t kScanLines400 = 0x02;
constexpr uint8_t kFunctionSupported = 0x12;

// CRT controller registers the row recalculation writes.
constexpr uint8_t kOverflow = 0x07;
constexpr uint8_t kVerticalDisplayEnd = 0x12;

}  // namespace

void VideoBios::setMode(uint8_t mode) {
  mode_ = mode & 0x7F;
  if (lines350_) {
    d_.crtc.loadMode3Registers350();
  } else {
    d_.crtc.loadMode3Registers();
  }
  d_.sequencer.loadMode3Registers();
  d_.miscOutput.reset();
  if (lines350_) d_.miscOutput.write(kMiscOutput350Lines);
  d_.attribute.reset();
  d_.dac.reset();
  // Plane 2 gets the ROM's font for the lines in map 0: the 8x16 with the
  // 9-dot alternates, mode 3 having 9-dot characters, or the 8x14.
  d_.glyphs.clear();
  const RomFont font = lines350_ ? RomFont::Font8x14 : RomFont::Font8x16;
  platform::emulated::loadRomFont(d_.glyphs, 0, font, d_.sequencer.nineDotCharacters());
  rows_ = kRows;
  height_ = static_cast<uint16_t>(romFontHeight(font));
  cursorType_ = kMode3CursorType;
  cursorPositions_.fill(0);
  if ((mode & kKeepMemoryBit) == 0) {
    for (std::size_t i = 0; i < kCpuWindowBytes; i += 2) {
      d_.textMemory[i] = kBlankCharacter;
      d_.textMemory[i + 1] = kBlankAttribute;
    }
  }
}

std::array<uint8_t, 2> VideoBios::emulatedCursorLines(uint16_t cx, int cellHeight) {
  auto start = static_cast<uint8_t>((cx >> 8) & 0x3F);
  auto end = static_cast<uint8_t>(cx & 0x7F);
  if ((start & kCursorOffBit) || start > kCgaLastLine || end > kCgaLastLine || cellHeight <= kCgaLines) {
    return {start, end};
  }
  // The lower half keeps its place above the cell's last line; the upper
  // half scales with the cell.
  const auto scaled = [cellHeight](int line, bool isEnd) {
    if (line >= kCgaLowerHalf) return cellHeight - 1 - kCgaLines + line;
    return isEnd ? (line + 1) * cellHeight / kCgaLines - 1 : line * cellHeight / kCgaLines;
  };
  return {static_cast<uint8_t>(scaled(start, false)), static_cast<uint8_t>(scaled(end, true))};
}

void VideoBios::setCursorShape(uint16_t cx) {
  cursorType_ = cx;
  const auto [start, end] = emulatedCursorLines(cx, d_.crtc.maxScanLine() + 1);
  d_.crtc.write(kCrtcCursorStart, start);
  d_.crtc.write(kCrtcCursorEnd, end);
}

void VideoBios::setCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
  if (page >= kPages) return;
  cursorPositions_[page] = static_cast<uint16_t>(row << 8 | column);
  if (page != 0) return;  // page 0 is the one shown
  const auto address = static_cast<uint16_t>(row * kColumns + column);
  d_.crtc.write(kCrtcCursorLocationHigh, static_cast<uint8_t>(address >> 8));
  d_.crtc.write(kCrtcCursorLocationLow, static_cast<uint8_t>(address & 0xFF));
}

uint16_t VideoBios::cursorPosition(uint8_t page) const { return page < kPages ? cursorPositions_[page] : 0; }

void VideoBios::scrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
  const int lastRow = std::min<int>(bottom, rows_ - 1);
  const int lastColumn = std::min<int>(right, kColumns - 1);
  if (top > lastRow || left > lastColumn) return;
  const int height = lastRow - top + 1;
  const int shift = (lines == 0 || lines >= height) ? height : lines;
  const std::size_t width = static_cast<std::size_t>(lastColumn - left + 1) * 2;
  for (int row = top; row + shift <= lastRow; ++row) {
    std::copy_n(cell(0, row + shift, left), width, cell(0, row, left));
  }
  for (int row = lastRow - shift + 1; row <= lastRow; ++row) {
    uint8_t* p = cell(0, row, left);
    for (std::size_t i = 0; i < width; i += 2) {
      p[i] = kBlankCharacter;
      p[i + 1] = attribute;
    }
  }
}

uint16_t VideoBios::readCharacterAndAttribute(uint8_t page) const {
  if (page >= kPages) page = 0;
  const uint16_t position = cursorPositions_[page];
  const int row = std::min(position >> 8, rows_ - 1);
  const int column = std::min(position & 0xFF, kColumns - 1);
  const uint8_t* p = cell(page, row, column);
  return static_cast<uint16_t>(p[1] << 8 | p[0]);
}

// As the BIOS does it: a read of 3DAh to set the flip-flop to the index,
// mode control's index, the new value; the palette address source stays set.
void VideoBios::setBlinkEnable(uint8_t bl) {
  AttributeController& ac = d_.attribute;
  ac.resetFlipFlop();
  const uint8_t mode = ac.readRegister(kAttributeModeControl);
  const auto value = static_cast<uint8_t>(bl == 0 ? mode & ~kAttributeBlinkEnableBit : mode | kAttributeBlinkEnableBit);
  ac.write(kAttributeModeControl | kAttributePaletteSourceBit);
  ac.write(value);
}

void VideoBios::loadUserFont(uint8_t al, std::span<const uint8_t> glyphs, uint16_t cx, uint16_t dx, uint8_t bl,
                             uint8_t bh) {
  if (bh == 0) return;
  d_.glyphs.loadGlyphs(bl, dx, cx, bh, glyphs);
  if (al & kRecalculateBit) recalculateRows(bh);
}

void VideoBios::loadRomFont(uint8_t al, uint8_t bl) {
  RomFont font = RomFont::Font8x16;
  switch (al & ~kRecalculateBit) {
    case kFontRom8x14: font = RomFont::Font8x14; break;
    case kFontRom8x8: font = RomFont::Font8x8; break;
    case kFontRom8x16: font = RomFont::Font8x16; break;
    default: return;
  }
  platform::emulated::loadRomFont(d_.glyphs, bl, font, d_.sequencer.nineDotCharacters());
  if (al & kRecalculateBit) recalculateRows(romFontHeight(font));
}

void VideoBios::setCharacterMapSelect(uint8_t bl) {
  const uint8_t index = d_.sequencer.readIndex();
  d_.sequencer.writeIndex(kSequencerCharacterMapSelect);
  d_.sequencer.writeData(bl);
  d_.sequencer.writeIndex(index);
}

uint8_t VideoBios::selectScanLines(uint8_t al) {
  if (al != kScanLines350 && al != kScanLines400) return al;
  lines350_ = al == kScanLines350;
  return kFunctionSupported;
}

// As the VGA BIOS does after a 1xh font load: as many rows as the lines shown
// hold, the display ended after the last whole row, the cursor remade for the
// cell height. The write protect bit is lifted for the overflow register and
// put back.
void VideoBios::recalculateRows(unsigned height) {
  height = std::clamp(height, 1u, 32u);
  CrtController& crtc = d_.crtc;
  const auto lines = static_cast<unsigned>(crtc.verticalTiming().visibleLines);
  const unsigned rows = std::max(lines / height, 1u);
  const unsigned displayEnd = rows * height - 1;
  crtc.write(kCrtcMaxScanLine, static_cast<uint8_t>((crtc.read(kCrtcMaxScanLine) & 0xE0) | (height - 1)));
  const uint8_t retraceEnd = crtc.read(kCrtcVerticalRetraceEnd);
  crtc.write(kCrtcVerticalRetraceEnd, retraceEnd & 0x7F);
  const uint8_t overflow = crtc.read(kOverflow);
  crtc.write(kOverflow, static_cast<uint8_t>((overflow & ~0x42) | (displayEnd >> 8 & 1) << 1 | (displayEnd >> 9 & 1) << 6));
  crtc.write(kVerticalDisplayEnd, static_cast<uint8_t>(displayEnd & 0xFF));
  crtc.write(kCrtcVerticalRetraceEnd, retraceEnd);
  rows_ = static_cast<int>(rows);
  height_ = static_cast<uint16_t>(height);
  setCursorShape(cursorType_);
}

uint8_t* VideoBios::cell(uint8_t page, int row, int column) const {
  return &d_.textMemory[page * kPageBytes + static_cast<std::size_t>(row * kColumns + column) * 2];
}

}  // namespace platform::emulated
