// Turns the TrueType renditions of the PC's ROM fonts (Debian's fonts-pc) and
// the Amiga's Topaz (fonts-amiga) into compiled-in font tables, checking on
// the way that every glyph comes out as a clean 1-bit glyph in its cell.
//
//   ttf_to_font rom VGA8.ttf VGA9.ttf EGA8.ttf CGA.ttf OUTPUT.cpp [FONTS-FOLDER]
//     The ROM's 8x16 (from the 8-dot VGA face), 8x14 (EGA) and 8x8 (CGA) in
//     code page 437 order, each code through its Unicode form
//     (platform/emulated/vga/cp437.h); the 9x16 alternates, the codes whose
//     left eight columns in the 9-dot VGA face differ from the 8-dot one (the
//     VGA BIOS keeps them as a code and 16 rows, loaded over the 8x16 font in
//     9-dot modes); and the 8x19 of 480-line text, padded from the 8x16
//     (tools::padTo19); with a folder, that 8x19 also as the DOS font file
//     CP437-19.FNT, which programs load for 480-line text (no BIOS has it).
//
//   ttf_to_font amiga Amiga.ttf OUTPUT.cpp [FONTS-FOLDER]
//     The Topaz face's 8x8 in the Amiga's Latin-1 layout, and its 8x16 with
//     each line doubled; with a folder, the same written as the DOS font
//     files TOPAZ-08.FNT and TOPAZ-16.FNT.
//
// The PC faces are rasterised at their own pixel size (the em in font units
// over the units a pixel). The Amiga face draws each pixel as a rounded dot
// that reaches a third of a pixel into its neighbours and two thirds of a
// pixel tall (its scan lines), so a straight rasterisation leaves partly
// covered pixels; its pixels' centres on the design grid are sampled instead.
// Any glyph that is not clean, or a code with no glyph, fails the build.
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/emulated/vga/cp437.h"
#include "tools/pixel_font.h"

namespace {

using tools::Bitmap;
using tools::Failure;
using tools::PixelFace;

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "ttf_to_font: " << message << "\n";
  std::exit(1);
}

std::unique_ptr<PixelFace> openFace(const std::string& path, int width, int height) {
  Failure failure;
  auto face = PixelFace::open(path, width, height, failure);
  if (!face) fail(failure.message);
  return face;
}

// The CP437 code's glyph from a PC face.
Bitmap romGlyph(const PixelFace& face, int code) {
  const char32_t cp = platform::emulated::kCp437Unicode[static_cast<std::size_t>(code)];
  Failure failure;
  auto glyph = face.rasterise(cp, failure);
  if (!glyph) {
    if (failure.message.empty()) {
      char text[96];
      std::snprintf(text, sizeof text, ": no glyph for CP437 code %02Xh (U+%04X)", code, static_cast<unsigned>(cp));
      fail(face.path() + text);
    }
    fail(failure.message);
  }
  return *glyph;
}

std::vector<Bitmap> romFont(const PixelFace& face) {
  std::vector<Bitmap> font;
  for (int code = 0; code < 256; ++code) font.push_back(romGlyph(face, code));
  return font;
}

std::string hexByte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// One glyph a line: its rows as bytes, then its code.
void writeTable(std::ostream& out, const std::string& name, const std::vector<Bitmap>& font, int rows) {
  out << "const std::array<uint8_t, 256 * " << rows << "> " << name << "{\n";
  for (std::size_t code = 0; code < font.size(); ++code) {
    out << "   ";
    for (int y = 0; y < rows; ++y) out << " " << hexByte(font[code].byte(y)) << ",";
    out << "  // " << hexByte(static_cast<unsigned>(code)) << "\n";
  }
  out << "};\n\n";
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) fail("cannot write " + path);
}

// A DOS font file: each glyph's rows, one byte a row, in code order.
std::string fontFileBytes(const std::vector<Bitmap>& font, int rows) {
  std::string bytes;
  for (const Bitmap& glyph : font)
    for (int y = 0; y < rows; ++y) bytes += static_cast<char>(glyph.byte(y));
  return bytes;
}

