// Drawing a file at once with an eye on the keyboard, as a DOS viewer of the
// time did: the chunks go to the interpreter as they come, and now and then
// (after every kBytesBetweenLooks bytes of the file, and after each bell,
// which takes 75 ms) the watch looks at the keyboard (INT 16h AH=01h).
//
// An Esc at the head of the keyboard buffer is taken and ends the drawing
// there; a Ctrl-Break (the BIOS's 0000h entry) is taken by a key read, which
// ends the program as Ctrl-Break does. Any other key stays in the buffer for
// the view. A look is a BIOS call and costs its machine time, so a long
// drawing also lets the machine's frames come.
//
// What reaches the interpreter is every chunk, whole or cut only after a
// bell, in order: a file drawn to its end is drawn as without the watch.
#pragma once

#include <cstddef>
#include <string_view>

#include "ansi/art_file.h"
#include "ansi/interpreter.h"
#include "platform/console.h"
#include "platform/pc.h"

namespace viewer {

class DrawingWatch final : public ansi::ArtFeed {
 public:
  static constexpr std::size_t kBytesBetweenLooks = 4096;

  DrawingWatch(platform::Pc& pc, platform::Console& console) : pc_(pc), console_(console) {}

  // The feed for the next file.
  ansi::ArtFeed& begin();
  // The user pressed Esc while the file was drawn.
  bool stopped() const { return stopped_; }

  bool feed(ansi::AnsiInterpreter& interpreter, std::string_view chunk, std::size_t fileBytes) override;
  bool lineEnd(std::size_t fileBytes) override;

 private:
  // Counts `bytes` of the file read, looking at the keyboard when due.
  void pass(std::size_t bytes);
  void look();

  platform::Pc& pc_;
  platform::Console& console_;
  std::size_t sinceLook_ = 0;
  bool stopped_ = false;
};

}  // namespace viewer
