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
constexpr int kFontLines = 16;
constexpr int kCgaLines = 8;

}  // namespace

void VideoBios::setMode(uint8_t mode) {
  mode_ = mode & 0x7F;
  d_.crtc.loadMode3Registers();
  d_.sequencer.loadMode3Registers();
  d_.miscOutput.reset();
  d_.attribute.reset();
  d_.dac.reset();
  // Plane 2 gets the ROM's 8x16 in map 0, with the 9-dot alternates since
  // mode 3 has 9-dot characters.
  d_.glyphs.clear();
  loadRomFont(d_.glyphs, 0, RomFont::Font8x16, d_.sequencer.nineDotCharacters());
  cursorType_ = kMode3CursorType;
  cursorPositions_.fill(0);
  if ((mode & kKeepMemoryBit) == 0) {
    for (std::size_t i = 0; i < kCpuWindowBytes; i += 2) {
      d_.textMemory[i] = kBlankCharacter;
      d_.textMemory[i + 1] = kBlankAttribute;
    }
  }
}

std::array<uint8_t, 2> VideoBios::emulatedCursorLines(uint16_t cx) {
  auto start = static_cast<uint8_t>((cx >> 8) & 0x3F);
  auto end = static_cast<uint8_t>(cx & 0x7F);
  if ((start & kCursorOffBit) || start > kCgaLastLine || end > kCgaLastLine) return {start, end};
  const int scaledEnd = (end + 1) * kFontLines / kCgaLines - 1;
  const int scaledStart = end == start + 1 ? scaledEnd - 1 : start * kFontLines / kCgaLines;
  return {static_cast<uint8_t>(scaledStart), static_cast<uint8_t>(scaledEnd)};
}

void VideoBios::setCursorShape(uint16_t cx) {
  cursorType_ = cx;
  const auto [start, end] = emulatedCursorLines(cx);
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
  const int lastRow = std::min<int>(bottom, kRows - 1);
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
  const int row = std::min(position >> 8, kRows - 1);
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

uint8_t* VideoBios::cell(uint8_t page, int row, int column) const {
  return &d_.textMemory[page * kPageBytes + static_cast<std::size_t>(row * kColumns + column) * 2];
}

}  // namespace platform::emulated
