// Fonts an art file brings, put on the adapter the way a DOS viewer puts
// them there: with the BIOS's AX=1110h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ansi/art_look.h"
#include "platform/pc.h"

namespace ansi {

// Loads `count` glyphs (256, or 512 for the two maps of a VGA's 512-glyph
// text) of `height` bytes each (1 to 32, one byte a row, the leftmost dot in
// bit 7) from `glyphs` with AX=1110h into map 0, so that the rows follow the
// height. The glyphs 256-511 go into map 1 with AX=1100h and the map select
// (AX=1103h BL=04h) makes attribute bit 3 choose map 1: the attribute's bit 3
// still picks the bright colours as well, so a file of 512 glyphs that wants
// 8 foreground colours sets its palette to match. Nothing for a height of 0
// or above 32, or fewer bytes than the glyphs need.
void loadArtFont(platform::Pc& pc, std::span<const uint8_t> glyphs, int height, int count);

// The glyphs of a font file in FONTS\\ beside the program (its name from
// DOS, INT 21h AH=62h's environment), as a DOS viewer keeps them: 256
// glyphs of `height` bytes, raw. Nothing when the file cannot be read whole.
std::optional<std::vector<uint8_t>> readFontFile(platform::Pc& pc, std::string_view file, int height);

// The one place a font that a decoded file brings goes to the VGA.
void showArtFont(platform::Pc& pc, const ArtFont& font);

}  // namespace ansi
