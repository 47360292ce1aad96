// Writes the code-page fonts as DOS font files: for each code page, its 256
// glyphs at 16, 14 and 8 rows, one byte a row with the leftmost pixel in bit
// 7, raw, as DOS font loaders read them (CP850-16.FNT, CP850-14.FNT,
// CP850-08.FNT), and the 16-row font padded to 19 rows for 480-line text
// (CP850-19.FNT, tools::padTo19).
//
// Each byte of the code page goes to Unicode through the C library's
// converter (iconv), and its glyph comes from the PC ROM face of that height
// (fonts-pc's VGA, EGA and CGA faces) or, when the face lacks it, from the
// first console-data font of that height whose Unicode table has it. The
// control-code positions 00h-1Fh and 7Fh keep code page 437's pictures, as
// DOS code-page fonts do; bytes the code page leaves undefined, and the C1
// control codes, are blank.
// A character no source draws fails the build.
//
//   make_dos_fonts FOLDER VGA8.ttf EGA8.ttf CGA.ttf PAGES FALLBACK16 FALLBACK14 FALLBACK8
//     PAGES is a comma-separated list of code pages (850, MIK); each
//     FALLBACK a comma-separated list of PSF fonts, tried in order.
//   make_dos_fonts --survey VGA8.ttf EGA8.ttf CGA.ttf PAGES FALLBACK16 FALLBACK14 FALLBACK8
//     Writes nothing: says for each code page what its sources miss.
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/emulated/vga/code_pages.h"
#include "platform/emulated/vga/cp437.h"
#include "tools/pixel_font.h"

namespace {

using tools::Bitmap;
using tools::Failure;
using tools::PixelFace;
using tools::PsfFont;

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "make_dos_fonts: " << message << "\n";
  std::exit(1);
}

std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> items;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) items.push_back(item);
  return items;
}

// The sources of one height: the ROM face, then the console fonts.
struct Sources {
  int rows = 0;
  std::unique_ptr<PixelFace> face;
  std::vector<PsfFont> fallbacks;
};

Sources openSources(const std::string& ttf, int rows, const std::string& fallbackList) {
  Sources sources;
  sources.rows = rows;
  Failure failure;
  sources.face = PixelFace::open(ttf, 8, rows, failure);
  if (!sources.face) fail(failure.message);
  for (const std::string& path : split(fallbackList)) {
    auto font = tools::readPsf(path);
    if (!font) fail(path + ": not a PSF font with a Unicode table");
    if (font->width != 8 || font->height != rows)
      fail(path + ": " + std::to_string(font->width) + "x" + std::to_string(font->height) + ", not 8x" +
           std::to_string(rows));
    sources.fallbacks.push_back(std::move(*font));
  }
  return sources;
}

std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string baseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct PageFont {
  std::vector<Bitmap> glyphs;
  std::vector<std::string> missing;             // "9Bh U+00F8", no source draws it
  std::map<std::string, int> fromFallbacks;     // console font -> glyphs taken
  int undefined = 0;
};

PageFont buildPage(const std::array<std::optional<char32_t>, 256>& table, const Sources& sources) {
  PageFont font;
  for (int byte = 0; byte < 256; ++byte) {
    Bitmap glyph{8, sources.rows, std::vector<uint16_t>(static_cast<std::size_t>(sources.rows))};
    const auto cp = table[static_cast<std::size_t>(byte)];
    if (!cp) ++font.undefined;
    if (cp && *cp != 0x20 && *cp != 0xA0) {
      Failure failure;
      auto drawn = sources.face->rasterise(*cp, failure);
      if (!failure.message.empty()) fail(failure.message);
      if (drawn) {
        glyph = *drawn;
      } else {
        const Bitmap* found = nullptr;
        for (const PsfFont& fallback : sources.fallbacks) {
          if ((found = fallback.find(*cp)) != nullptr) {
            ++font.fromFallbacks[baseName(fallback.path)];
            break;
          }
        }
        if (found != nullptr)
          glyph = *found;
        else
          font.missing.push_back(hex(static_cast<unsigned>(byte), 2) + "h U+" + hex(static_cast<unsigned>(*cp), 4));
      }
    }
    font.glyphs.push_back(std::move(glyph));
  }
  return font;
}

std::string fileName(const std::string& page, int rows) {
  const std::string stem = page.find_first_not_of("0123456789") == std::string::npos ? "CP" + page : page;
  return stem + "-" + (rows < 10 ? "0" : "") + std::to_string(rows) + ".FNT";
}

void writeFont(const std::string& path, const std::vector<Bitmap>& glyphs, int rows) {
  std::string bytes;
  for (const Bitmap& glyph : glyphs)
    for (int y = 0; y < rows; ++y) bytes += static_cast<char>(glyph.byte(y));
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  if (!out) fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 9) {
    std::cerr << "usage: make_dos_fonts FOLDER|--survey VGA8.ttf EGA8.ttf CGA.ttf PAGES FALLBACK16 FALLBACK14 "
                 "FALLBACK8\n";
    return 2;
  }
  const std::string folder = argv[1];
  const bool survey = folder == "--survey";
  std::vector<Sources> heights;
  heights.push_back(openSources(argv[2], 16, argv[6]));
  heights.push_back(openSources(argv[3], 14, argv[7]));
  heights.push_back(openSources(argv[4], 8, argv[8]));
  bool failed = false;
  for (const std::string& page : split(argv[5])) {
    const auto table = platform::emulated::codePageUnicode(page);
    if (!table) {
      std::cout << page << ": the C library has no table for it\n";
      failed = true;
      continue;
    }
    for (const Sources& sources : heights) {
      const PageFont font = buildPage(*table, sources);
      std::cout << fileName(page, sources.rows) << ":";
      if (font.undefined) std::cout << " " << font.undefined << " undefined bytes left blank;";
      for (const auto& [name, count] : font.fromFallbacks) std::cout << " " << count << " glyphs from " << name << ";";
      if (!font.missing.empty()) {
        std::cout << " " << font.missing.size() << " characters no source draws:";
        for (const auto& what : font.missing) std::cout << " " << what;
        failed = true;
      }
      std::cout << "\n";
      if (survey || !font.missing.empty()) continue;
      writeFont(folder + "/" + fileName(page, sources.rows), font.glyphs, sources.rows);
      if (sources.rows == 16) {
        std::vector<Bitmap> tall;
        for (int code = 0; code < 256; ++code)
          tall.push_back(tools::padTo19(font.glyphs[static_cast<std::size_t>(code)], code));
        writeFont(folder + "/" + fileName(page, 19), tall, 19);
      }
    }
  }
  if (failed && !survey) {
    std::cerr << "make_dos_fonts: some code pages cannot be covered (above); leave them out of the list\n";
    return 1;
  }
  return 0;
}
