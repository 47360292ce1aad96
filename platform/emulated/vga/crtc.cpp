#include "platform/emulated/vga/crtc.h"

#include <algorithm>

#include "platform/emulated/vga/register_fields.h"
#include "platform/pc.h"

namespace platform::emulated {
namespace {

constexpr uint8_t kVerticalTotal = 0x06;
constexpr uint8_t kOverflow = 0x07;  // its line compare bit 8 stays writable under the protect bit
constexpr uint8_t kVerticalRetraceStart = 0x10;
constexpr uint8_t kVerticalDisplayEnd = 0x12;

// The CRT controller as the BIOS programs it for mode 3: 100 characters a
// line (80 shown), 449 lines (400 shown), 16 scan lines a row, cursor on
// lines 13-14, offset 40 words.
constexpr std::array<uint8_t, CrtController::kRegisterCount> kMode3Registers{
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};

// Mode 3 at 350 lines, the EGA's 25 rows of 8x14 on a VGA: the same 449
// lines a frame, 350 shown (display end 15Dh), the retrace on lines 387-388,
// 14 scan lines a row, cursor on lines 11-12.
constexpr std::array<uint8_t, CrtController::kRegisterCount> kMode3Registers350{
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4D, 0x0B, 0x0C, 0x00,
    0x00, 0x00, 0x00, 0x83, 0x85, 0x5D, 0x28, 0x1F, 0x63, 0xBA, 0xA3, 0xFF};

}  // namespace

void CrtController::reset() {
  loadMode3Registers();
  index_ = 0;
  latchedStartAddress_ = 0;
}

void CrtController::loadMode3Registers() { registers_ = kMode3Registers; }
void CrtController::loadMode3Registers350() { registers_ = kMode3Registers350; }

void CrtController::write(uint8_t index, uint8_t value) {
  if (index >= kRegisterCount) return;
  if (index <= kOverflow && field::ProtectRegisters0To7::on(registers_[kCrtcVerticalRetraceEnd])) {
    if (index != kOverflow) return;
    registers_[index] = field::LineCompareBit8::set(registers_[index], field::LineCompareBit8::get(value));
    return;
  }
  registers_[index] = value;
}

uint8_t CrtController::read(uint8_t index) const { return index < kRegisterCount ? registers_[index] : 0xFF; }

uint16_t CrtController::startAddress() const {
  return static_cast<uint16_t>(registers_[kCrtcStartAddressHigh] << 8 | registers_[kCrtcStartAddressLow]);
}

crt::VerticalTiming CrtController::verticalTiming() const {
  using namespace field;
  const uint8_t overflow = registers_[kOverflow];
  const uint32_t total = registers_[kVerticalTotal] | VerticalTotalBit8::get(overflow) << 8 |
                         VerticalTotalBit9::get(overflow) << 9;
  const uint32_t displayEnd = registers_[kVerticalDisplayEnd] | VerticalDisplayEndBit8::get(overflow) << 8 |
                              VerticalDisplayEndBit9::get(overflow) << 9;
  const uint32_t retraceStart = registers_[kVerticalRetraceStart] | VerticalRetraceStartBit8::get(overflow) << 8 |
                                VerticalRetraceStartBit9::get(overflow) << 9;
  const uint32_t retraceEndBits = VerticalRetraceEnd::get(registers_[kCrtcVerticalRetraceEnd]);
  crt::VerticalTiming t;
  t.visibleLines = std::clamp<uint64_t>(displayEnd + 1, 1, crt::kMaxVisibleLines);
  t.linesPerFrame = std::max<uint64_t>(total + 2, t.visibleLines + 3);
  t.retraceStartLine = std::clamp<uint64_t>(retraceStart, t.visibleLines, t.linesPerFrame - 2);
  // The retrace runs until the line counter's low four bits match 11h's.
  uint64_t end = t.retraceStartLine + 1;
  while ((end & 0x0F) != retraceEndBits) ++end;
  t.retraceEndLine = std::min(end, t.linesPerFrame - 1);
  return t;
}

uint8_t CrtController::presetRowScan() const { return field::PresetRowScanCount::get(registers_[kCrtcPresetRowScan]); }
uint8_t CrtController::maxScanLine() const { return field::MaximumScanLine::get(registers_[kCrtcMaxScanLine]); }
uint8_t CrtController::rowOffset() const { return registers_[kCrtcOffset]; }
bool CrtController::cursorEnabled() const { return !field::CursorOff::on(registers_[kCrtcCursorStart]); }
uint8_t CrtController::cursorStart() const { return field::RowScanCursorBegins::get(registers_[kCrtcCursorStart]); }
uint8_t CrtController::cursorEnd() const { return field::RowScanCursorEnds::get(registers_[kCrtcCursorEnd]); }
uint16_t CrtController::cursorLocation() const {
  return static_cast<uint16_t>(registers_[kCrtcCursorLocationHigh] << 8 | registers_[kCrtcCursorLocationLow]);
}

}  // namespace platform::emulated
