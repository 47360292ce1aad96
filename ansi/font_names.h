// The fonts art names in its SAUCE record (TInfoS: "IBM VGA", "IBM EGA43 866",
// "Amiga Topaz 1"), each with the glyphs that draw it and the screen it
// implies: the cell height, the scan lines and the rows. Pure data: where the
// glyphs live (the ROM tables of platform/emulated/fonts, the DOS font files
// beside the programs) is the caller's to reach.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ansi {

// The glyphs a font is drawn with.
enum class FontGlyphs : uint8_t {
  Rom8x16,   // the VGA BIOS's 8x16 (and its 9-dot alternates)
  Rom8x14,   // the EGA's 8x14
  Rom8x8,    // the 8x8 of 43 and 50 rows
  FontFile,  // a DOS font file: a code page's (CP437-19.FNT the ROM's 8x16
             // padded to 19 lines, for 480-line text), or the Amiga's Topaz
};

struct FontChoice {
  std::string name;        // as the table spells it
  FontGlyphs glyphs;
  std::string file;        // the DOS font file, for FontFile: "CP850-16.FNT"
  int cellHeight;          // scan lines a character row
  int scanLines;           // 350, 400 or 480
  int rows;                // text rows on the screen
  // Drawn in another face because the font itself is not installed; then
  // `drawnIn` names the face ("font Amiga P0T-NOoDLE is not installed; drawn
  // in Amiga Topaz").
  bool standIn;
  std::string drawnIn;
  std::string source;      // where the glyphs come from, for a listing
  // The characters the glyphs stand for: code page 437, another code page
  // (`codePage`: "850", "MIK"), or the Amiga's ISO 8859-1.
  enum class Characters : uint8_t { Cp437, CodePage, Latin1 };
  Characters characters = Characters::Cp437;
  std::string codePage;
};

// The font a SAUCE font name names: matched without regard to case, with
// trailing blanks and NULs ignored. Nothing for a name not in the table.
const FontChoice* findFont(std::string_view sauceName);

// Every name in the table, in a fixed order (the IBM fonts, by code page,
// then the Amiga's).
std::span<const FontChoice> knownFonts();

}  // namespace ansi
