// A small program for trying the front ends by hand: a chart of the 256
// attributes (the top half blinking), the code page's characters, a visible
// cursor, and a line that shows each key read. Esc ends it with exit code 0.
// Words in its arguments: "still" (nothing on screen changes while it
// waits), "title" (it tells the host it shows an art file with a title).
#include <cstdio>
#include <string>

#include "frontend/runner.h"

namespace {

void put(platform::Pc& pc, int row, int column, uint8_t character, uint8_t attribute) {
  auto memory = pc.textMemory();
  const auto at = static_cast<std::size_t>((row * 80 + column) * 2);
  memory[at] = character;
  memory[at + 1] = attribute;
}

void write(platform::Pc& pc, int row, int column, const std::string& text, uint8_t attribute) {
  for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) < 80; ++i) {
    put(pc, row, column + static_cast<int>(i), static_cast<uint8_t>(text[i]), attribute);
  }
}

void demo(platform::Pc& pc, platform::Host& host) {
  // "still": no blinking cells and no cursor, so nothing on screen changes
  // while the program waits.
  const bool still = pc.dosCommandTail().find("still") != std::string::npos;
  pc.biosSetVideoMode(3);
  // "title": tells the host it shows an art file with a SAUCE record.
  if (pc.dosCommandTail().find("title") != std::string::npos) {
    host.showing({platform::HostShowing::Screen::ArtFile, "C:\\DEMO.ANS", "Demo Title", "Demo Author", "Demo Group"});
  }
  write(pc, 0, 0, "frontend demo: attributes 00-FF, characters 00-FF; keys below; Esc ends", 0x0F);
  for (int attribute = 0; attribute < (still ? 128 : 256); ++attribute) {
    const int row = 2 + attribute / 32;
    const int column = (attribute % 32) * 2;
    put(pc, row, column, 0xB1, static_cast<uint8_t>(attribute));
    put(pc, row, column + 1, 'A', static_cast<uint8_t>(attribute));
  }
  for (int character = 0; character < 256; ++character) {
    put(pc, 11 + character / 64, 8 + character % 64, static_cast<uint8_t>(character), 0x1E);
  }
  write(pc, 22, 0, "tail: [" + pc.dosCommandTail() + "]", 0x07);
  pc.biosSetCursorShape(still ? 0x2000 : 0x0E0F);
  pc.biosSetCursorPosition(0, 20, 2);
  for (int count = 0;; ++count) {
    const uint16_t key = pc.biosReadKey();
    char line[64];
    std::snprintf(line, sizeof line, "key %3d: %04Xh  ", count, key);
    write(pc, 20, 2, line, 0x0A);
    if ((key & 0xFF) == 0x1B) pc.exitProgram(0);
    if (key == 0) pc.exitProgram(255);  // Ctrl-Break
  }
}

}  // namespace

int main(int argc, char** argv) {
  const frontend::ProgramInfo program{
      "frontend_demo", "A chart of colours that waits for keys.", "",
      [](platform::Pc& pc, platform::Host& host, const ansi::Settings&) { demo(pc, host); }};
  return frontend::runProgram(program, argc, argv);
}
