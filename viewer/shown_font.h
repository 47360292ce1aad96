// Which characters the screen's font draws, for the host (platform/host.h's
// HostShowing::Glyphs): a host that shows the screen as characters of its
// own, as a terminal does, reads the codes through them.
#pragma once

#include "ansi/art_facts.h"
#include "platform/host.h"

namespace viewer {

// The font `drawn` set up, into `showing`: a font the file brings itself
// (XBin and the like) is its own; a code page's font file names its code
// page; the Amiga fonts are Latin-1; the ROM fonts (and the stand-ins for
// code pages no file draws) are code page 437.
void describeShownFont(const ansi::DrawnArt& drawn, platform::HostShowing& showing);

}  // namespace viewer
