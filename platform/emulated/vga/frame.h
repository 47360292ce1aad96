// What the scan-out of one frame saw: the registers and DAC values that
// decide how text memory becomes that frame's picture. The machine fills
// one at the end of every frame's visible area; the scan-out, the composer,
// the terminal screen and the export read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/emulated/vga/character_generator.h"
#include "platform/emulated/vga/crt_timing.h"
#include "platform/emulated/vga/vga_tables.h"

namespace platform::emulated {

// What one frame showed: the start address taken at the vertical retrace
// before it, the other registers as they were at its first visible line, and
// the colour of DAC entry 0 on each visible line.
struct ScannedFrame {
  uint64_t number = 0;                                // frame 0 is the first after power-on
  uint16_t startAddress = 0;                          // in cells
  uint8_t presetRowScan = 0;                          // bits 0-4 of CRTC 08h (the byte-panning bits masked off)
  uint16_t visibleLines = 400;                        // the lines the vertical timing shows (1-480)
  std::array<std::array<uint8_t, 3>, crt::kMaxVisibleLines> dac0{};  // 6-bit red, green, blue per shown line
  std::array<std::array<uint8_t, 3>, 256> palette{};  // the DAC at the frame's first line
  bool cursorVisible = false;
  uint16_t cursorAddress = 0;  // in cells
  uint8_t cursorStart = 0;
  uint8_t cursorEnd = 0;
  bool blinkPhaseOn = true;   // attribute bit 7 cells show their foreground
  bool cursorPhaseOn = true;  // the text cursor is drawn in this frame

  // The registers that decide how text memory becomes a picture, as they
  // were at the frame's first visible line; the defaults are mode 3's.
  // Attribute controller: palette registers 0-15 (text colour to DAC index,
  // 6 bits), mode control 10h (bit 2 line graphics: the ninth dot repeats
  // the eighth for C0h-DFh; bit 3 blink enable: clear gives 16 background
  // colours), overscan colour 11h (the border's DAC index), colour plane
  // enable 12h, horizontal pixel panning 13h, colour select 14h.
  std::array<uint8_t, 16> paletteRegisters = kAttributeToDac;
  uint8_t attributeModeControl = 0x0C;
  uint8_t overscanColour = 0x00;
  uint8_t colourPlaneEnable = 0x0F;
  uint8_t horizontalPanning = 0x08;
  uint8_t colourSelect = 0x00;
  // Sequencer clocking mode 01h bit 0 clear: 9-dot characters (720 dots a
  // row, 28.322 MHz); set: 8-dot characters (640 dots, 25.175 MHz).
  bool nineDotCharacters = true;
  // CRT controller offset 13h: the distance between rows in text memory, in
  // words (2 cells a word: 40 for 80 columns), and max scan line 09h bits 0-4.
  uint8_t rowOffset = 40;
  uint8_t maxScanLine = 15;
  // The glyphs: plane 2 of the adapter that scanned the frame (none: as the
  // BIOS leaves it after a mode 3 set), its revision when the frame began
  // (so that a frame of the same registers over other glyphs compares
  // unequal), and the sequencer's character map select 03h.
  const CharacterGenerator* characterGenerator = nullptr;
  uint64_t glyphRevision = 0;
  uint8_t characterMapSelect = 0x00;
  // DAC entry 0 on the border lines above the text area (the last lines of
  // the period before line 0) and below it (the lines after the last shown), in
  // the order the beam draws them (mode 3's border lines whatever the
  // timing).
  static constexpr std::size_t kBorderLinesAbove = crt::kBorderLinesAbove;
  static constexpr std::size_t kBorderLinesBelow = crt::kBorderLinesBelow;
  std::array<std::array<uint8_t, 3>, kBorderLinesAbove> dac0Above{};
  std::array<std::array<uint8_t, 3>, kBorderLinesBelow> dac0Below{};

  bool operator==(const ScannedFrame&) const = default;
};

}  // namespace platform::emulated
