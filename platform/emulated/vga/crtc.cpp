#include "platform/emulated/vga/crtc.h"

#include "platform/emulated/vga/register_fields.h"
#include "platform/pc.h"

namespace platform::emulated {
namespace {

constexpr uint8_t kOverflow = 0x07;  // its line compare bit 8 stays writable under the protect bit

// The CRT controller as the BIOS programs it for mode 3: 100 characters a
// line (80 shown), 449 lines (400 shown), 16 scan lines a row, cursor on
// lines 13-14, offset 40 words.
constexpr std::array<uint8_t, CrtController::kRegisterCount> kMode3Registers{
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};

}  // namespace

void CrtController::reset() {
  loadMode3Registers();
  index_ = 0;
  latchedStartAddress_ = 0;
}

void CrtController::loadMode3Registers() { registers_ = kMode3Registers; }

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
