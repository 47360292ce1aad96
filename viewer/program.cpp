#include "viewer/program.h"
#include "ansi/renderer.h"

#include "ansi/art_file.h"
#include "ansi/canvas.h"
#include "ansi/interpreter.h"
#include "browser/browser.h"
#include "browser/catalogue.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "viewer/drawing_watch.h"
#include "viewer/playback.h"
#include "viewer/scroller.h"
#include "viewer/startup.h"
#include "viewer/tune_player.h"

namespace viewer {

namespace {

constexpr uint8_t kBannerColour = 4;  // red
constexpr uint16_t kFadeMs = 2000;    // the music fades out meanwhile

}  // namespace

void runViewer(platform::Pc& pc, platform::Host& host, const ansi::Settings& settings) {
  ansi::ArtRenderer renderer(pc);
  auto& [console, dos, canvas, interpreter, reader] = renderer;
  SmoothScroller scroller(pc, console, canvas);
  StartValues start;
  ViewerStartUp control(pc, host, dos, reader, scroller, start, settings);
  ArtPlayback playback(pc, host, console, canvas, scroller, reader, settings);
  control.setPlayback(&playback);
  DrawingWatch watch(pc, console);
  control.setDrawingWatch(&watch);
  TunePlayer tune(pc);
  if (settings.ansiMusic) {
    interpreter.setMusicPlayer(&tune);
    scroller.setTunePlayer(&tune);
    control.setTunePlayer(&tune);
  }

  platform::MusicKit& music = pc.music();
  // A Ctrl-Break ends the program from inside a key read or a console write;
  // the music's timer hook must not outlive it, nor a tune the speaker.
  console.setBreakProcedure([&music, &tune] {
    tune.stop();
    music.stop();
  });

  music.load(kMusicFile);  // without the module the program runs silent
  music.start();
  control.startUp();  // the single-file path ends the program in here

  browser::Catalogue catalogue(dos, start, settings.entryLimit);
  catalogue.scanCatalogue();
  browser::Browser browser(pc, host, console, dos, catalogue, start);
  for (;;) {
    browser.runBrowser();
    if (browser.selectedName == "*") break;
    control.selectedName = browser.selectedName;
    control.clearVideoMemory();
    control.viewSelectedFile(true);
  }

  // The screen is restored before the music fades, the timer hook goes
  // before the module's memory, and the banner comes last on the cleared
  // screen, red on whatever background the browser left.
  control.restoreAtExit();
  music.fade();
  console.waitMilliseconds(kFadeMs);
  music.stop();
  music.free();
  console.moveCursor(1, 1);
  console.attribute.setForeground(kBannerColour);
  console.write(kClosingBanner);
  host.notice(kClosingBanner);
  pc.exitProgram(0);
}

}  // namespace viewer
