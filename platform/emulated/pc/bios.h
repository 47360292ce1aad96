// The BIOS services the programs call, over the emulated devices: the video
// services of INT 10h, the tick count of INT 8/1Ah. (The keyboard services
// are KeyBuffer's, keyboard.h.)
//
// Video: AH=00h sets mode 3 whatever the mode number (the only mode
// emulated), loading the CRT controller, sequencer, miscellaneous output,
// attribute controller and DAC as the BIOS does, and clearing the 32 KiB
// window to blanks in 07h unless bit 7 of the mode is set; AH=01h with the
// VGA BIOS's cursor emulation (below); AH=02h/03h over eight pages of
// 80x25, page 0 being the one shown; AH=06h; AH=08h; AX=1003h, writing the
// attribute controller's blink enable bit; AX=1130h answers 24 rows.
//
// Cursor emulation (AH=01h): a VGA BIOS takes start and end lines that both
// lie in 0-7 as meant for the CGA's 8-line cells and scales them to the
// 16-line font, so old programs keep their cursor at the bottom of the
// cell: the two-line underline cursor (end = start + 1) stays two lines
// high and ends where the scaled end line does (0607h gives lines 14-15);
// any other shape scales its start down and its end to the last line of its
// scaled range (0007h gives 0-15, 0307h 6-15). Values with a line above 7
// reach the CRT controller unchanged (0708h gives 7-8), and CH bit 5 turns
// the cursor off. The BIOS keeps the value as given at 0040:0060h.
//
// Not emulated: other modes and fonts, the BIOS data area as memory, the
// teletype and string output services, pages other than 0 being shown.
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
  static constexpr int kRows = 25;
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

  // The CRT controller's cursor start and end for an AH=01h value.
  static std::array<uint8_t, 2> emulatedCursorLines(uint16_t cx);

 private:
  uint8_t* cell(uint8_t page, int row, int column) const;

  VideoDevices d_;
  uint8_t mode_ = 3;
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
