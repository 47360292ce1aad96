/*
 * Turns font files into one-bit glyphs on a fixed cell, refusing with a message outlines that do
 * not fit the grid. PixelFace::open works out how many font units make a pixel; rasterise and
 * sampleCentres then load glyphs into the single slot of the FreeType face, so these const methods
 * still change shared state, though the Bitmap they return is a separate copy. readPsf takes the
 * other route, unpacking stored rows and the Unicode table that PsfFont::find searches. Both
 * routes put column 0 in bit 15, so their glyphs can be mixed in one font.
 */
#include "tools/pixel_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <zlib.h>

#include <algorithm>

namespace tools {

struct PixelFace::Handles {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Handles() {
    // The face goes first: FT_Done_FreeType also destroys the faces of its library, so the other
    // order would release the face twice. Either handle may still be null when open() gives up
    // early.
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

// Defaulted here and not in the header because unique_ptr can only delete Handles where that type
// is complete.
PixelFace::~PixelFace() = default;
PixelFace::PixelFace(PixelFace&&) noexcept = default;
PixelFace& PixelFace::operator=(PixelFace&&) noexcept = default;

std::unique_ptr<PixelFace> PixelFace::open(const std::string& path, int width, int height, Failure& failure) {
  // The constructor is private, which std::make_unique cannot reach. From here each early return
  // frees whatever has been opened so far.
  std::unique_ptr<PixelFace> face(new PixelFace);
  face->handles_ = std::make_unique<Handles>();
  face->path_ = path;
  face->width_ = width;
  face->height_ = height;
  if (FT_Init_FreeType(&face->handles_->library) != 0) {
    failure.message = "FreeType does not start";
    return nullptr;
  }
  if (FT_New_Face(face->handles_->library, path.c_str(), 0, &face->handles_->face) != 0) {
    failure.message = path + ": not a font FreeType can read";
    return nullptr;
  }
  const FT_Face ft = face->handles_->face;
  if (!FT_IS_SCALABLE(ft)) {
    failure.message = path + ": not an outline font";
    return nullptr;
  }
  // The descender is negative below the baseline, so subtracting adds it: ascender 1200 and
  // descender -400 give 1600 units, or 100 a pixel in a 16-row cell.
  const int emHeight = ft->ascender - ft->descender;
  const int advance = ft->max_advance_width;
  if (emHeight <= 0 || emHeight % height != 0 || advance % width != 0) {
    failure.message = path + ": its ascender to descender (" + std::to_string(emHeight) + " units) and advance (" +
                      std::to_string(advance) + ") do not make whole pixels of a " + std::to_string(width) + "x" +
                      std::to_string(height) + " cell";
    return nullptr;
  }
  face->unitsX_ = advance / width;
  face->unitsY_ = emHeight / height;
  face->ascenderUnits_ = ft->ascender;
  // An em of 2048 units at 128 units a pixel gives 16 pixels an em. If the division leaves a
  // remainder the value stays 0, which rasterise() takes as having no native size.
  if (ft->units_per_EM % face->unitsY_ == 0) face->pixelsPerEm_ = ft->units_per_EM / face->unitsY_;
  // FT_Set_Pixel_Sizes gets one size for both axes, so pixels must be square, and the ascender
  // must be whole pixels for the baseline to fall between two rows.
  if (face->unitsX_ == face->unitsY_ && face->pixelsPerEm_ != 0 && ft->ascender % face->unitsY_ == 0) {
    if (FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(face->pixelsPerEm_)) != 0) {
      failure.message = path + ": FreeType cannot size it to " + std::to_string(face->pixelsPerEm_) + " pixels an em";
      return nullptr;
    }
  } else {
    face->pixelsPerEm_ = 0;  // no native size: only centre sampling
  }
  return face;
}

// FreeType returns index 0 for a character the face does not map.
bool PixelFace::has(char32_t codePoint) const { return FT_Get_Char_Index(handles_->face, codePoint) != 0; }

namespace {

std::string hexCode(char32_t codePoint) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
  return text;
}

}  // namespace

std::optional<Bitmap> PixelFace::rasterise(char32_t codePoint, Failure& failure) const {
  // Clearing first lets a caller reuse one Failure: buildPage reads the message before the result,
  // and a stale one would stop the build.
  failure.message.clear();
  const FT_Face ft = handles_->face;
  if (pixelsPerEm_ == 0) {
    failure.message = path_ + ": its pixels are not square, so it has no native size to rasterise at";
    return std::nullopt;
  }
  const FT_UInt index = FT_Get_Char_Index(ft, codePoint);
  // The message stays empty here, which sends buildPage on to the fallback fonts instead of
  // failing.
  if (index == 0) return std::nullopt;
  // Hinting could shift outlines off the grid and an embedded bitmap would bypass them, so both
  // are off. Normal rendering gives 256 grey levels, which is what exposes a partly covered pixel
  // below.
  if (FT_Load_Glyph(ft, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) !=
      0) {
    failure.message = path_ + ": FreeType cannot render " + hexCode(codePoint);
    return std::nullopt;
  }
  const FT_GlyphSlot slot = ft->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  Bitmap glyph{width_, height_, std::vector<uint16_t>(static_cast<std::size_t>(height_))};
  const int ascender = ascenderUnits_ / unitsY_;
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    for (unsigned x = 0; x < bitmap.width; ++x) {
      const int coverage = bitmap.buffer[static_cast<long>(y) * bitmap.pitch + x];
      if (coverage == 0) continue;
      const int column = slot->bitmap_left + static_cast<int>(x);
      // bitmap_top counts upwards from the baseline while cell rows count down from the ascender:
      // with an ascender of 12 and a top of 10, the bitmap starts at row 2.
      const int row = ascender - slot->bitmap_top + static_cast<int>(y);
      const std::string where = " at column " + std::to_string(column) + ", row " + std::to_string(row);
      if (coverage != 255) {
        failure.message = path_ + ": " + hexCode(codePoint) + " is not a clean 1-bit glyph at " +
                          std::to_string(pixelsPerEm_) + " pixels an em: coverage " + std::to_string(coverage) +
                          where;
        return std::nullopt;
      }
      if (column < 0 || column >= width_ || row < 0 || row >= height_) {
        failure.message = path_ + ": " + hexCode(codePoint) + " has ink outside its " + std::to_string(width_) +
                          "x" + std::to_string(height_) + " cell" + where;
        return std::nullopt;
      }
      glyph.rows[static_cast<std::size_t>(row)] |= static_cast<uint16_t>(0x8000u >> column);
    }
  }
  return glyph;
}

