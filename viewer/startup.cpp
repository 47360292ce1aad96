#include "viewer/startup.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "browser/sauce.h"
#include "platform/dos_error_text.h"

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
    pc_.hostHint(directory + ": " + platform::dosErrorText(dos_.pendingIoError) + "; browsing " +
                 start_.startDirectory + " with mask " + mask);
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
  pc_.hostHint(argument + ": no such file or directory; browsing " +
               (directory.empty() ? std::string("the current directory") : directory) + " with mask " + mask);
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

namespace {

// A SAUCE text field without the blanks and zero bytes that fill it out;
// its bytes stay code page 437.
std::string sauceField(std::span<const uint8_t> record, std::size_t offset, std::size_t length) {
  std::string text(record.begin() + static_cast<std::ptrdiff_t>(offset),
                   record.begin() + static_cast<std::ptrdiff_t>(offset + length));
  text.erase(text.find_last_not_of(std::string_view(" \0", 2)) + 1);
  return text;
}

}  // namespace

platform::HostShowing ViewerStartUp::tellShowingFile() {
  platform::HostShowing showing;
  showing.screen = platform::HostShowing::Screen::ArtFile;
  showing.place = selectedName.substr(directoryPartLength(selectedName));

  // An error left pending from before belongs to whoever reads it next.
  const uint16_t pending = dos_.pendingIoError;
  dos_.pendingIoError = 0;
  platform::DosServices::ByteFile file(dos_);
  file.open(selectedName, platform::kOpenRead);
  if (const uint16_t error = dos_.pendingIoError; error != 0) {
    pc_.hostHint(selectedName + ": " + platform::dosErrorText(error));
  } else {
    const int32_t size = file.fileSize();
    if (size > static_cast<int32_t>(browser::kSauceRecordLength)) {
      std::array<uint8_t, browser::kSauceRecordLength> record{};
      file.seek(static_cast<uint32_t>(size - static_cast<int32_t>(browser::kSauceRecordLength)));
      if (file.read(record) == record.size() && browser::carriesSauceId(record)) {
        showing.title = sauceField(record, browser::kSauceTitleOffset, browser::kSauceTitleLength);
        showing.author = sauceField(record, browser::kSauceAuthorOffset, browser::kSauceAuthorLength);
        showing.group = sauceField(record, browser::kSauceGroupOffset, browser::kSauceGroupLength);
      }
    }
    file.close();
  }
  dos_.pendingIoError = pending;
  pc_.hostShowing(showing);
  return showing;
}

void ViewerStartUp::viewSelectedFile(bool chosenInBrowser) {
  const platform::HostShowing showing = tellShowingFile();
  if (playback_ != nullptr) playback_->setShowing(showing);
  if (playback_ == nullptr) {
    reader_.renderArtFile(selectedName);
  } else if (playback_->drawArtFile(selectedName) == ArtPlayback::Ending::Stopped && chosenInBrowser) {
    scroller_.setDisplayOrigin(0);
    return;
  }
  scroller_.scrollView();
}

}  // namespace viewer
