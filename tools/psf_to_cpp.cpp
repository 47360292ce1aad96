// Turns a PSF console font (version 1 or 2, gzip-compressed or not) with a
// Unicode table into the 256 glyphs of code page 437, 16 rows each, as a C++
// source file.
//
// Each printable CP437 code (20h-7Eh and 80h-FFh) takes the glyph whose
// Unicode table entry holds its Unicode form (platform/emulated/vga/cp437.h), so
// a font in another order still comes out in CP437 order; the control codes
// 00h-1Fh and 7Fh, whose pictures fonts do not always list, take the glyph at
// their own position. Any printable code without a glyph fails the build.
//
// Usage: psf_to_cpp FONT.psf[.gz] OUTPUT.cpp
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/emulated/vga/cp437.h"

namespace {

constexpr std::size_t kRows = 16;

std::optional<std::vector<uint8_t>> readGzip(const char* path) {
  gzFile file = gzopen(path, "rb");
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

uint32_t le32(const std::vector<uint8_t>& d, std::size_t at) {
  return uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 | uint32_t{d[at + 2]} << 16 | uint32_t{d[at + 3]} << 24;
}

struct Font {
  std::size_t glyphCount = 0;
  std::size_t glyphBytes = 0;
  std::size_t glyphOffset = 0;
  std::vector<std::set<uint32_t>> unicode;  // code points per glyph
};

// Decodes one UTF-8 code point from a PSF2 table entry.
uint32_t decodeUtf8(const std::vector<uint8_t>& d, std::size_t& at, std::size_t end) {
  const uint8_t first = d[at++];
  int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
  uint32_t cp = more == 3 ? first & 0x07u : more == 2 ? first & 0x0Fu : more == 1 ? first & 0x1Fu : first;
  while (more-- > 0 && at < end) cp = cp << 6 | (d[at++] & 0x3Fu);
  return cp;
}

std::optional<Font> parse(const std::vector<uint8_t>& d) {
  Font font;
  std::size_t table = 0;
  bool psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const uint8_t mode = d[2];
    font.glyphCount = (mode & 0x01) ? 512 : 256;
    font.glyphBytes = d[3];
    font.glyphOffset = 4;
    if ((mode & 0x02) == 0) return std::nullopt;
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    font.glyphOffset = le32(d, 8);
    if ((le32(d, 12) & 1) == 0) return std::nullopt;  // no Unicode table
    font.glyphCount = le32(d, 16);
    font.glyphBytes = le32(d, 20);
    if (le32(d, 24) != kRows || le32(d, 28) != 8) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (font.glyphBytes != kRows || font.glyphCount < 256) return std::nullopt;
  table = font.glyphOffset + font.glyphCount * font.glyphBytes;
  if (table > d.size()) return std::nullopt;
  font.unicode.resize(font.glyphCount);
  std::size_t at = table;
  for (std::size_t glyph = 0; glyph < font.glyphCount && at < d.size(); ++glyph) {
    bool inSequence = false;
    if (psf2) {
      while (at < d.size() && d[at] != 0xFF) {
        if (d[at] == 0xFE) {
          inSequence = true;
          ++at;
          continue;
        }
        const uint32_t cp = decodeUtf8(d, at, d.size());
        if (!inSequence) font.unicode[glyph].insert(cp);
      }
      ++at;
    } else {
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

// The Unicode form of a printable CP437 code, or nothing for the control
// codes.
std::optional<uint32_t> printableUnicode(uint8_t code) {
  if (code < 0x20 || code == 0x7F) return std::nullopt;
  return static_cast<uint32_t>(platform::emulated::kCp437Unicode[code]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: psf_to_cpp FONT.psf[.gz] OUTPUT.cpp\n";
    return 2;
  }
  const auto data = readGzip(argv[1]);  // gzread reads plain files as they are
  if (!data) {
    std::cerr << "psf_to_cpp: cannot read " << argv[1] << "\n";
    return 1;
  }
  const auto font = parse(*data);
  if (!font) {
    std::cerr << "psf_to_cpp: " << argv[1] << " is not an 8x16 PSF font of at least 256 glyphs with a Unicode table\n";
    return 1;
  }
  std::vector<std::size_t> glyphFor(256);
  int moved = 0;
  for (int code = 0; code < 256; ++code) {
    const auto cp = printableUnicode(static_cast<uint8_t>(code));
    std::size_t chosen = static_cast<std::size_t>(code);
    if (cp) {
      bool found = font->unicode[chosen].count(*cp) != 0;
      for (std::size_t g = 0; !found && g < font->glyphCount; ++g) {
        if (font->unicode[g].count(*cp) != 0) {
          chosen = g;
          found = true;
        }
      }
      if (!found) {
        std::cerr << "psf_to_cpp: no glyph for CP437 code " << code << " (U+" << std::hex << *cp << ")\n";
        return 1;
      }
    }
    if (chosen != static_cast<std::size_t>(code)) ++moved;
    glyphFor[static_cast<std::size_t>(code)] = chosen;
  }

  std::ofstream out(argv[2]);
  out << "// Generated at build time by tools/psf_to_cpp from " << argv[1] << ".\n"
      << "// " << moved << " glyphs taken from positions other than their CP437 code.\n"
      << "#include \"platform/emulated/vga/vga_font.h\"\n\n"
      << "namespace platform::emulated {\n\n"
      << "const std::array<uint8_t, kFontGlyphs * kFontRows> kVgaFont8x16{\n";
  char hex[8];
  for (int code = 0; code < 256; ++code) {
    const std::size_t base = font->glyphOffset + glyphFor[static_cast<std::size_t>(code)] * kRows;
    out << "   ";
    for (std::size_t row = 0; row < kRows; ++row) {
      std::snprintf(hex, sizeof hex, " 0x%02X,", (*data)[base + row]);
      out << hex;
    }
    out << "  // " << code << "\n";
  }
  out << "};\n\n}  // namespace platform::emulated\n";
  out.close();
  if (!out) {
    std::cerr << "psf_to_cpp: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