// Works without pixelsPerEm_, so it also serves faces whose pixels are not square.
std::optional<Bitmap> PixelFace::sampleCentres(char32_t codePoint, Failure& failure) const {
  failure.message.clear();
  const FT_Face ft = handles_->face;
  const FT_UInt index = FT_Get_Char_Index(ft, codePoint);
  if (index == 0) return std::nullopt;
  if (FT_Load_Glyph(ft, index, FT_LOAD_NO_SCALE) != 0 || ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    failure.message = path_ + ": FreeType cannot load the outline of " + hexCode(codePoint);
    return std::nullopt;
  }
  // The outline drawn with each design pixel as kScale x kScale bitmap
  // pixels, a pixel of margin round the cell; a sample is the middle 2x2 of
  // a design pixel, so it must lie 1/kScale of a pixel clear of every edge.
  constexpr int kScale = 16;
  FT_Outline* outline = &ft->glyph->outline;
  // With FT_LOAD_NO_SCALE the outline is in font units read as 26.6
  // fixed point; moved so that the margin's corner is the origin.
  FT_Outline_Translate(outline, unitsX_, unitsY_ - (ascenderUnits_ - height_ * unitsY_));
  // Matrix entries are 16.16 fixed point and the result is 26.6. At 128 units a pixel the factor
  // is 8.0, so 128 units become 1024, which is 16 bitmap pixels.
  FT_Matrix scale{static_cast<FT_Fixed>(kScale) * 64 * 65536 / unitsX_, 0, 0,
                  static_cast<FT_Fixed>(kScale) * 64 * 65536 / unitsY_};
  FT_Outline_Transform(outline, &scale);
  const int columns = (width_ + 2) * kScale;
  const int lines = (height_ + 2) * kScale;
  // Starts at zero because FreeType draws onto the buffer it is given without clearing it.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(columns * lines));
  FT_Bitmap target{};
  target.rows = static_cast<unsigned>(lines);
  target.width = static_cast<unsigned>(columns);
  target.pitch = columns;  // the first row of the buffer is the top
  target.buffer = pixels.data();
  target.num_grays = 256;
  target.pixel_mode = FT_PIXEL_MODE_GRAY;
  if (FT_Outline_Get_Bitmap(handles_->library, outline, &target) != 0) {
    failure.message = path_ + ": FreeType cannot draw the outline of " + hexCode(codePoint);
    return std::nullopt;
  }
  Bitmap glyph{width_, height_, std::vector<uint16_t>(static_cast<std::size_t>(height_))};
  // Runs from -1 to height_ inclusive, and likewise across, so that the margin is sampled too.
  for (int row = -1; row <= height_; ++row) {
    for (int column = -1; column <= width_; ++column) {
      int low = 255;
      int high = 0;
      for (int dy = kScale / 2 - 1; dy <= kScale / 2; ++dy) {
        for (int dx = kScale / 2 - 1; dx <= kScale / 2; ++dx) {
          const int v = pixels[static_cast<std::size_t>(((row + 1) * kScale + dy) * columns + (column + 1) * kScale + dx)];
          low = std::min(low, v);
          high = std::max(high, v);
        }
      }
      const std::string where = " at column " + std::to_string(column) + ", row " + std::to_string(row);
      // All four samples must agree and be fully inked or fully blank; any grey means an edge
      // passes through them.
      if (low != high || (low != 0 && low != 255)) {
        failure.message = path_ + ": " + hexCode(codePoint) + " has an outline edge through a pixel's centre" + where;
        return std::nullopt;
      }
      if (low == 0) continue;
      // Must come before the write below, since a margin position such as row -1 has no entry in
      // glyph.rows.
      if (row < 0 || row >= height_ || column < 0 || column >= width_) {
        failure.message = path_ + ": " + hexCode(codePoint) + " has ink outside its cell" + where;
        return std::nullopt;
      }
      glyph.rows[static_cast<std::size_t>(row)] |= static_cast<uint16_t>(0x8000u >> column);
    }
  }
  return glyph;
}