int rom(const std::vector<std::string>& args) {
  if (args.size() != 5 && args.size() != 6)
    fail("usage: ttf_to_font rom VGA8.ttf VGA9.ttf EGA8.ttf CGA.ttf OUTPUT.cpp [FONTS-FOLDER]");
  const auto vga8 = openFace(args[0], 8, 16);
  const auto vga9 = openFace(args[1], 9, 16);
  const auto ega = openFace(args[2], 8, 14);
  const auto cga = openFace(args[3], 8, 8);
  const auto font16 = romFont(*vga8);
  const auto font9 = romFont(*vga9);
  const auto font14 = romFont(*ega);
  const auto font8 = romFont(*cga);

  // The 9-dot face must be what the hardware makes of its left eight
  // columns: the ninth column repeats the eighth for C0h-DFh, blank
  // elsewhere. Otherwise the alternates below could not reproduce it.
  for (int code = 0; code < 256; ++code) {
    const Bitmap& glyph = font9[static_cast<std::size_t>(code)];
    for (int y = 0; y < 16; ++y) {
      const uint16_t row = glyph.rows[static_cast<std::size_t>(y)];
      const bool eighth = (row & 0x0100u) != 0;
      const bool ninth = (row & 0x0080u) != 0;
      const bool expected = code >= 0xC0 && code <= 0xDF && eighth;
      if (ninth != expected) {
        char text[160];
        std::snprintf(text, sizeof text,
                      ": CP437 code %02Xh's ninth column at row %d is not what the VGA draws there "
                      "(the eighth repeated for C0h-DFh, blank elsewhere)",
                      code, y);
        fail(args[1] + text + "\n" + tools::picture(glyph));
      }
    }
  }
  std::vector<int> alternates;
  for (int code = 0; code < 256; ++code) {
    for (int y = 0; y < 16; ++y) {
      if (font9[static_cast<std::size_t>(code)].byte(y) != font16[static_cast<std::size_t>(code)].byte(y)) {
        alternates.push_back(code);
        break;
      }
    }
  }
  std::vector<Bitmap> font19;
  for (int code = 0; code < 256; ++code) font19.push_back(tools::padTo19(font16[static_cast<std::size_t>(code)], code));

  std::ostringstream out;
  out << "// Generated at build time by tools/ttf_to_font from\n// " << args[0] << ", " << args[1] << ",\n// "
      << args[2] << " and " << args[3] << ".\n"
      << "#include \"platform/emulated/fonts/rom_fonts.h\"\n\n"
      << "namespace platform::emulated {\n\n";
  writeTable(out, "kRomFont8x16", font16, 16);
  writeTable(out, "kRomFont8x14", font14, 14);
  writeTable(out, "kRomFont8x8", font8, 8);
  writeTable(out, "kRomFont8x19", font19, 19);
  out << "namespace {\n\nconst std::array<NineDotAlternate, " << alternates.size() << "> kAlternates{{\n";
  for (int code : alternates) {
    out << "    {" << hexByte(static_cast<unsigned>(code)) << ", {";
    for (int y = 0; y < 16; ++y)
      out << (y ? ", " : "") << hexByte(font9[static_cast<std::size_t>(code)].byte(y));
    out << "}},\n";
  }
  out << "}};\n\n}  // namespace\n\n"
      << "std::span<const NineDotAlternate> romNineDotAlternates() { return kAlternates; }\n\n"
      << "}  // namespace platform::emulated\n";
  writeFile(args[4], out.str());
  if (args.size() == 6) writeFile(args[5] + "/CP437-19.FNT", fontFileBytes(font19, 19));
  return 0;
}

// The Amiga's character set: ASCII at 20h-7Eh and ISO 8859-1 at A0h-FFh,
// the Unicode code point of each byte; nothing for the blank 00h-1Fh and
// 7Fh-9Fh.
std::optional<char32_t> amigaCharacter(int code) {
  if ((code >= 0x20 && code <= 0x7E) || code >= 0xA0) return static_cast<char32_t>(code);
  return std::nullopt;
}

int amiga(const std::vector<std::string>& args) {
  if (args.size() != 2 && args.size() != 3) fail("usage: ttf_to_font amiga Amiga.ttf OUTPUT.cpp [FONTS-FOLDER]");
  const auto face = openFace(args[0], 8, 8);
  std::vector<Bitmap> font8;
  for (int code = 0; code < 256; ++code) {
    Bitmap glyph{8, 8, std::vector<uint16_t>(8)};
    if (const auto cp = amigaCharacter(code)) {
      Failure failure;
      auto sampled = face->sampleCentres(*cp, failure);
      if (!failure.message.empty()) fail(failure.message);
      if (sampled)
        glyph = *sampled;
      else if (*cp != 0x20 && *cp != 0xA0)  // the spaces may be left out of a face
        fail(args[0] + ": no glyph for Latin-1 " + hexByte(static_cast<unsigned>(code)));
    }
    font8.push_back(glyph);
  }
  std::vector<Bitmap> font16;
  for (const Bitmap& glyph : font8) {
    Bitmap tall{8, 16, std::vector<uint16_t>(16)};
    for (int y = 0; y < 16; ++y) tall.rows[static_cast<std::size_t>(y)] = glyph.rows[static_cast<std::size_t>(y / 2)];
    font16.push_back(tall);
  }
  std::ostringstream out;
  out << "// Generated at build time by tools/ttf_to_font from " << args[0] << ".\n"
      << "#include \"platform/emulated/fonts/amiga_font.h\"\n\n"
      << "namespace platform::emulated {\n\n";
  writeTable(out, "kAmigaTopaz8x8", font8, 8);
  writeTable(out, "kAmigaTopaz8x16", font16, 16);
  out << "}  // namespace platform::emulated\n";
  writeFile(args[1], out.str());
  if (args.size() == 3) {
    for (const auto& [font, rows, name] :
         {std::tuple{&font8, 8, "TOPAZ-08.FNT"}, std::tuple{&font16, 16, "TOPAZ-16.FNT"}}) {
      writeFile(args[2] + "/" + name, fontFileBytes(*font, rows));
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "rom") return rom(args);
  if (mode == "amiga") return amiga(args);
  std::cerr << "usage: ttf_to_font rom VGA8.ttf VGA9.ttf EGA8.ttf CGA.ttf OUTPUT.cpp [FONTS-FOLDER]\n"
               "       ttf_to_font amiga Amiga.ttf OUTPUT.cpp [FONTS-FOLDER]\n";
  return 2;
}
