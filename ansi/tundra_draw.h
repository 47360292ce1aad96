// TundraDraw (TND): cells with 24-bit colours.
//
// Format facts (the TundraDraw file description): 18h "TUNDRA24", then
// commands: 01h a position, 32-bit big-endian row then column, both from 0;
// 02h a glyph with a new foreground (the character, then the colour as a
// 32-bit big-endian word whose low 24 bits are RGB), 04h the same with a
// new background, 06h with both (foreground first); any other byte is a
// glyph in the current colours. Each glyph moves one column on, wrapping
// after the 80th. 1Ah is data like any other byte. The height is the
// highest row written plus one; cells drawn before any colour command take
// light grey on black; cells never drawn stay zero cells.
//
// The colours go through the DAC (colour_fit.h): a first pass counts the
// colours of every cell, the palette is chosen, and a second pass puts each
// cell with its colours' entries into the cell sink (block_formats.h);
// attribute bit 7 is a bright background.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ansi/art_look.h"
#include "ansi/block_formats.h"
#include "ansi/colour_fit.h"

namespace ansi {

inline constexpr uint16_t kTundraColumns = 80;
inline constexpr std::size_t kTundraHeaderBytes = 9;

struct TundraArt {
  uint32_t rows = 0;          // the highest row written, plus one
  std::size_t colours = 0;    // distinct colours (6 bits a component)
  TextPalette palette{};
  std::vector<ArtProblem> problems;
};

// Decodes `art` (the bytes before any SAUCE record) into `sink`, holding
// `rowsHeld` rows (positions past them are counted, not stored).
TundraArt decodeTundraDraw(std::span<const uint8_t> art, CellSink& sink, uint32_t rowsHeld);

}  // namespace ansi