namespace {

std::optional<std::vector<uint8_t>> readGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");  // reads plain files as they are too
  if (file == nullptr) return std::nullopt;
  std::vector<uint8_t> data;
  uint8_t buffer[16384];
  for (;;) {
    const int n = gzread(file, buffer, sizeof buffer);
    if (n < 0) {
      gzclose(file);
      return std::nullopt;
    }
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
  }
  gzclose(file);
  return data;
}

// Needs four bytes from `at` on; readPsf checks for a 32-byte header before calling it.
uint32_t le32(const std::vector<uint8_t>& d, std::size_t at) {
  return uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 | uint32_t{d[at + 2]} << 16 | uint32_t{d[at + 3]} << 24;
}

// Leaves `at` after the character, and needs it inside the data on entry. C3 B8 gives 03h shifted
// left by 6, or 38h, which is U+00F8. The caller handles the FEh and FFh markers first, as they
// would pass for lead bytes here.
char32_t decodeUtf8(const std::vector<uint8_t>& d, std::size_t& at) {
  const uint8_t first = d[at++];
  int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
  char32_t cp = more == 3 ? first & 0x07u : more == 2 ? first & 0x0Fu : more == 1 ? first & 0x1Fu : first;
  while (more-- > 0 && at < d.size()) cp = cp << 6 | (d[at++] & 0x3Fu);
  return cp;
}

}  // namespace

