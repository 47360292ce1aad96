// A look at the browser without a front end: lists a folder over the
// backdrop on the emulated PC and writes the screen as a PNG.
//
//   browser_screenshot <folder> <out.png> [Down count]
#include <cstdlib>
#include <iostream>

#include "browser/browser.h"
#include "browser/catalogue.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "frontend/picture/composer.h"
#include "platform/emulated/emulated_pc.h"
#include "frontend/picture/png.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: browser_screenshot <folder> <out.png> [downs]\n";
    return 2;
  }
  namespace emu = platform::emulated;
  emu::EmulatedPcConfig config;
  config.dos.drives = {{'C', argv[1]}};
  config.dos.startDirectory = argv[1];
  emu::EmulatedPc pc(config);
  platform::Console console(pc);
  console.initialise();
  platform::DosServices dos(pc);
  browser::StartValues start{dos.currentDirectory(), "*.*", 'D'};
  browser::Catalogue catalogue(dos, start);
  platform::QuietHost host;
  browser::Browser screen(pc, host, console, dos, catalogue, start);
  catalogue.scanCatalogue();
  const int downs = argc > 3 ? std::atoi(argv[3]) : 0;
  for (int i = 0; i < downs && i < 14; ++i) pc.typeKey(emu::keyFromName("Down").value());
  pc.typeKey(emu::keyFromName("Esc").value());
  screen.runBrowser();

  emu::ScannedFrame frame;
  frame.palette = pc.dac();
  for (auto& line : frame.dac0) line = pc.dac()[0];
  emu::FrameImage image;
  emu::composeFrame(frame, pc.textMemory(), image);
  return emu::writePng(argv[2], image) ? 0 : 1;
}
