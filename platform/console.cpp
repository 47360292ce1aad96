/*
 * Keeps its own 1-based cursor and stores characters with their attributes straight into text
 * memory, leaving scrolling, the visible cursor and key reads to the BIOS. Text goes through
 * write() to putCell() and lineFeed(), and the BIOS cursor catches up once the whole string is
 * out. initialise() comes first, because until then the cursor is taken to be at the top left of
 * 25 rows. Ctrl-Break is noticed before and after a string or a BIOS key read, not in the middle
 * of one.
 */
#include "platform/console.h"

#include <cstddef>

#include "platform/exit_codes.h"

namespace platform {

namespace {

constexpr uint8_t kColumns = 80;
constexpr std::size_t kRowBytes = 160;
// The BIOS beep that a written bell gives.
constexpr uint16_t kBellHz = 800;
constexpr uint16_t kBellMs = 125;

}  // namespace

void Console::initialise() {
  const uint8_t mode = pc_.biosGetVideoMode();
  if (mode != 7 && mode > 3) pc_.biosSetVideoMode(3);
  const uint8_t rowsMinusOne = pc_.biosFontRowsMinusOne();
  rows_ = static_cast<uint8_t>(rowsMinusOne == 0 ? 25 : rowsMinusOne + 1);
  attribute.currentAttribute = static_cast<uint8_t>((pc_.biosReadCharacterAndAttribute(0) >> 8) & 0x7F);
  const uint16_t position = pc_.biosGetCursorPosition(0);
  row_ = static_cast<uint8_t>((position >> 8) + 1);
  column_ = static_cast<uint8_t>((position & 0xFF) + 1);
  // A cursor outside the window would make putCell() compute an offset beyond the visible cells.
  if (row_ > rows_) row_ = rows_;
  if (column_ > kColumns) column_ = kColumns;
}

void Console::moveCursor(uint8_t column, uint8_t row) {
  if (column < 1 || column > kColumns || row < 1 || row > rows_) return;
  column_ = column;
  row_ = row;
  syncBiosCursor();
}

void Console::write(std::string_view text) {
  checkBreak();
  for (const char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    switch (c) {
      case 7:
        sound(kBellHz);
        waitMilliseconds(kBellMs);
        noSound();
        break;
      case 8:
        if (column_ > 1) --column_;
        break;
      // The column stays as it is, so a new line needs CR as well as LF.
      case 10: lineFeed(); break;
      case 13: column_ = 1; break;
      default: putCell(c); break;
    }
  }
  syncBiosCursor();
  checkBreak();
}

void Console::writeLine(std::string_view text) {
  write(text);
  write("\r\n");
}

void Console::clearWindow() {
  pc_.biosScrollUp(0, attribute.currentAttribute, 0, 0, static_cast<uint8_t>(rows_ - 1), kColumns - 1);
  column_ = 1;
  row_ = 1;
  pc_.biosSetCursorPosition(0, 0, 0);
}

bool Console::keyAvailable() { return hasPendingScanCode_ || pc_.biosPeekKey().has_value(); }

uint8_t Console::readKey() {
  // The second half of an extended key: a BIOS key of 4800h gives 0 first, then 48h here without
  // asking the BIOS again.
  if (hasPendingScanCode_) {
    hasPendingScanCode_ = false;
    return pendingScanCode_;
  }
  checkBreak();
  const uint16_t key = pc_.biosReadKey();
  checkBreak();
  const auto character = static_cast<uint8_t>(key & 0xFF);
  if (character == 0) {
    pendingScanCode_ = static_cast<uint8_t>(key >> 8);
    hasPendingScanCode_ = true;
  }
  return character;
}

void Console::sound(uint16_t hz) {
  if (hz <= 18) return;
  // The divisor must fit 16 bits: 19 Hz gives about 62,800, while 18 Hz would give about 66,300.
  const uint32_t divisor = kPitClockHz / hz;
  const uint8_t control = pc_.inb(kSpeakerControlPort);
  // When the speaker is already on, only the divisor changes, so the pitch moves without
  // restarting the channel.
  if ((control & (kSpeakerGate | kSpeakerData)) == 0) {
    pc_.outb(kSpeakerControlPort, static_cast<uint8_t>(control | kSpeakerGate | kSpeakerData));
    pc_.outb(kPitCommandPort, kPitChannel2SquareWave);
  }
  pc_.outb(kPitChannel2Port, static_cast<uint8_t>(divisor & 0xFF));
  pc_.outb(kPitChannel2Port, static_cast<uint8_t>((divisor >> 8) & 0xFF));
}

void Console::noSound() {
  const uint8_t control = pc_.inb(kSpeakerControlPort);
  pc_.outb(kSpeakerControlPort, static_cast<uint8_t>(control & ~(kSpeakerGate | kSpeakerData)));
}

void Console::waitMilliseconds(uint16_t ms) { pc_.waitMilliseconds(ms); }

void Console::checkBreak() {
  if (!pc_.takeCtrlBreak()) return;
  // The caret, the letter C and a line end, written without another check.
  putCell('^');
  putCell('C');
  column_ = 1;
  lineFeed();
  syncBiosCursor();
  if (breakProcedure_) breakProcedure_();
  pc_.exitProgram(kExitCtrlBreak);
}

void Console::putCell(uint8_t character) {
  const std::span<uint8_t> memory = pc_.textMemory();
  // Two bytes a cell, character first: row 2, column 3 is at 160 + 4 = 164.
  const std::size_t offset = static_cast<std::size_t>(row_ - 1) * kRowBytes + static_cast<std::size_t>(column_ - 1) * 2;
  memory[offset] = character;
  memory[offset + 1] = attribute.currentAttribute;
  if (++column_ > kColumns) {
    column_ = 1;
    lineFeed();
  }
}

void Console::lineFeed() {
  if (row_ < rows_) {
    ++row_;
    return;
  }
  // On the last row the text moves up instead, and row_ stays where it is.
  pc_.biosScrollUp(1, attribute.currentAttribute, 0, 0, static_cast<uint8_t>(rows_ - 1), kColumns - 1);
}

void Console::syncBiosCursor() {
  pc_.biosSetCursorPosition(0, static_cast<uint8_t>(row_ - 1), static_cast<uint8_t>(column_ - 1));
}

}  // namespace platform
