// The VGA's DAC: 256 colour entries of 6-bit red, green and blue (ports
// 3C7h, 3C8h, 3C9h).
//
// Emulated: the write index (3C8h) and the read index (3C7h written), each
// with its own count of components; data writes (3C9h) take red, green and
// blue in turn and change the entry with the blue write, then move the index
// on; data reads give the components of the read index's entry in turn and
// move on likewise; 3C7h read gives the state (00h after a write index was
// set, 03h after a read index); 3C8h read gives the write index. Values are
// cut to 6 bits. The scheduler samples entry 0 at the start of every line
// (so writes in horizontal blanking make raster bars) and the whole table at
// a frame's first line.
//
// Not emulated: the pixel mask (3C6h; all bits on), 8-bit DAC modes, the
// snow or glitches of writes during the display.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/emulated/vga/vga_tables.h"

namespace platform::emulated {

class VideoDac {
 public:
  // Power-on and mode 3: the BIOS's 16-colour text table, indices 0.
  void reset();

  void writeWriteIndex(uint8_t value);  // port 3C8h
  uint8_t readWriteIndex() const { return writeIndex_; }
  void writeReadIndex(uint8_t value);  // port 3C7h
  uint8_t readState() const { return readMode_ ? 0x03 : 0x00; }
  // Port 3C9h. A write that completes an entry returns its index.
  std::optional<uint8_t> writeData(uint8_t value);
  uint8_t readData();

  const Dac& entries() const { return entries_; }

 private:
  Dac entries_{};
  uint8_t writeIndex_ = 0;
  uint8_t readIndex_ = 0;
  uint8_t writeComponent_ = 0;
  uint8_t readComponent_ = 0;
  bool readMode_ = false;
  DacEntry pending_{};
};

}  // namespace platform::emulated
