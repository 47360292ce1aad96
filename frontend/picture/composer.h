// The picture of one scanned-out frame: what the VGA sends to the monitor in
// colour text mode, 720x400 pixels (640x400 with 8-dot characters), with the
// overscan border around it when asked for.
//
// The pixels of the text scan-out (scan_out.h): each line's glyph row of its
// cells, set dots in the foreground and clear ones in the background (the
// foreground hidden in the blink-off phase), the text cursor in the cell's
// foreground colour on its lines, the panned window of 81 cells; colours
// through the DAC with entry 0 as it was at the start of each line. The
// border is the overscan colour's DAC entry, entry 0 on every line the beam
// draws it, so raster bars reach across the whole monitor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/emulated/vga/frame.h"
#include "platform/emulated/vga/scan_out.h"

namespace platform::emulated {

struct FrameImage {
  static constexpr int kWidth = 720, kHeight = 400;  // mode 3's text area
  int width = kWidth;
  int height = kHeight;
  // The text area inside the picture: after the border's left dots and top
  // lines (0 without a border), 720 or 640 dots wide, 350 to 480 lines.
  int textLeft = 0;
  int textTop = 0;
  int textWidth = kWidth;
  int textHeight = kHeight;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row-major, width x height
};

// The overscan border's size around a text area of 9- or 8-dot cells.
struct BorderSize {
  int left = 0, right = 0, top = 0, bottom = 0;
};
BorderSize borderSize(int cellWidth);

namespace composer_detail {
// A cell's colours for the row's lines: colour indices into the line's
// colour table.
struct RowCell {
  const uint16_t* glyph;
  uint8_t foreground;  // drawn for set dots (the background in the blink-off phase)
  uint8_t background;
  uint8_t cursorColour;
  bool cursor;
};
}  // namespace composer_detail

// The picture of `scan` a line at a time, for a reader that turns each line
// into something else at once (the sdl front end's scaler writes the
// window's pixels from it): no whole frame in memory between the two.
//
// One that keeps lines (keepLines) holds on to the lines it composed of a
// frame in steady colours (DAC entry 0 the same on every line), by the
// text row and glyph row they show, from one frame to the next while that
// row's cells and the frame's colours stay the same: a smooth scroll shows
// the same lines one line higher every frame, and they are composed once.
class LineComposer {
 public:
  explicit LineComposer(bool keepLines = false) : keepLines_(keepLines) {}
  // Prepares the lines of `scan` (with the border when `border`), which must
  // outlive the calls to composeLine, and writes the picture's size and
  // text area into `image` (its pixels are left alone).
  void start(const TextScan& scan, bool border, FrameImage& image);
  // Line y of the picture (0 is its top line, border included): `width`
  // pixels from start()'s image into `out`. Lines asked for in order are
  // the cheapest: a text row's cells are resolved once for its lines.
  void composeLine(int y, uint32_t* out);
  // The same line, from the lines kept when it is one of them (the pointer
  // holds until the next start()), else composed into `scratch`.
  const uint32_t* line(int y, uint32_t* scratch);
  int width() const { return static_cast<int>(width_); }
  int height() const { return height_; }

 private:
  using RowCell = composer_detail::RowCell;
  // The lines kept of one text row, by glyph row (the 5-bit row scan).
  struct KeptRow {
    std::array<ScanCell, kScanCellsPerRow> cells{};
    uint64_t seen = 0;  // the last start() that showed it
    std::array<bool, 32> have{};
    std::array<std::vector<uint32_t>, 32> lines;
  };
  // What every kept line depends on beyond its row and glyph row.
  struct KeptFrame {
    std::array<uint32_t, 16> colours{};
    uint32_t border = 0;
    int cellWidth = 0, panning = 0, left = 0, right = 0;
    uint8_t cursorStart = 0, cursorEnd = 0;
    uint64_t glyphRevision = 0;
    bool operator==(const KeptFrame&) const = default;
  };
  void keepRows();

  bool keepLines_ = false;
  bool keepingThisFrame_ = false;
  uint64_t generation_ = 0;
  KeptFrame keptFrame_;
  std::unordered_map<uint16_t, KeptRow> kept_;  // by the row's address in text memory
  std::vector<KeptRow*> keptOfRow_;             // of each of the scan's rows (none where two rows clash)
  const TextScan* scan_ = nullptr;
  BorderSize size_;
  std::size_t width_ = 0;
  int height_ = 0;
  std::array<uint32_t, 16> colours_{};     // at the frame's first line
  std::array<uint8_t, 16> onEntryZero_{};  // the colours that show DAC entry 0, which follows the line
  std::size_t entryZeroCount_ = 0;
  std::array<RowCell, kScanCellsPerRow> row_{};
  std::size_t resolvedRow_ = SIZE_MAX;
  std::array<uint32_t, kScanCellsPerRow * 9> panned_{};
};

// For every line of the picture of `scan` (with the border when `border`),
// whether its pixels may differ from those of the same line of `before`'s
// picture (with the same border): 1 where they may, 0 where they are the
// same. A line shows the same pixels when its DAC entry 0, its glyph row
// and its row's cells are the same under the same colours, panning and
// cursor lines; a front end then leaves it as it was drawn.
void changedLines(const TextScan& scan, const TextScan& before, bool border, std::vector<uint8_t>& changed);

// Composes `scan` into `image` (with the border when `border`), sizing its
// pixels as needed.
void composeFrame(const TextScan& scan, FrameImage& image, bool border = false);

// The same from `frame` over `textMemory` (kTextMemoryBytes long).
void composeFrame(const ScannedFrame& frame, std::span<const uint8_t> textMemory, FrameImage& image,
                  bool border = false);

}  // namespace platform::emulated
