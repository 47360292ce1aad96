// The text console that both programs set up at start: a cursor, text output
// with the current attribute, a clear-window service, key reads with the
// two-read form of extended keys, the speaker and the millisecond wait, and
// the Ctrl-Break exit. It is built on the BIOS services and the text memory
// of the Pc, the way a DOS run-time's console unit is.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/attribute.h"
#include "platform/pc.h"

namespace platform {

class Console {
 public:
  explicit Console(Pc& pc) : pc_(pc) {}

  // The console start-up: mode 3 unless the mode is 7 or 0-3, the row count
  // from the BIOS font information, `currentAttribute` from the cell under
  // the cursor with blink cleared, the window the whole screen.
  void initialise();

  ColourAttribute attribute;

  // Cursor to a 1-based column and row of the window; outside it is ignored.
  void moveCursor(uint8_t column, uint8_t row);
  uint8_t cursorColumn() const { return column_; }  // 1-based
  uint8_t cursorRow() const { return row_; }        // 1-based

  // Writes each character at the cursor with `currentAttribute`, moving on
  // and scrolling the window at its bottom; 7, 8, 10 and 13 are acted on.
  void write(std::string_view text);
  void writeLine(std::string_view text);  // text, then CR LF

  // BIOS scroll-up of the whole window with the current attribute, then the
  // cursor to the top-left cell.
  void clearWindow();

  // True while a key is in the BIOS buffer or an extended key's scan code is
  // still to be read.
  bool keyAvailable();
  // The character code; 0 for an extended key, whose scan code the next read
  // returns.
  uint8_t readKey();

  // Speaker tone of `hz` through PIT channel 2; nothing for hz <= 18.
  void sound(uint16_t hz);
  void noSound();
  void waitMilliseconds(uint16_t ms);

  // Run before the program ends on Ctrl-Break (the music kit's stop).
  void setBreakProcedure(std::function<void()> procedure) { breakProcedure_ = std::move(procedure); }

  uint8_t windowRows() const { return rows_; }

 private:
  void checkBreak();
  void putCell(uint8_t character);
  void lineFeed();
  void syncBiosCursor();

  Pc& pc_;
  uint8_t column_ = 1;
  uint8_t row_ = 1;
  uint8_t rows_ = 25;
  uint8_t pendingScanCode_ = 0;
  bool hasPendingScanCode_ = false;
  std::function<void()> breakProcedure_;
};

}  // namespace platform
