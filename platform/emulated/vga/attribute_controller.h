// The attribute controller of a VGA in text mode (port 3C0h for the index
// and data writes, 3C1h for data reads).
//
// Port 3C0h has one address for two registers: a flip-flop decides whether a
// write goes to the index or to the data register, and toggles with every
// write. A read of input status register 1 (3DAh) sets it to the index, so a
// program reads 3DAh, writes the index, writes the data. The index byte holds
// the register number in bits 0-4 and the palette address source in bit 5.
//
// Emulated: palette registers 00h-0Fh (6 bits: text colour to DAC entry),
// mode control 10h (bit 2 line graphics, bit 3 blink enable: clear gives 16
// background colours; the other bits are kept), overscan colour 11h,
// colour plane enable 12h (bits 0-3), horizontal pixel panning 13h (bits
// 0-3; mode 3's 8 means no shift with 9-dot characters), colour select 14h
// (bits 0-3). Reads of 3C0h give the index byte, of 3C1h the register the
// index selects. The scheduler takes the registers for a frame when its
// first line begins.
//
// Not emulated: the blanked display while the palette address source bit is
// clear (a program that leaves it clear still sees its text; the programs
// always set it again), the graphics-mode bits of mode control, the video
// status multiplexer (12h bits 4-5, kept but not shown in 3DAh). Writes to
// the palette registers are taken whatever the source bit says. Index values
// above 14h select nothing: writes vanish, reads give 00h.
#pragma once

#include <array>
#include <cstdint>

namespace platform::emulated {

class AttributeController {
 public:
  static constexpr uint8_t kRegisterCount = 0x15;

  // Power-on and mode 3: the BIOS's registers, flip-flop at the index, the
  // palette address source set.
  void reset();

  void write(uint8_t value);                   // port 3C0h
  uint8_t readIndex() const;                   // port 3C0h
  uint8_t readData() const;                    // port 3C1h
  void resetFlipFlop() { dataNext_ = false; }  // a read of port 3DAh
  bool dataNext() const { return dataNext_; }

  // Register access without the flip-flop, as the BIOS's own services use it.
  void writeRegister(uint8_t index, uint8_t value);
  uint8_t readRegister(uint8_t index) const;

  const std::array<uint8_t, 16>& paletteRegisters() const { return palette_; }
  uint8_t modeControl() const { return registers_[0x10 - 16]; }
  uint8_t overscanColour() const { return registers_[0x11 - 16]; }
  uint8_t colourPlaneEnable() const { return registers_[0x12 - 16]; }
  uint8_t horizontalPanning() const { return registers_[0x13 - 16]; }
  uint8_t colourSelect() const { return registers_[0x14 - 16]; }

 private:
  std::array<uint8_t, 16> palette_{};
  std::array<uint8_t, kRegisterCount - 16> registers_{};
  uint8_t index_ = 0;
  bool dataNext_ = false;
};

}  // namespace platform::emulated
