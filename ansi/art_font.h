// The one place a font that an art file brings goes to the VGA.
//
// NOT CONNECTED YET: the character generator's font loading (plane 2,
// INT 10h AH=11h, cell heights 1-32, map select for 512 characters) is
// being written beside this work; until it lands, showArtFont does
// nothing and the file draws with the adapter's own glyphs. Connecting it
// is the one line in art_font.cpp:
//   loadArtFont(pc, font.glyphs, font.height, font.count);
#pragma once

#include "ansi/art_look.h"
#include "platform/pc.h"

namespace ansi {

// Loads the file's font (and, for 512 glyphs, the map select that shows
// attribute bit 3 as the second half). Does nothing yet.
void showArtFont(platform::Pc& pc, const ArtFont& font);

}  // namespace ansi
