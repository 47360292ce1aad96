// The vertical timings of VGA text that no BIOS mode set gives: 480 lines,
// as programs that drew 25 rows of 8x19 (IBM's VGA25G look) set it up
// themselves after a mode 3 set.
#pragma once

#include "platform/pc.h"

namespace platform {

// The CRT controller's vertical registers and the miscellaneous output
// register's sync polarities for 525 lines a frame with 480 shown (59.94
// frames a second), the registers' write protect lifted and put back. The
// character cell is left as it is: a 1110h font load after it makes the rows.
void setFourHundredEightyLines(Pc& pc);

}  // namespace platform
