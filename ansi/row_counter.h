// The canvas operations of a pass that only counts rows: the art file
// reader goes on through a file taller than the canvas with it, to learn how
// many rows the whole file has.
//
// It starts from the drawing canvas's cursor, `highestRow`, attribute and
// saved position, moves its own copies of them by the same rules, and
// stores, sounds and clears nothing; the canvas stays as the cut left it.
// Its rows count on up to 65,535, and the cursor commands reach as far.
#pragma once

#include <cstdint>
#include <string_view>

#include "ansi/canvas.h"
#include "ansi/canvas_cursor.h"
#include "ansi/canvas_operations.h"
#include "platform/attribute.h"

namespace ansi {

class RowCounter final : public CanvasOperations, public CanvasCursor {
 public:
  explicit RowCounter(const TextCanvas& from);

  std::size_t putRun(std::string_view text) override;
  void putChar(uint8_t c) override;

  CursorPosition cursor() const { return {cursorColumn, cursorRow}; }
  uint8_t currentAttribute() const override { return attribute_.currentAttribute; }
  CanvasState state() const override { return {cursor(), lineColumns_, kMaxExtendedRows, attribute_.currentAttribute}; }
  void setCursor(uint16_t column, uint16_t row) override {
    cursorColumn = column;
    cursorRow = row;
  }
  uint16_t rowsReached() const override { return highestRow; }

  void eraseToLineEnd() override {}
  void clearScreen() override { setCursor(1, 1); }

  void setAttribute(uint8_t attribute) override { attribute_.currentAttribute = attribute; }

  void saveCursor() override { savePosition(); }
  void restoreCursor() override { restorePosition(kMaxExtendedRows); }

 private:
  platform::ColourAttribute attribute_;
};

}  // namespace ansi