std::optional<PsfFont> readPsf(const std::string& path) {
  const auto data = readGzip(path);
  if (!data) return std::nullopt;
  const std::vector<uint8_t>& d = *data;
  PsfFont font;
  font.path = path;
  std::size_t count = 0;
  std::size_t bytesPerGlyph = 0;
  std::size_t offset = 0;
  bool psf2 = false;
  // Version 1 stores no width, so font.width keeps its default of 8.
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    if ((d[2] & 0x02) == 0) return std::nullopt;  // no Unicode table
    count = (d[2] & 0x01) ? 512 : 256;
    bytesPerGlyph = d[3];
    font.height = d[3];
    offset = 4;
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    if ((le32(d, 12) & 1) == 0) return std::nullopt;
    // The glyphs' start comes from the header itself, so a header longer than 32 bytes is stepped
    // over.
    offset = le32(d, 8);
    count = le32(d, 16);
    bytesPerGlyph = le32(d, 20);
    font.height = static_cast<int>(le32(d, 24));
    font.width = static_cast<int>(le32(d, 28));
  } else {
    return std::nullopt;
  }
  // Rows are padded to whole bytes: a width of 8 takes one byte, 12 takes two.
  const std::size_t rowBytes = (static_cast<std::size_t>(font.width) + 7) / 8;
  // The glyph loop reads without bounds checks of its own and relies on these. The limit of 16
  // columns is what a uint16_t row holds.
  if (font.width < 1 || font.width > 16 || font.height < 1 || bytesPerGlyph != rowBytes * font.height ||
      offset + count * bytesPerGlyph > d.size())
    return std::nullopt;
  for (std::size_t g = 0; g < count; ++g) {
    Bitmap glyph{font.width, font.height, std::vector<uint16_t>(static_cast<std::size_t>(font.height))};
    for (int y = 0; y < font.height; ++y) {
      const std::size_t at = offset + g * bytesPerGlyph + static_cast<std::size_t>(y) * rowBytes;
      // A single byte goes in the high half, so column 0 is bit 15 whether a row has one byte or
      // two.
      uint16_t row = static_cast<uint16_t>(d[at] << 8);
      if (rowBytes == 2) row = static_cast<uint16_t>(row | d[at + 1]);
      glyph.rows[static_cast<std::size_t>(y)] = row;
    }
    font.glyphs.push_back(std::move(glyph));
  }
  // Sized to the glyph count even if the table ends early, because find() indexes it by glyph
  // number; glyphs without an entry keep an empty set.
  font.unicode.resize(count);
  std::size_t at = offset + count * bytesPerGlyph;
  for (std::size_t glyph = 0; glyph < count && at < d.size(); ++glyph) {
    bool inSequence = false;  // combining sequences draw no single code point
    if (psf2) {
      // Version 2 entries are UTF-8, with FEh opening a sequence and FFh ending the glyph's entry.
      // Characters in a sequence are still decoded, to move `at` past them.
      while (at < d.size() && d[at] != 0xFF) {
        if (d[at] == 0xFE) {
          inSequence = true;
          ++at;
          continue;
        }
        const char32_t cp = decodeUtf8(d, at);
        if (!inSequence) font.unicode[glyph].insert(cp);
      }
      ++at;
    } else {
      // Version 1 entries are 16-bit little-endian words, with FFFEh opening a sequence and FFFFh
      // ending the entry.
      while (at + 1 < d.size()) {
        const uint32_t v = uint32_t{d[at]} | uint32_t{d[at + 1]} << 8;
        at += 2;
        if (v == 0xFFFF) break;
        if (v == 0xFFFE)
          inSequence = true;
        else if (!inSequence)
          font.unicode[glyph].insert(v);
      }
    }
  }
  return font;
}

// When several glyphs claim the character, the lowest-numbered wins. The pointer refers into
// `glyphs`, so it lasts only while that vector is unchanged.
const Bitmap* PsfFont::find(char32_t codePoint) const {
  for (std::size_t g = 0; g < glyphs.size(); ++g)
    if (unicode[g].count(codePoint) != 0) return &glyphs[g];
  return nullptr;
}

// Expects at least 16 rows in glyph16. `code` is the byte position in the code page, not a Unicode
// value.
Bitmap padTo19(const Bitmap& glyph16, int code) {
  Bitmap tall{glyph16.width, 19, std::vector<uint16_t>(19)};
  const bool joins = code >= 0xB0 && code <= 0xDF;
  for (int y = 0; y < 19; ++y) {
    const int from = y - 1;
    if (from >= 0 && from < 16)
      tall.rows[static_cast<std::size_t>(y)] = glyph16.rows[static_cast<std::size_t>(from)];
    else if (joins)
      tall.rows[static_cast<std::size_t>(y)] = glyph16.rows[from < 0 ? 0 : 15];
  }
  return tall;
}

std::string picture(const Bitmap& glyph) {
  std::string text;
  for (int y = 0; y < glyph.height; ++y) {
    for (int x = 0; x < glyph.width; ++x) text += (glyph.rows[static_cast<std::size_t>(y)] & (0x8000u >> x)) ? '#' : '.';
    text += '\n';
  }
  return text;
}

}  // namespace tools
