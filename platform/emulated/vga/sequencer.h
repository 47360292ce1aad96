// The VGA sequencer (ports 3C4h/3C5h) and the miscellaneous output register
// (written at 3C2h, read at 3CCh): together they choose the dot clock and the
// character width, and with them the beam's rate.
//
// Emulated: the sequencer's five registers 00h-04h as storage; clocking mode
// 01h bit 0 (set: 8-dot characters, 640 dots a row; clear: 9-dot, 720). The
// miscellaneous output register as storage, with bits 2-3 selecting the dot
// clock: 00b 25.175 MHz, 01b 28.322 MHz (mode 3's value, 67h). The BIOS's
// pairing for 8-dot text is 8 dots at 25.175 MHz, which keeps 70.086 frames
// a second as 9 dots at 28.322 MHz do; the other pairings change the frame
// rate, as on a VGA (crt_timing.h, beamRate).
//
// Character map select 03h: which of plane 2's eight maps give the glyphs of
// attribute bit 3 set (map A) and clear (map B) (character_generator.h).
//
// Not emulated: the sequencer's reset, map mask and memory mode (text memory
// is planes 0 and 1 as the CPU window shows them; the BIOS writes plane 2
// itself), clocking mode's other bits (shift load, dot clock
// halving, screen off), clock select values 10b and 11b (external clocks:
// taken as 28.322 MHz), the polarity and page bits of the miscellaneous
// output register. Indices above 04h select nothing: writes vanish, reads
// give FFh.
#pragma once

#include <array>
#include <cstdint>

namespace platform::emulated {

class Sequencer {
 public:
  static constexpr uint8_t kRegisterCount = 0x05;

  // Power-on and mode 3: 03h, 00h, 03h, 00h, 02h; index 0.
  void reset();
  // The BIOS's mode 3 values (the index keeps what it holds).
  void loadMode3Registers();

  void writeIndex(uint8_t value) { index_ = value; }
  uint8_t readIndex() const { return index_; }
  void writeData(uint8_t value);
  uint8_t readData() const;

  bool nineDotCharacters() const;
  uint8_t characterMapSelect() const;

 private:
  std::array<uint8_t, kRegisterCount> registers_{};
  uint8_t index_ = 0;
};

class MiscOutputRegister {
 public:
  static constexpr uint8_t kMode3Value = 0x67;

  void reset() { value_ = kMode3Value; }
  void write(uint8_t value) { value_ = value; }  // port 3C2h
  uint8_t read() const { return value_; }        // port 3CCh
  // The 28.322 MHz clock (clock select 01b, and the external clocks); false
  // for 25.175 MHz.
  bool clock28Mhz() const;

 private:
  uint8_t value_ = kMode3Value;
};

}  // namespace platform::emulated
