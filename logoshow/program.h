// logoshow: the logo screen with moving raster bars behind it.
//
// The program clears the screen to the background under the cursor, copies
// its logo into text memory, builds the ramp table, masks the timer interrupt
// and runs the raster bars until a key is pressed; then colour 0 goes back to
// black, the interrupts are unmasked and the program ends with exit code 0,
// leaving the logo on screen.
#pragma once

#include "logoshow/ramp_table.h"
#include "logoshow/raster_bars.h"
#include "platform/console.h"
#include "platform/pc.h"

namespace logoshow {

// IRQ 0 (the timer) masked, IRQs 1-7 enabled.
inline constexpr uint8_t kTimerMasked = 0x01;

// Everything the program keeps for its run, created on a fresh machine.
class LogoShow {
  platform::Pc& pc_;

 public:
  explicit LogoShow(platform::Pc& pc) : pc_(pc), console(pc), bars(pc, table) {}

  // The whole program; ends through Pc::exitProgram.
  void run();

  platform::Console console;
  RampTable table;
  RasterBars bars;
};

void runLogoshow(platform::Pc& pc);

}  // namespace logoshow
