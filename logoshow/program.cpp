#include "logoshow/program.h"

#include <algorithm>

#include "logoshow/logo_screen.h"

namespace logoshow {

void LogoShow::run() {
  // The ramp table and the show state start zeroed (their initialisers).
  console.initialise();

  // The screen is cleared with black on the background under the cursor; the
  // cursor goes to the top-left cell and stays there, visible.
  console.attribute.setForeground(0);
  console.clearWindow();

  // Rows below 25 on a taller text screen keep the cleared look.
  std::copy(logoScreen.begin(), logoScreen.end(), pc_.textMemory().begin());

  bars.barFrameCount = 0;
  bars.barPhase = 0;
  table.buildRampTable();

  // No timer tick during the show: it would stretch scan lines at random.
  // The old mask is not kept; all lines are enabled again at the end.
  pc_.outb(platform::kPicMaskPort, kTimerMasked);

  bars.runRasterBars();
  pc_.exitProgram(0);
}

void runLogoshow(platform::Pc& pc) {
  LogoShow show(pc);
  show.run();
}

}  // namespace logoshow
