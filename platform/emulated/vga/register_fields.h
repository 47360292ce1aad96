// The fields of the VGA registers that the emulated devices, the scan-out
// and the picture act on, by the names IBM's VGA reference gives them, and
// of the text attribute byte. Bits not named here are kept as written.
#pragma once

#include <cstdint>

#include "platform/emulated/vga/bit_field.h"
#include "platform/pc.h"

namespace platform::emulated::field {

// --- Attribute controller (3C0h/3C1h). ---
// Attribute address register: the register index and the palette address
// source (PAS).
using AttributeAddress = BitField<0, 5>;
using PaletteAddressSource = BitField<5, 1>;
// Palette registers 00h-0Fh: six bits P5-P0 of the DAC index, P5-P4 being
// replaced by colour select bits 1-0 when the mode control's PS bit is set.
using PaletteValue = BitField<0, 6>;
using PaletteP3P0 = BitField<0, 4>;
using PaletteP5P4 = BitField<4, 2>;
// Attribute mode control 10h.
using EnableLineGraphics = BitField<2, 1>;  // ELG: the ninth dot repeats the eighth for C0h-DFh
using EnableBlink = BitField<3, 1>;         // EB: attribute bit 7 blinks (clear: 16 backgrounds)
using P5P4Select = BitField<7, 1>;          // PS: DAC index bits 5-4 from the colour select
// Colour plane enable 12h: enable colour plane (ECP) and video status MUX.
using EnableColourPlane = BitField<0, 4>;
using VideoStatusMux = BitField<4, 2>;
// Horizontal PEL panning 13h.
using HorizontalPelPanning = BitField<0, 4>;
// Colour select 14h: DAC index bits 5-4 (under PS) and 7-6.
using ColourSelect5And4 = BitField<0, 2>;
using ColourSelect7And6 = BitField<2, 2>;

// The DAC index a text colour becomes: four bits from the palette register,
// two from the palette register or the colour select, two from the colour
// select.
using DacIndexBits3To0 = BitField<0, 4>;
using DacIndexBits5And4 = BitField<4, 2>;
using DacIndexBits7And6 = BitField<6, 2>;

// --- Sequencer (3C4h/3C5h) and miscellaneous output (3C2h/3CCh). ---
using EightNineDotClocks = BitField<0, 1>;  // clocking mode 01h bit 0, set: 8-dot characters
using ClockSelect = BitField<2, 2>;         // miscellaneous output bits 3-2

// --- CRT controller (3D4h/3D5h). ---
// Overflow 07h: bits 8 and 9 of the vertical registers.
using VerticalTotalBit8 = BitField<0, 1>;
using VerticalDisplayEndBit8 = BitField<1, 1>;
using VerticalRetraceStartBit8 = BitField<2, 1>;
using StartVerticalBlankingBit8 = BitField<3, 1>;
using LineCompareBit8 = BitField<4, 1>;
using VerticalTotalBit9 = BitField<5, 1>;
using VerticalDisplayEndBit9 = BitField<6, 1>;
using VerticalRetraceStartBit9 = BitField<7, 1>;
using VerticalRetraceEnd = BitField<0, 4>;  // vertical retrace end 11h
using PresetRowScanCount = BitField<0, 5>;  // preset row scan 08h (bits 5-6 byte panning)
using BytePanning = BitField<5, 2>;
using MaximumScanLine = BitField<0, 5>;      // max scan line 09h
using RowScanCursorBegins = BitField<0, 5>;  // cursor start 0Ah
using CursorOff = BitField<5, 1>;
using RowScanCursorEnds = BitField<0, 5>;     // cursor end 0Bh (bits 5-6 cursor skew)
using ProtectRegisters0To7 = BitField<7, 1>;  // vertical retrace end 11h
// The row scan counter that the preset and the max scan line load and
// compare: five bits, so it wraps at 32.
using RowScanCounter = BitField<0, 5>;

// --- DAC (3C8h/3C9h). ---
using DacComponent = BitField<0, 6>;  // six bits of red, green or blue

// --- The text attribute byte in plane 1. ---
using AttributeForeground = BitField<0, 4>;
using AttributeBackground = BitField<4, 4>;       // with blink off: 16 backgrounds
using AttributeBlinkBackground = BitField<4, 3>;  // with blink on: 8 backgrounds
using AttributeBlink = BitField<7, 1>;

// The programs write these registers through platform/pc.h's constants; the
// two descriptions are of the same bits.
static_assert(PaletteAddressSource::mask == kAttributePaletteSourceBit);
static_assert(EnableBlink::mask == kAttributeBlinkEnableBit);
static_assert(EightNineDotClocks::mask == kSequencerEightDotBit);
static_assert(ClockSelect::mask == kMiscClockSelectMask);
static_assert(ClockSelect::get(uint32_t{kMiscClock28Mhz}) == 1 && ClockSelect::get(uint32_t{kMiscClock25Mhz}) == 0);

}  // namespace platform::emulated::field
