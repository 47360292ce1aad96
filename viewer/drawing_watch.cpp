#include "viewer/drawing_watch.h"

#include <optional>

namespace viewer {

namespace {

constexpr uint8_t kEsc = 27;
constexpr char kBell = 7;
// What the BIOS stores for Ctrl-Break.
constexpr uint16_t kCtrlBreakEntry = 0x0000;

}  // namespace

ansi::ArtFeed& DrawingWatch::begin() {
  sinceLook_ = 0;
  stopped_ = false;
  return *this;
}

bool DrawingWatch::feed(ansi::AnsiInterpreter& interpreter, std::string_view chunk, std::size_t fileBytes) {
  // A bell holds the drawing for 75 ms of machine time: the keyboard is
  // looked at after each, so that a file of bells is left at once too.
  while (!chunk.empty() && !stopped_) {
    const std::size_t bell = chunk.find(kBell);
    const std::size_t length = bell == std::string_view::npos ? chunk.size() : bell + 1;
    interpreter.feedText(chunk.substr(0, length));
    chunk.remove_prefix(length);
    if (bell != std::string_view::npos) look();
  }
  if (!stopped_) pass(fileBytes);
  return !stopped_;
}

bool DrawingWatch::lineEnd(std::size_t fileBytes) {
  pass(fileBytes);
  return !stopped_;
}

void DrawingWatch::pass(std::size_t bytes) {
  sinceLook_ += bytes;
  if (sinceLook_ < kBytesBetweenLooks) return;
  sinceLook_ = 0;
  look();
}

void DrawingWatch::look() {
  const std::optional<uint16_t> key = pc_.biosPeekKey();
  if (!key) return;
  if ((*key & 0xFF) == kEsc) {
    console_.readKey();
    stopped_ = true;
  } else if (*key == kCtrlBreakEntry) {
    console_.readKey();  // notices the Ctrl-Break and ends the program
  }
}

}  // namespace viewer
