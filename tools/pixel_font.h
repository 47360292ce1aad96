// The build-time font tools' reading of their sources: TrueType faces drawn on
// a pixel grid (the PC ROM fonts of fonts-pc, the Amiga face of fonts-amiga),
// rasterised with FreeType, and console-data's PSF fonts with their Unicode
// tables, for the glyphs the TrueType faces lack.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tools {

// One glyph: `height` rows of up to 16 columns, column 0 in bit 15.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> rows;

  // Row `y` as a font byte: the leftmost eight columns, column 0 in bit 7.
  uint8_t byte(int y) const { return static_cast<uint8_t>(rows[static_cast<std::size_t>(y)] >> 8); }
  bool operator==(const Bitmap&) const = default;
};

// What went wrong with a glyph or a face, for the build's error message.
struct Failure {
  std::string message;
};

// A TrueType face whose outlines lie on a pixel grid of `width` x `height`
// cells. The grid is found from the face: a pixel is (ascender - descender) /
// height font units tall and advance / width wide.
class PixelFace {
 public:
  ~PixelFace();
  PixelFace(PixelFace&&) noexcept;
  PixelFace& operator=(PixelFace&&) noexcept;

  // Opens `path` for cells of `width` x `height`; a failure when the face's
  // metrics do not make whole pixels of that cell.
  static std::unique_ptr<PixelFace> open(const std::string& path, int width, int height, Failure& failure);

  const std::string& path() const { return path_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Font units a pixel, across and down.
  int unitsPerPixelX() const { return unitsX_; }
  int unitsPerPixelY() const { return unitsY_; }
  // The size in pixels an em rasterises at so that a pixel is one grid step.
  int pixelsPerEm() const { return pixelsPerEm_; }

  bool has(char32_t codePoint) const;

  // Rasterises the glyph at the face's own pixel size. Nothing, with
  // `failure` empty, when the face has no such glyph; nothing with a message
  // when the result is not a clean 1-bit glyph inside the cell (a pixel
  // partly covered, or ink outside the cell).
  std::optional<Bitmap> rasterise(char32_t codePoint, Failure& failure) const;

  // Samples each pixel's centre on the design grid, for faces whose outlines
  // reach past their pixels (rounded or widened dots). A failure when a
  // centre lies near an outline's edge, so the sample could go either way,
  // or when a centre outside the cell is inked.
  std::optional<Bitmap> sampleCentres(char32_t codePoint, Failure& failure) const;

 private:
  struct Handles;
  PixelFace() = default;
  std::unique_ptr<Handles> handles_;
  std::string path_;
  int width_ = 0;
  int height_ = 0;
  int unitsX_ = 0;
  int unitsY_ = 0;
  int pixelsPerEm_ = 0;
  int ascenderUnits_ = 0;
};

// A PSF console font (version 1 or 2, gzip-compressed or not) with a
// Unicode table.
struct PsfFont {
  std::string path;
  int width = 8;
  int height = 0;
  std::vector<Bitmap> glyphs;
  std::vector<std::set<char32_t>> unicode;  // the code points each glyph draws

  // The glyph that draws `codePoint`, or nothing.
  const Bitmap* find(char32_t codePoint) const;
};

// Reads a PSF font; nothing when the file is unreadable, not a PSF font, or
// has no Unicode table.
std::optional<PsfFont> readPsf(const std::string& path);

// The 8x19 glyph of 480-line text (25 rows of 19 lines) made from an 8x16
// one: the glyph one line down, a blank line above and two below; the codes
// that join their neighbours above and below (B0h-DFh: the shades, the box
// drawing and the blocks) repeat their top line upwards and their bottom
// line downwards instead, so lines and blocks still meet from row to row.
// No IBM 8x19 is at hand to copy, so this is the padding we chose.
Bitmap padTo19(const Bitmap& glyph16, int code);

// The glyph as text, '#' for ink and '.' for none, one line a row: for build
// messages.
std::string picture(const Bitmap& glyph);

}  // namespace tools
