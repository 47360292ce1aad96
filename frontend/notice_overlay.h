// The window's notice line: white text in the VGA's own 8x16 font on a dark
// translucent band over the bottom of the window, drawn in the window's
// pixels after the PC's picture (so never in a shot, an export or the frame
// log). No SDL here: the sdl front end hands over the window's pixels (its
// surface, or a band texture of its own that the renderer blends).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "frontend/notice_line.h"

namespace frontend {

// Where the band goes in a window of width x height pixels: its rows
// [y, y + height), the font drawn `scale` pixels a dot, `columns` glyphs to
// the line; nothing in a window too small for one.
struct NoticeBand {
  int y = 0;
  int height = 0;
  int scale = 1;
  int columns = 0;
};
std::optional<NoticeBand> noticeBand(int width, int height);

// How the band's pixels are written: blended over the 0x00RRGGBB pixels
// already there, or as 0xAARRGGBB of their own for a renderer to blend.
enum class NoticePixels { Over, Translucent };

// Draws `glyphs` (CP437, cut with an ellipsis where too long) on the band:
// `rows` holds its band.height rows of `width` pixels, `pitch` apart.
void drawNoticeBand(std::span<uint32_t> rows, std::size_t pitch, int width, const NoticeBand& band,
                    std::string_view glyphs, NoticePixels mode);

// A window surface that holds the picture: the band laid over it and lifted
// again, what lay under it kept meanwhile, so that the picture's own
// drawing (only the lines that changed) never sees the band.
class SurfaceNotice {
 public:
  struct Surface {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::size_t pitch = 0;  // in pixels
  };
  // Rows of the surface that a lift or a lay changed, [first, end).
  struct Rows {
    int first = 0;
    int end = 0;
  };
  // Puts back what lay under the band, when it is on `surface`.
  std::optional<Rows> lift(const Surface& surface);
  // Keeps what lies under the band and draws the band with `glyphs` over
  // it (lifting one laid before); nothing for no glyphs or no room.
  std::optional<Rows> lay(const Surface& surface, std::string_view glyphs);
  // The surface was drawn anew where the band was: nothing to put back.
  void forget() { laid_ = false; }
  bool laid() const { return laid_; }

 private:
  bool on(const Surface& surface) const;

  std::vector<uint32_t> under_;
  Surface where_;
  NoticeBand band_;
  bool laid_ = false;
};

}  // namespace frontend
