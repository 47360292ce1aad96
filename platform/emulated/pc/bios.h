// The BIOS services the programs call, over the emulated devices: the video
// services of INT 10h, the tick count of INT 8/1Ah. (The keyboard services
// are KeyBuffer's, keyboard.h.)
//
// Video: AH=00h sets mode 3 whatever the mode number (the only mode
// emulated), loading the CRT controller, sequencer, miscellaneous output,
// attribute controller and DAC as the BIOS does, and clearing the 32 KiB
// window to blanks in 07h unless bit 7 of the mode is set; AH=01h with the
// VGA BIOS's cursor emulation (below); AH=02h/03h over eight pages of
// 80 columns, page 0 being the one shown; AH=06h; AH=08h; AX=1003h, writing
// the attribute controller's blink enable bit.
//
// Fonts (AH=11h): the mode set clears plane 2 and loads the ROM's 8x16 into
// map 0 (with the 9-dot alternates, mode 3 having 9-dot characters), or the
// 8x14 at 350 lines. AL=00h/10h load a user font (CX glyphs of BH bytes
// from glyph DX into map BL), 01h/11h the ROM 8x14, 02h/12h the 8x8, 04h/14h
// the 8x16 (its alternates when the sequencer is in 9-dot mode at the time),
// AL=03h sets the character map select. The 1xh forms then recalculate the
// rows as the VGA BIOS does: max scan line to the height - 1, rows to the
// lines shown / height, vertical display end to rows x height - 1, the
// cursor as AH=01h gives the kept cursor type for the height, and the data
// area's rows and character height (AX=1130h's DL and CX). AH=12h BL=30h
// chooses 350 or 400 lines for the next mode set (200, the CGA's, is not
// emulated). 8x14 at 350 lines gives 25 rows, 8x8 43; 8x8 at 400 lines 50.
//
// Cursor emulation (AH=01h): a VGA BIOS takes start and end lines that both
// lie in 0-7 as meant for the CGA's 8-line cells and scales them to the
// cell height H, so old programs keep their cursor where it was in the cell:
// lines 4-7, the lower half, keep their distance from the bottom with the
// one blank line the VGA's fonts leave under the underline (x to H - 9 + x),
// lines 0-3 scale with the cell (a start to x * H / 8, an end to the last
// line of its scaled range). In a 16-line cell 0607h gives lines 13-14, the
// mode set's own, 0007h 0-14, 0307h 6-14; in 14-line cells 0607h gives
// 11-12; cells of 8 lines or fewer take the values as they are. Values with
// a line above 7 reach the CRT controller unchanged (0708h gives 7-8), and
// CH bit 5 turns the cursor off. The BIOS keeps the value as given at
// 0040:0060h.
//
// Not emulated: other modes, the BIOS data area as memory, the teletype and
// string output services, pages other than 0 being shown, the 9x14
// alternates.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/emulated/vga/attribute_controller.h"
#include "platform/emulated/vga/character_generator.h"
#include "platform/emulated/vga/crtc.h"
#include "platform/emulated/vga/sequencer.h"
#include "platform/emulated/vga/video_dac.h"

namespace platform::emulated {

// The devices the video BIOS programs.
struct VideoDevices {
  CrtController& crtc;
  AttributeController& attribute;
  Sequencer& sequencer;
  MiscOutputRegister& miscOutput;
  VideoDac& dac;
  std::span<uint8_t> textMemory;
  CharacterGenerator& glyphs;  // plane 2
};

class VideoBios {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;  // after a mode set
  static constexpr int kPages = 8;
  static constexpr uint16_t kMode3CursorType = 0x0607;  // 0040:0060h after a mode set

  explicit VideoBios(VideoDevices devices) : d_(devices) {}

  uint8_t mode() const { return mode_; }
  void setMode(uint8_t mode);
  void setCursorShape(uint16_t cx);
  uint16_t cursorType() const { return cursorType_; }
  void setCursorPosition(uint8_t page, uint8_t row, uint8_t column);
  uint16_t cursorPosition(uint8_t page) const;
  void scrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
  uint16_t readCharacterAndAttribute(uint8_t page) const;
  void setBlinkEnable(uint8_t bl);

  // AH=11h.
  void loadUserFont(uint8_t al, std::span<const uint8_t> glyphs, uint16_t cx, uint16_t dx, uint8_t bl, uint8_t bh);
  void loadRomFont(uint8_t al, uint8_t bl);
  void setCharacterMapSelect(uint8_t bl);
  int rows() const { return rows_; }                     // 0040:0084h + 1
  uint16_t characterHeight() const { return height_; }  // 0040:0085h
  // AH=12h BL=30h: AL=12h when the line count is taken.
  uint8_t selectScanLines(uint8_t al);

  // The CRT controller's cursor start and end for an AH=01h value in cells
  // of `cellHeight` lines.
  static std::array<uint8_t, 2> emulatedCursorLines(uint16_t cx, int cellHeight = 16);

 private:
  uint8_t* cell(uint8_t page, int row, int column) const;
  void recalculateRows(unsigned height);

  VideoDevices d_;
  uint8_t mode_ = 3;
  bool lines350_ = false;  // the next mode set's
  int rows_ = kRows;
  uint16_t height_ = 16;
  uint16_t cursorType_ = kMode3CursorType;
  std::array<uint16_t, kPages> cursorPositions_{};
};

// The BIOS tick count at 0040:006Ch: IRQ 0 from PIT channel 0 through the
// 8259, counted by INT 8 and wrapping at midnight (1800B0h ticks).
class BiosTickCounter {
 public:
  static constexpr uint32_t kTicksPerDay = 0x1800B0;
  uint32_t count() const { return count_; }
  void add(uint64_t ticks) { count_ = static_cast<uint32_t>((count_ + ticks) % kTicksPerDay); }

 private:
  uint32_t count_ = 0;
};

}  // namespace platform::emulated
