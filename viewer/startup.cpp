#include "viewer/startup.h"

#include <algorithm>

#include "ansi/canvas_width.h"

namespace viewer {

namespace {

constexpr uint16_t kCursorHidden = 0x2000;  // CH bit 5: no cursor
constexpr uint16_t kCursorNormal = 0x0708;
constexpr std::size_t kMaxStartDirectory = 79;
constexpr std::size_t kMaxArgument = 255;
constexpr std::size_t kMaxSearchPattern = 79;
constexpr std::size_t kMaxDirectoryPart = 67;
constexpr std::size_t kMaxNamePart = 8;
constexpr std::size_t kMaxExtensionPart = 4;

// The length of the directory part of a path: up to and including its last
// '\' or ':', 0 when it has neither.
std::size_t directoryPartLength(const std::string& path) {
  const std::size_t lastSeparator = path.find_last_of("\\:");
  return lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
}

}  // namespace

ViewerStartUp::ViewerStartUp(platform::Pc& pc, platform::DosServices& dos, ansi::ArtFileReader& reader,
                             SmoothScroller& scroller, StartValues& start)
    : pc_(pc), dos_(dos), reader_(reader), scroller_(scroller), start_(start) {}

void ViewerStartUp::startUp() {
  start_.startDirectory = dos_.currentDirectory().substr(0, kMaxStartDirectory);
  clearVideoMemory();
  start_.fileMask = "*.*";
  savedVideoMode = pc_.biosGetVideoMode();
  pc_.biosSetCursorShape(kCursorHidden);

  // Drives from C on, up to the first that DOS does not give a size; a gap
  // hides the drives behind it. A and B are never probed.
  start_.lastDrive = 'C';
  while (start_.lastDrive <= 'Z' && driveValid(start_.lastDrive)) ++start_.lastDrive;
  --start_.lastDrive;

  if (dos_.argumentCount() == 0) return;
  const std::string argument = dos_.argument(1).substr(0, kMaxArgument);

  platform::DosServices::SearchRecord record;
  const std::string pattern = argument.substr(0, kMaxSearchPattern);
  dos_.findFirst(pattern, platform::kAttrReadOnly, record);
  if (dos_.lastSearchError == 0) {
    const std::string matched = record.name;
    dos_.findNext(record);
    if (dos_.lastSearchError == platform::dos_error::kNoMoreFiles) {
      // A name is opened as given. A mask names no file itself: its one
      // match is opened in the mask's directory.
      selectedName = pattern.find_first_of("*?") == std::string::npos
                         ? argument
                         : pattern.substr(0, directoryPartLength(pattern)) + matched;
      viewSelectedFile();
      restoreAtExit();
      pc_.music().stop();
      pc_.exitProgram(0);
    }
  }
  chooseDirectoryAndMask(argument);
}

void ViewerStartUp::chooseDirectoryAndMask(const std::string& argument) {
  const std::size_t nameStart = directoryPartLength(argument);
  const std::string directory = argument.substr(0, std::min(nameStart, kMaxDirectoryPart));
  const std::string rest = argument.substr(nameStart);
  const std::size_t dot = rest.find('.');
  std::string name = rest.substr(0, std::min(dot, kMaxNamePart));
  std::string extension = dot == std::string::npos ? std::string() : rest.substr(dot, kMaxExtensionPart);
  if (name.empty()) name = "*";
  if (extension.empty()) extension = ".*";
  start_.fileMask = name + extension;
  dos_.changeDirectory(directory);
}

void ViewerStartUp::clearVideoMemory() {
  const std::span<uint8_t> memory = pc_.textMemory();
  std::fill(memory.begin(), memory.end(), uint8_t{0});
}

void ViewerStartUp::restoreAtExit() {
  pc_.biosSetVideoMode(savedVideoMode);
  dos_.changeDirectory(start_.startDirectory);
  pc_.biosSetCursorShape(kCursorNormal);
}

bool ViewerStartUp::driveValid(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  const int drive = letter - 64;
  if (drive < 1 || drive > 26) return false;
  return dos_.diskSize(static_cast<uint8_t>(drive)) > 0;
}

void ViewerStartUp::viewSelectedFile() {
  // The canvas is as wide as the file declares (or the settings say) before
  // the first character is drawn, and a wide one is shown at its row pitch
  // from the start, so its drawing shows as it happens.
  ansi::TextCanvas& canvas = reader_.canvas();
  const ansi::CanvasWidth width = ansi::canvasWidthFor(
      settings.width ? std::nullopt : ansi::readSauceWidth(dos_, selectedName), settings);
  if (width.declaredBeyond) pc_.hostHint(ansi::widthCutHint(selectedName, width));
  canvas.setColumns(width.columns);
  scroller_.showCanvasRows();
  reader_.renderArtFile(selectedName);
  if (reader_.cutShort && canvas.rows() < ansi::kCanvasRows) {
    pc_.hostHint(ansi::rowsCutHint(selectedName, canvas));
  }
  scroller_.scrollView();
}

}  // namespace viewer
