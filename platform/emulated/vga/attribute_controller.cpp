#include "platform/emulated/vga/attribute_controller.h"

#include "platform/emulated/vga/register_fields.h"
#include "platform/emulated/vga/vga_tables.h"
#include "platform/pc.h"

namespace platform::emulated {
namespace {

constexpr uint8_t kIndexByteMask = field::AttributeAddress::mask | field::PaletteAddressSource::mask;

// The writable bits of registers 10h-14h: mode control and overscan whole,
// then the fields of colour plane enable, pixel panning and colour select.
constexpr std::array<uint8_t, 5> kRegisterMasks{
    0xFF, 0xFF, field::EnableColourPlane::mask | field::VideoStatusMux::mask, field::HorizontalPelPanning::mask,
    field::ColourSelect5And4::mask | field::ColourSelect7And6::mask};

// Mode 3: line graphics and blink on, black border, all planes, panning 8
// (none with 9-dot characters), colour select 0.
constexpr std::array<uint8_t, 5> kMode3Registers{0x0C, 0x00, 0x0F, 0x08, 0x00};

}  // namespace

void AttributeController::reset() {
  palette_ = kAttributeToDac;
  registers_ = kMode3Registers;
  index_ = kAttributePaletteSourceBit;
  dataNext_ = false;
}

void AttributeController::write(uint8_t value) {
  if (dataNext_) {
    writeRegister(field::AttributeAddress::get(index_), value);
  } else {
    index_ = value & kIndexByteMask;
  }
  dataNext_ = !dataNext_;
}

uint8_t AttributeController::readIndex() const { return index_; }

uint8_t AttributeController::readData() const { return readRegister(field::AttributeAddress::get(index_)); }

void AttributeController::writeRegister(uint8_t index, uint8_t value) {
  if (index < 16) {
    palette_[index] = field::PaletteValue::bits(value);
  } else if (index < kRegisterCount) {
    const std::size_t i = index - 16u;
    registers_[i] = value & kRegisterMasks[i];
  }
}

uint8_t AttributeController::readRegister(uint8_t index) const {
  if (index < 16) return palette_[index];
  if (index < kRegisterCount) return registers_[index - 16u];
  return 0x00;
}

}  // namespace platform::emulated
