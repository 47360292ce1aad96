// The viewer program: its logic on the emulated PC.
#include "frontend/runner.h"
#include "frontend/standard_streams.h"
#include "viewer/playback.h"
#include "viewer/program.h"

// Describes the viewer in a ProgramInfo and hands it to the shared runner, whose result becomes
// the exit status.
int main(int argc, char** argv) {
  // Comes before all else: a file opened while a standard descriptor is closed could take its
  // number and receive output meant for the terminal.
  frontend::openClosedStandardStreams();
  // Filled by position, so the values must keep the order ProgramInfo expects; neither lambda
  // captures anything, so settings reach the viewer only as arguments.
  const frontend::ProgramInfo program{
      "viewer",
      "Browses a directory of ANSI art, shows each file's SAUCE title and author, and\n"
      "scrolls the chosen picture smoothly in VGA text mode, with AdLib music.\n"
      "With no argument it browses the current directory; a name of exactly one file\n"
      "shows it at once; anything else chooses the directory and mask to browse.",
      "[FILE | DIRECTORY\\MASK | HOST/PATH]",
      [](platform::Pc& pc, platform::Host& host, const ansi::Settings& settings) {
        viewer::runViewer(pc, host, settings);
      },
      true,
      viewer::kMusicFile,
      frontend::kViewerOptions,
      [](platform::Pc& pc, platform::Host& host, const std::string& dosName, const ansi::Settings& settings) {
        viewer::playArtFile(pc, host, dosName, settings);
      },
      1,
      "the viewer takes one file, folder or mask"};
  return frontend::runProgram(program, argc, argv);
}
