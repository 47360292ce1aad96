#include "viewer/startup.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "browser/sauce.h"

#include "ansi/art_facts.h"
#include "viewer/shown_font.h"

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

ViewerStartUp::ViewerStartUp(platform::Pc& pc, platform::Host& host, platform::DosServices& dos,
                             ansi::ArtFileReader& reader, SmoothScroller& scroller, StartValues& start,
                             ansi::Settings settings)
    : pc_(pc), host_(host), dos_(dos), reader_(reader), scroller_(scroller), start_(start), settings_(settings) {}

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
  const uint16_t errorBefore = dos_.pendingIoError;
  chooseDirectoryAndMask(argument);
  hintUnmatchedArgument(argument, errorBefore);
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

void ViewerStartUp::hintUnmatchedArgument(const std::string& argument, uint16_t errorBefore) {
  const std::size_t nameStart = directoryPartLength(argument);
  const std::string directory = argument.substr(0, std::min(nameStart, kMaxDirectoryPart));
  std::string mask = start_.fileMask;
  for (char& c : mask) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (errorBefore == 0 && dos_.pendingIoError != 0) {
    // The catalogue scan answers the error by listing the start directory.
    host_.hint(
        platform::hint::ArgumentDirectoryUnreadable{directory, dos_.pendingIoError, start_.startDirectory, mask});
    return;
  }
  // A mask, or a directory to browse, names no single file by intent; a
  // plain name that is neither a file nor a folder is most likely a typing
  // slip. The name is looked for in the directory just made current.
  const std::string name = argument.substr(nameStart);
  if (name.empty() || name.find_first_of("*?") != std::string::npos) return;
  platform::DosServices::SearchRecord record;
  dos_.findFirst(name.substr(0, kMaxSearchPattern), platform::kAttrDirectory, record);
  if (dos_.lastSearchError == 0) return;
  host_.hint(platform::hint::ArgumentNotFound{argument, directory, mask});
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

// Tells the user when the named file cannot be opened at all (the view then
// shows an empty canvas, as DOS would draw nothing); `pendingIoError` stays
// as it was.
void ViewerStartUp::hintIfUnopenable() {
  const uint16_t pending = dos_.pendingIoError;
  dos_.pendingIoError = 0;
  platform::DosServices::ByteFile file(dos_);
  file.open(selectedName, platform::kOpenRead);
  if (const uint16_t error = dos_.pendingIoError; error != 0) {
    host_.hint(platform::hint::FileUnreadable{selectedName, error});
  } else {
    file.close();
  }
  dos_.pendingIoError = pending;
}

void ViewerStartUp::viewSelectedFile(bool chosenInBrowser) {
  hintIfUnopenable();
  // Once the file's declarations are known and the adapter and the canvas
  // are set up for them: a wide canvas shown at its row pitch, so that its
  // drawing shows as it happens; tell the host what is shown, and play the
  // file when the settings say it arrives at a modem's speed.
  std::optional<uint32_t> rate;
  const ansi::DrawnArt drawn = ansi::drawDeclaredArt(
      pc_, reader_, selectedName, settings_, [&](const ansi::DrawnArt& declared) -> ansi::ArtFeed* {
        scroller_.showCanvasRows();
        platform::HostShowing showing;
        showing.screen = platform::HostShowing::Screen::ArtFile;
        showing.place = selectedName;
        if (declared.facts.sauce) {
          showing.title = declared.facts.sauce->title;
          showing.author = declared.facts.sauce->author;
          showing.group = declared.facts.sauce->group;
        }
        showing.shape = declared.display.shape;
        describeShownFont(declared, showing);
        host_.showing(showing);
        if (playback_ != nullptr) {
          rate = playbackRate(settings_, declared.facts.sauce && declared.facts.sauce->isAnsimation());
        }
        if (!rate) return watch_ != nullptr ? &watch_->begin() : nullptr;
        playback_->setShowing(showing);
        return &playback_->begin(selectedName, *rate);
      });
  for (const platform::HostHint& hint : ansi::artFileHints(selectedName, settings_, drawn)) {
    if (std::find(hinted_.begin(), hinted_.end(), hint) != hinted_.end()) continue;
    hinted_.push_back(hint);
    host_.hint(hint);
  }
  const bool stopped = rate && playback_->finish() == ArtPlayback::Ending::Stopped;
  const bool leftWhileDrawn = !rate && watch_ != nullptr && watch_->stopped();
  if ((stopped && chosenInBrowser) || leftWhileDrawn) {
    scroller_.endView();
  } else {
    scroller_.scrollView();
  }
  // Esc ends the file's tune with its view.
  if (tune_ != nullptr) tune_->stop();

  // Back to what the browser shows: blinking, 9-dot cells. The browser
  // tells the host it shows again, in the plain shape.
  ansi::restoreDrawnDisplay(pc_, drawn);
}

}  // namespace viewer
