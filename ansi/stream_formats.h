// The stream formats beside ANSI: PCBoard, Wildcat! and Avatar, each a
// decoder over the canvas operations. ANSI escape sequences and tabs mixed
// into them go to the ANSI interpreter over the same canvas and draw by the
// ANSI rules; CR puts the cursor in column 1 and LF one row down, keeping
// the attribute (a BBS terminal's line end); a 1Ah standing on its own ends
// the art, one inside a command is its data.
//
// Format facts, from the formats' descriptions:
//   PCBoard (the PCBoard @-code documentation): "@X" and two hex digits set
//     the attribute, the first digit the background (its high bit blink or
//     a bright background), the second the foreground; @X00 keeps the
//     attribute and @XFF brings it back (neither sets a colour). @CLS@
//     clears the screen, @POS:nn@ moves to column nn, @PAUSE@ and @MORE@
//     wait for a key (here: nothing), @BEEP@ rings the bell; any other
//     @...@ macro is drawn as text.
//   Wildcat! (its @-code colour documentation): "@" two hex digits "@" sets
//     the attribute, background digit first; @CLS@ clears the screen.
//   Avatar, AVT/0 (FidoNet FSC-0025) and AVT/0+ (FSC-0037):
//     ^L clears the screen, attribute 03h, home; ^Y c n repeats c n times;
//     ^V^A a sets the attribute; ^V^B blink (bit 7) on; ^V^C ^V^D ^V^E ^V^F
//     move up, down, left, right one cell; ^V^G clears to the end of the
//     line; ^V^H row column goes there (from 1). AVT/0+: ^V^I insert mode
//     on, until any other Avatar command but ^Y and ^V^Y; ^V^J n r0 c0 r1
//     c1 scrolls the area up n lines, ^V^K down (n 0 blanks it); ^V^L a h w
//     sets the attribute and blanks an area h+1 rows by w+1 columns from
//     the cursor; ^V^M a c h w fills it with c; ^V^N deletes the character
//     under the cursor, the rest of the line moving left; ^V^Y n s... k
//     repeats the n characters s k times.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ansi/art_format.h"
#include "ansi/art_look.h"
#include "ansi/canvas_operations.h"
#include "ansi/interpreter.h"

namespace ansi {

// Decodes the art of a PCBoard, Wildcat or Avatar file (`format`) into
// `canvas`, with `interpreter` (over the same canvas) for the ANSI in it.
// Returns what the file got wrong.
std::vector<ArtProblem> decodeStreamArt(ArtFormat format, std::span<const uint8_t> art, CanvasOperations& canvas,
                                        AnsiInterpreter& interpreter, bool lineFeedEndsLine = false);

}  // namespace ansi
