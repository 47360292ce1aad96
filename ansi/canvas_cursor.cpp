#include "ansi/canvas_cursor.h"

namespace ansi {

CanvasCursor::ControlEffect CanvasCursor::control(uint8_t c, platform::ColourAttribute& attribute) {
  switch (c) {
    case kBell: return ControlEffect::Bell;
    case kBackspace:
      // Back one column, or to the last column of the row above; at the top
      // left nothing moves and nothing is blanked.
      if (cursorColumn > 1) {
        --cursorColumn;
      } else if (cursorRow > 1) {
        cursorColumn = lineColumns_;
        --cursorRow;
      } else {
        return ControlEffect::None;
      }
      return ControlEffect::BlankCell;
    case kLineFeed:
      attribute.setBackground(0);
      ++cursorRow;
      return ControlEffect::None;
    case kVerticalTab:
      cursorColumn = 1;
      cursorRow = 1;
      return ControlEffect::None;
    case kFormFeed:
      attribute.setBackground(0);
      cursorColumn = 1;
      cursorRow = 1;
      return ControlEffect::None;
    case kCarriageReturn:
      attribute.setBackground(0);
      cursorColumn = 1;
      return ControlEffect::None;
    default:
      // The tab never comes here from the interpreter; on its own it is a
      // glyph like every other code.
      return ControlEffect::Glyph;
  }
}

}  // namespace ansi
