// The emulated frame as terminal cells, and the escape sequences that bring
// a terminal from one picture to the next.
//
// A terminal cell holds one character, so the picture is the text cells of
// the frame's scan-out (scan_out.h), 80 a row and as many rows as the mode
// has (its lines over the cell height: 25, 43 at 350 lines in 8x8, 50 at
// 400), at most kMaxTerminalRows: each terminal row shows the text row
// under its middle scan line (the display origin to the nearest text row),
// the foreground and background as 24-bit colours through the frame's DAC,
// with DAC entry 0 taken from that middle line, so raster bars show as bands
// of rows. The painter draws each code as the character the font that is
// loaded stands for (terminal_glyphs.h). Blinking cells show their
// background in the off phase. The text cursor, where visible, is an
// underline or, when it covers most of the cell, a full block in the
// foreground colour. Pixel panning and the border do not show.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "frontend/terminal_glyphs.h"
#include "platform/emulated/vga/frame.h"
#include "platform/emulated/vga/scan_out.h"

namespace frontend {

struct TerminalCell {
  uint8_t code = 0;
  bool underline = false;
  uint32_t foreground = 0;  // 0x00RRGGBB
  uint32_t background = 0;
  // Not 0: the front end's own character, shown instead of the code's glyph
  // (the ellipsis of a notice cut short, which CP437 lacks).
  char32_t text = 0;

  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

inline constexpr int kTerminalColumns = 80;
inline constexpr int kTerminalRows = 25;     // mode 3's
inline constexpr int kMaxTerminalRows = 60;  // 480 lines of 8x8 cells

// The cells of a picture, row by row, `rows` of them.
struct TerminalPicture {
  std::array<TerminalCell, kTerminalColumns * kMaxTerminalRows> cells{};
  int rows = kTerminalRows;

  std::size_t size() const { return static_cast<std::size_t>(rows * kTerminalColumns); }
  TerminalCell& operator[](std::size_t index) { return cells[index]; }
  const TerminalCell& operator[](std::size_t index) const { return cells[index]; }
  TerminalCell* begin() { return cells.data(); }
  TerminalCell* end() { return cells.data() + size(); }
  const TerminalCell* begin() const { return cells.data(); }
  const TerminalCell* end() const { return cells.data() + size(); }

  // The same rows of the same cells.
  friend bool operator==(const TerminalPicture& a, const TerminalPicture& b) {
    return a.rows == b.rows && std::equal(a.begin(), a.end(), b.begin());
  }
};

// The text rows `scan` shows: its lines over its cell height, from 1 to
// kMaxTerminalRows.
int terminalRowsOf(const platform::emulated::TextScan& scan);

// The cells that `frame` shows over `textMemory` (kTextMemoryBytes long).
void resolveTerminalPicture(const platform::emulated::ScannedFrame& frame, std::span<const uint8_t> textMemory,
                            TerminalPicture& picture);
// The cells of a scanned frame.
void resolveTerminalPicture(const platform::emulated::TextScan& scan, TerminalPicture& picture);

// How colours reach the terminal: 24-bit SGR, or the nearest of xterm's
// 256 colours for terminals that have no 24-bit colour.
enum class TerminalColours { Direct, Indexed256 };

// From the environment's COLORTERM and TERM (either may be null): 24-bit
// where COLORTERM says so and inside tmux, 256 colours where TERM names a
// 256-colour terminal without it (as Apple's Terminal does), 24-bit
// otherwise.
TerminalColours terminalColoursFor(const char* colorTerm, const char* term);

// The xterm colour (16-255: the 6x6x6 cube and the grey ramp, never the 16
// theme colours) nearest to 0x00RRGGBB.
uint8_t nearestXtermColour(uint32_t rgb);

// Writes pictures into a terminal, sending only the cells that changed
// since the last picture it sent. When a band of rows shows what another
// band showed before (the picture scrolled by whole rows), the terminal
// moves them itself: a scroll region (CSI r) scrolled up or down (CSI S,
// CSI T), and only the rows it brings in are sent.
class TerminalPainter {
 public:
  void setColours(TerminalColours colours) {
    colours_ = colours;
    valid_ = false;
  }
  // Where the picture's top-left cell goes, 1-based in the terminal, and how
  // many of its rows and columns fit there from the top left; the rest is
  // not shown.
  void setViewport(int row, int column, int rows, int columns);
  // The terminal's contents are unknown (start, resize, resume): the next
  // paint clears the screen and sends every cell.
  void invalidate() { valid_ = false; }
  // The character each code shows as (code page 437 until set); cells that
  // show their code again from the next paint on when it changes.
  void setGlyphs(const TerminalGlyphs& glyphs) {
    if (glyphs != glyphs_) valid_ = false;
    glyphs_ = glyphs;
  }

  // Appends to `out` what turns the terminal's picture into `picture`;
  // nothing when nothing changed.
  void paint(const TerminalPicture& picture, std::string& out);

 private:
  struct Scroll {
    int top = 0, bottom = 0;  // the region's rows, inclusive
    int by = 0;               // rows up (> 0) or down (< 0)
  };
  bool rowShows(const TerminalPicture& picture, int row, int shownRow) const;
  // The scroll that saves the most rows, if one saves enough to be worth it.
  std::optional<Scroll> findScroll(const TerminalPicture& picture);
  void applyScroll(const Scroll& scroll, std::string& out);

  TerminalPicture shown_{};
  // Rows whose terminal contents shown_ does not describe (scrolled in).
  std::array<bool, kMaxTerminalRows> rowUnknown_{};
  std::array<uint64_t, kMaxTerminalRows> pictureHashes_{}, shownHashes_{};
  TerminalGlyphs glyphs_ = cp437Glyphs();
  TerminalColours colours_ = TerminalColours::Direct;
  bool valid_ = false;
  int originRow_ = 1;
  int originColumn_ = 1;
  int rows_ = kTerminalRows;
  int rowsPainted_ = kTerminalRows;  // of the picture being painted: those it has that fit
  int columns_ = kTerminalColumns;
};

}  // namespace frontend
