#include "viewer/program.h"

#include "ansi/art_file.h"
#include "ansi/canvas.h"
#include "ansi/interpreter.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "viewer/scroller.h"
#include "viewer/start_values.h"
#include "viewer/startup.h"

namespace viewer {

namespace {

constexpr uint8_t kBannerColour = 4;  // red

}  // namespace

void runViewer(platform::Pc& pc) {
  platform::Console console(pc);
  console.initialise();
  platform::DosServices dos(pc);
  ansi::TextCanvas canvas(pc, console);
  ansi::AnsiInterpreter interpreter(canvas);
  ansi::ArtFileReader reader(dos, canvas, interpreter);
  SmoothScroller scroller(pc, console, canvas);
  StartValues start;
  ViewerStartUp control(pc, dos, reader, scroller, start);

  platform::MusicKit& music = pc.music();
  // A Ctrl-Break ends the program from inside a key read or a console write;
  // the music's timer hook must not outlive it.
  console.setBreakProcedure([&music] { music.stop(); });

  music.load(kMusicFile);  // without the module the program runs silent
  music.start();
  control.startUp();  // the single-file path ends the program in here

  // The browser is not part of this build yet: say so and leave the way the
  // browser's Esc would.
  control.restoreAtExit();
  music.stop();
  music.free();
  const char* notice = "viewer: give the name of one art file to show";
  console.moveCursor(1, 1);
  console.write(notice);
  pc.hostNotice(notice);
  pc.exitProgram(0);
}

}  // namespace viewer
