#include "ansi/font_names.h"

#include <vector>

namespace ansi {
namespace {

// The IBM screens a name's first word picks: the cell, the lines, the rows,
// the ROM font and the height of the code-page font file.
struct IbmScreen {
  std::string_view prefix;  // "IBM VGA50"
  FontGlyphs rom;           // FontFile: romFile, the ROM face in a file
  int cellHeight;
  int scanLines;
  int rows;
  std::string_view fileRows;  // "16" in CP850-16.FNT
  std::string_view romSource;
};

constexpr std::string_view kRom19File = "CP437-19.FNT";
constexpr IbmScreen kIbmScreens[] = {
    {"IBM VGA", FontGlyphs::Rom8x16, 16, 400, 25, "16", "ROM 8x16, fonts-pc Px_IBM_VGA8 (9-dot forms from Px_IBM_VGA9)"},
    {"IBM VGA50", FontGlyphs::Rom8x8, 8, 400, 50, "08", "ROM 8x8, fonts-pc Px_IBM_CGA"},
    {"IBM VGA25G", FontGlyphs::FontFile, 19, 480, 25, "19", "CP437-19.FNT, the ROM 8x16 padded to 8x19, fonts-pc Px_IBM_VGA8"},
    {"IBM EGA", FontGlyphs::Rom8x14, 14, 350, 25, "14", "ROM 8x14, fonts-pc Px_IBM_EGA8"},
    {"IBM EGA43", FontGlyphs::Rom8x8, 8, 350, 43, "08", "ROM 8x8, fonts-pc Px_IBM_CGA"},
};

// The code pages with a font file of their own, made at build time from
// fonts-pc (platform/emulated/fonts/CMakeLists.txt's TMA_CODE_PAGES).
constexpr std::string_view kCodePageFiles[] = {"737", "775", "819", "850", "851", "852", "855",  "856", "857", "858",
                                               "860", "861", "862", "863", "865", "866", "869", "1125", "MIK"};
// Code pages art may name that no source here draws: shown in the ROM font.
constexpr std::string_view kCodePagesMissing[] = {"720", "864", "872", "KAM", "MAZ"};

// The Amiga's fonts: all drawn with fonts-amiga's Topaz face, doubled to 16
// lines as a 640x200 screen looks on a 400-line monitor.
struct AmigaFont {
  std::string_view name;
  bool ownFace;  // the Topaz face is this font
};
constexpr AmigaFont kAmigaFonts[] = {
    {"Amiga Topaz 1", true},       {"Amiga Topaz 1+", false},    {"Amiga Topaz 2", true},
    {"Amiga Topaz 2+", false},     {"Amiga P0T-NOoDLE", false},  {"Amiga MicroKnight", false},
    {"Amiga MicroKnight+", false}, {"Amiga mOsOul", false},
};
constexpr std::string_view kAmigaFile = "TOPAZ-16.FNT";
constexpr std::string_view kAmigaFace = "Amiga Topaz";

std::vector<FontChoice> buildTable() {
  std::vector<FontChoice> table;
  // The 480-line screen has no ROM font of its own: the BIOS's 8x16 padded
  // to 19 lines comes as a font file, as the code pages' do.
  const auto rom = [](const IbmScreen& screen, std::string name, bool standIn) {
    const std::string file = screen.rom == FontGlyphs::FontFile ? std::string(kRom19File) : "";
    return FontChoice{std::move(name), screen.rom,      file, screen.cellHeight, screen.scanLines, screen.rows,
                      standIn,         standIn ? std::string(screen.prefix) : "", std::string(screen.romSource),
                      FontChoice::Characters::Cp437, ""};
  };
  for (const IbmScreen& screen : kIbmScreens) table.push_back(rom(screen, std::string(screen.prefix), false));
  for (const IbmScreen& screen : kIbmScreens) {
    table.push_back(rom(screen, std::string(screen.prefix) + " 437", false));
    for (std::string_view page : kCodePageFiles) {
      const std::string stem = (page[0] >= '0' && page[0] <= '9' ? "CP" : "") + std::string(page);
      const std::string file = stem + "-" + std::string(screen.fileRows) + ".FNT";
      table.push_back({std::string(screen.prefix) + " " + std::string(page), FontGlyphs::FontFile, file,
                       screen.cellHeight, screen.scanLines, screen.rows, false, "",
                       file + ", code page " + std::string(page) + " drawn from fonts-pc",
                       FontChoice::Characters::CodePage, std::string(page)});
    }
    for (std::string_view page : kCodePagesMissing)
      table.push_back(rom(screen, std::string(screen.prefix) + " " + std::string(page), true));
  }
  for (const AmigaFont& font : kAmigaFonts) {
    table.push_back({std::string(font.name), FontGlyphs::FontFile, std::string(kAmigaFile), 16, 400, 25,
                     !font.ownFace, font.ownFace ? "" : std::string(kAmigaFace),
                     std::string(kAmigaFile) + ", fonts-amiga's Topaz face, each line doubled",
                     FontChoice::Characters::Latin1, ""});
  }
  return table;
}

const std::vector<FontChoice>& table() {
  static const std::vector<FontChoice> fonts = buildTable();
  return fonts;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

const FontChoice* findFont(std::string_view sauceName) {
  while (!sauceName.empty() && (sauceName.back() == ' ' || sauceName.back() == '\0'))
    sauceName.remove_suffix(1);
  for (const FontChoice& font : table()) {
    if (font.name.size() != sauceName.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < sauceName.size(); ++i) same = lower(font.name[i]) == lower(sauceName[i]);
    if (same) return &font;
  }
  return nullptr;
}

std::span<const FontChoice> knownFonts() { return table(); }

}  // namespace ansi
