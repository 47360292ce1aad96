// The viewer's start-up and the operations its ways out share: recording
// where the user started, clearing the video memory, finding the drives,
// reading the command line (one file is shown at once, anything else chooses
// the directory and mask to browse), viewing a file, and restoring the
// screen, directory and cursor at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ansi/art_file.h"
#include "ansi/settings.h"
#include "browser/catalogue.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "viewer/drawing_watch.h"
#include "viewer/playback.h"
#include "viewer/scroller.h"
#include "viewer/tune_player.h"

namespace viewer {

// Where the user started and what the browser lists; shared with the
// catalogue and the browser, which read it.
using StartValues = browser::StartValues;

class ViewerStartUp {
 public:
  ViewerStartUp(platform::Pc& pc, platform::Host& host, platform::DosServices& dos, ansi::ArtFileReader& reader,
                SmoothScroller& scroller, StartValues& start, ansi::Settings settings = {});

  // Once per run, after the music has started. When the command line names
  // exactly one file, shows it and ends the program (exit code 0) without
  // returning.
  void startUp();

  // Every cell of the text memory to character 0, attribute 0, the canvas
  // rows beyond the processor's window included.
  void clearVideoMemory();
  // Video mode, start directory, normal cursor shape.
  void restoreAtExit();
  // True when DOS gives the drive a size above 0; 'a'-'z' count as 'A'-'Z'.
  bool driveValid(char letter);
  // Draws the file named by `selectedName` with the display it declares,
  // then scrolls it until Esc and puts the plain display back. Tells the
  // host what it shows and, once a file, why it shows cut or askew. With a
  // playback set, a file that the settings say arrives at a modem's speed is
  // drawn through it; Esc during the playback of a file chosen in the
  // browser goes straight back to it. With a watch set, a file drawn at
  // once is drawn through it, and Esc during that drawing leaves the file as
  // Esc in the view does.
  void viewSelectedFile(bool chosenInBrowser = false);
  void setPlayback(ArtPlayback* playback) { playback_ = playback; }
  void setDrawingWatch(DrawingWatch* watch) { watch_ = watch; }
  // The player of the file's tunes, stopped as each view ends; none: no tunes.
  void setTunePlayer(TunePlayer* tune) { tune_ = tune; }

  // The file to show. A command-line argument without wildcards is kept
  // whole, so a path longer than a DOS name still opens the file it names; a
  // mask with one match gives the mask's directory and the matched name.
  std::string selectedName;
  uint8_t savedVideoMode = 0;

 private:
  void chooseDirectoryAndMask(const std::string& argument);
  // A hint for the host when an argument that chose the
  // directory and mask names nothing, or its directory cannot be entered.
  void hintUnmatchedArgument(const std::string& argument, uint16_t errorBefore);
  // A hint for the host when the file cannot be opened. Leaves
  // `pendingIoError` as it found it.
  void hintIfUnopenable();

  platform::Pc& pc_;
  platform::Host& host_;
  platform::DosServices& dos_;
  ansi::ArtFileReader& reader_;
  SmoothScroller& scroller_;
  StartValues& start_;
  ArtPlayback* playback_ = nullptr;
  DrawingWatch* watch_ = nullptr;
  TunePlayer* tune_ = nullptr;
  const ansi::Settings settings_;
  std::vector<platform::HostHint> hinted_;  // the hints already given, each once a run
};

}  // namespace viewer
