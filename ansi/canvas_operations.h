// What a stream decoder asks of a canvas: the drawing operations.
//
// A decoder (the ANSI escape interpreter; a PCBoard or Avatar decoder) turns
// bytes into these calls and knows nothing of where the cells live: text
// memory, extended memory, a pass that only counts rows, or a recording for
// the tests. The canvas owns the drawing rules: where a glyph goes, how the
// cursor wraps, what the control codes do, which rows count.
//
// Runs of glyphs go over in one call, so that the canvas keeps its cursor in
// registers between the glyphs; every other operation is one call.
#pragma once

#include <cstdint>
#include <string_view>

namespace ansi {

struct CursorPosition {
  uint16_t column = 0;
  uint16_t row = 0;
  bool operator==(const CursorPosition&) const = default;
};

// What a decoder reads back from the canvas, in one call: where the cursor
// is, how far the cursor commands reach (the last column of a line, where
// glyphs wrap, and the last row) and the attribute that glyphs and blanks
// take.
struct CanvasState {
  CursorPosition cursor;
  uint16_t lastColumn = 0;
  uint16_t lastRow = 0;
  uint8_t attribute = 0;
};

class CanvasOperations {
 public:
  virtual ~CanvasOperations() = default;

  // Draws the characters of `text` up to its first ESC (1Bh) or tab (09h):
  // glyphs, and the control codes 07h (bell), 08h (backspace) and 0Ah-0Dh
  // (line feed, vertical tab, form feed, carriage return) by the canvas's
  // rules. Returns how many characters it took. A decoder with other bytes
  // of its own (PCBoard's "@", Avatar's ^V and ^Y) cuts its runs before
  // them.
  virtual std::size_t putRun(std::string_view text) = 0;
  // One character as putRun draws it; ESC and tab are glyphs here.
  virtual void putChar(uint8_t c) = 0;

  virtual CanvasState state() const = 0;
  // The attribute alone, as state() gives it: what a colour command changes
  // (a canvas answers it without building the whole state).
  virtual uint8_t currentAttribute() const { return state().attribute; }
  // Stores the position as it is, without clamping; draws nothing.
  virtual void setCursor(uint16_t column, uint16_t row) = 0;
  // The highest row the cursor has stood on after a character.
  virtual uint16_t rowsReached() const = 0;

  // Blanks from the cursor through the last column of its row.
  virtual void eraseToLineEnd() = 0;
  // Blanks the first screen's rows and homes the cursor.
  virtual void clearScreen() = 0;

  // The attribute that glyphs and blanks take, as one byte.
  virtual void setAttribute(uint8_t attribute) = 0;

  // Keeps the cursor's position, and brings the kept one back (home before
  // any save).
  virtual void saveCursor() = 0;
  virtual void restoreCursor() = 0;

  // One cell read and written where it lies, the cursor and the highest row
  // left alone: for the decoders whose commands move cells about (Avatar's
  // insert mode, scrolled and filled areas). A canvas with no cells (a row
  // count, a recording) reads zero cells and stores nothing.
  struct Cell {
    uint8_t character = 0;
    uint8_t attribute = 0;
    bool operator==(const Cell&) const = default;
  };
  virtual Cell cellAt(uint16_t /*column*/, uint16_t /*row*/) { return {}; }
  virtual void putCellAt(uint16_t /*column*/, uint16_t /*row*/, Cell /*cell*/) {}
};

}  // namespace ansi
