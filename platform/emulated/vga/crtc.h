// The CRT controller of a VGA in colour text mode (ports 3D4h/3D5h).
//
// Emulated: the 25 registers 00h-18h as storage, read back as written, with
// the write protect bit (11h bit 7) that locks registers 0-7 except the line
// compare bit of the overflow register 07h; the registers that decide the
// picture: preset row scan 08h (bits 0-4; bits 5-6, byte panning, are kept
// but not shown), max scan line 09h (bits 0-4), cursor start 0Ah (bits 0-4,
// bit 5 cursor off), cursor end 0Bh (bits 0-4), start address 0Ch/0Dh,
// cursor location 0Eh/0Fh and offset 13h (the distance between rows in
// memory, in words).
//
// Latches, as on a VGA: the start address is taken when the vertical retrace
// begins and used for the frame after it, so a program may write it at any
// time during the display and wait for the retrace (latchStartAddress). The
// preset row scan, max scan line, offset and cursor are taken when the
// frame's first line begins (the scheduler reads them then).
//
// The vertical timing registers decide the frame's lines (verticalTiming):
// vertical total 06h, vertical display end 12h and vertical retrace start
// 10h with their high bits in the overflow register 07h, and the retrace end
// in 11h bits 0-3 (the retrace ends at the first line after its start whose
// low four bits match).
//
// Not emulated: the horizontal timing registers' effect (crt_timing.h), the
// vertical blanking registers (the border is mode 3's), the light pen, line compare (split screen), the underline
// location, double scanning, reads of the index register's unused bits
// (they read back as written). Registers beyond 18h read FFh and ignore
// writes.
#pragma once

#include <array>
#include <cstdint>

#include "platform/emulated/vga/crt_timing.h"

namespace platform::emulated {

class CrtController {
 public:
  static constexpr uint8_t kRegisterCount = 0x19;

  // Power-on: the mode 3 registers, index 0, latched start address 0.
  void reset();
  // The BIOS's mode 3 values into the registers (the latch and the index
  // keep what they hold).
  void loadMode3Registers();
  // Mode 3's 350-line values (the BIOS's after AH=12h BL=30h AL=01h).
  void loadMode3Registers350();

  void writeIndex(uint8_t value) { index_ = value; }
  uint8_t readIndex() const { return index_; }
  void writeData(uint8_t value) { write(index_, value); }
  uint8_t readData() const { return read(index_); }
  void write(uint8_t index, uint8_t value);
  uint8_t read(uint8_t index) const;

  // The start of the vertical retrace: the start address for the next frame.
  void latchStartAddress() { latchedStartAddress_ = startAddress(); }
  uint16_t latchedStartAddress() const { return latchedStartAddress_; }

  uint16_t startAddress() const;
  uint8_t presetRowScan() const;
  uint8_t maxScanLine() const;
  uint8_t rowOffset() const;
  bool cursorEnabled() const;
  uint8_t cursorStart() const;
  uint8_t cursorEnd() const;
  uint16_t cursorLocation() const;
  // The frame structure the vertical registers give, kept within what the
  // beam can draw: 1 to 480 lines shown, the retrace after them and before
  // the frame's end.
  crt::VerticalTiming verticalTiming() const;

 private:
  std::array<uint8_t, kRegisterCount> registers_{};
  uint8_t index_ = 0;
  uint16_t latchedStartAddress_ = 0;
};

}  // namespace platform::emulated
