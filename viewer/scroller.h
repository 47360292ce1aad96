// The smooth scroller: shows a drawn canvas through the screen by moving the
// display origin, one scanline at a time.
//
// A row is as many scanlines tall as the font's cells: 16 in mode 3, 8 with
// the 8x8 font of 50 or 43 rows, 14 or 19 with the EGA's and the 480-line
// screen's. The scroller reads that height back from the CRT controller's
// maximum scan line register, and the rows the screen holds from the BIOS
// (AX=1130h DL), whenever a canvas is about to be drawn or viewed. The
// velocities, the friction, the bounce and the automatic pass's step of one
// row a frame are all counted in those scanlines.
//
// The CRT controller's start address (whole rows) and preset row scan (the
// scanlines of the top row that are skipped) select what the screen shows.
// Every call of `setDisplayOrigin` waits for the next vertical retrace, so
// one call is one displayed frame and paces every loop here.
//
// A canvas in text memory is shown where it lies; nothing is copied. A
// canvas in extended memory is shown through the text memory as a ring
// (text_memory_ring.h): before each frame the rows from kRingMargin above
// the new origin to kRingMargin below the screen's last row are made present
// there.
//
// A canvas taller than the screen first runs an automatic pass down to its
// end and back; then the keys steer a velocity that friction slows and both
// ends bounce back. Esc ends the view with the origin back at 0.
//
// A canvas wider than 80 columns is panned sideways the same way: its rows
// lie rowPitch cells apart (the CRT controller's offset register 13h holds
// rowPitch / 2 while it is shown), the start address adds the leftmost
// column shown, and the attribute controller's horizontal pixel panning
// register (13h) shifts the picture by the dots within that column. Left and
// Right steer a horizontal velocity beside the vertical one, with the same
// friction and bounce; the automatic pass is vertical only. A canvas of 80
// columns is shown with exactly the register writes it always had.
//
// With a tune player (tune_player.h) every frame shown here is one retrace
// for it, and a view that waits for Esc while a tune plays goes on frame by
// frame until the tune ends, so that the tune keeps its time.
#pragma once

#include <cstdint>

#include "ansi/canvas.h"
#include "viewer/text_memory_ring.h"
#include "viewer/tune_player.h"
#include "platform/console.h"
#include "platform/pc.h"

namespace viewer {

class SmoothScroller {
 public:
  SmoothScroller(platform::Pc& pc, platform::Console& console, ansi::TextCanvas& canvas);

  // Shows the canvas from scanline `origin` on; returns at the end of the
  // next vertical retrace.
  void setDisplayOrigin(uint32_t origin) { setDisplayOrigin(origin, 0); }
  // The same, with a wide canvas shown from dot `horizontal` of its rows on
  // (the leftmost column shown is horizontal / cell width; the rest is the
  // pixel panning, written in the retrace with the preset row scan).
  void setDisplayOrigin(uint32_t origin, uint16_t horizontal);

  // Rows kept present around the screen in the ring, above and below.
  static constexpr uint32_t kRingMargin = TextMemoryRing::kMargin;

  // Before a wide canvas is drawn: the offset register to its row pitch, so
  // the drawing shows its rows as it happens. Writes nothing for 80 columns.
  void showCanvasRows();

  // The scanlines of a row and the rows on the screen, as last read.
  uint32_t rowHeight() const { return rowHeight_; }
  uint16_t screenRows() const { return screenRows_; }

  // The whole view of the drawn canvas, until Esc.
  void scrollView();
  // The player that counts the frames shown; none: no tunes.
  void setTunePlayer(TunePlayer* tune) { tune_ = tune; }
  // How a view ends: the origin back at 0 and, after a wide canvas, mode
  // 3's row offset (40 words) again.
  void endView();

 private:
  // The steering state of one view; made afresh by every scrollView.
  struct ScrollState {
    int32_t scrollPosition = 0;
    int8_t scrollVelocity = 0;
    uint8_t frictionCounter = 0;
    uint8_t currentChar = 0;
    uint8_t extendedCode = 0;
  };
  // The sideways state of one view of a wide canvas, in dots; both stay 0
  // for 80 columns. The friction counter is the vertical one.
  struct PanState {
    int32_t panPosition = 0;
    int8_t panVelocity = 0;
    int32_t maxPan = 0;  // (columns - 80) * cell width
  };

  bool wide() const { return canvas_.columns() > ansi::kCanvasColumns; }
  // The row height and screen rows of the mode the program has set.
  void readScreenShape();
  // 9 dots a character, or 8 when the sequencer clocks 8-dot characters.
  int readCellWidth();

  void automaticPass(ScrollState& state);
  void steer(ScrollState& state, PanState& pan, int32_t maxOrigin);
  // The sideways effects of this frame's key.
  static void steerPan(const ScrollState& state, PanState& pan);
  void waitForEsc();
  // Until a vertical retrace has begun and ended.
  void waitForRetrace();

  platform::Pc& pc_;
  platform::Console& console_;
  ansi::TextCanvas& canvas_;
  TextMemoryRing ring_;
  int cellWidth_ = 9;  // read at the start of every view of a wide canvas
  uint32_t rowHeight_ = 16;
  uint16_t screenRows_ = ansi::kScreenRows;
  TunePlayer* tune_ = nullptr;
};

}  // namespace viewer
