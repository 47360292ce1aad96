#include "frontend/picture_state.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/pc.h"

namespace frontend {
namespace {

using platform::emulated::ScannedFrame;

struct Screen {
  ScannedFrame frame;
  std::vector<uint8_t> memory = std::vector<uint8_t>(platform::kTextMemoryBytes, 0);
  void cell(std::size_t index, uint8_t character, uint8_t attribute) {
    memory[2 * index] = character;
    memory[2 * index + 1] = attribute;
  }
};

TEST(PictureStateTest, ChangesThatShowAndChangesThatDoNot) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> setUp;   // applied to both frames
    std::function<void(Screen&)> change;  // applied to the second only
    bool differs;
  };
  const std::vector<Case> cases = {
      {"nothing", [](Screen&) {}, [](Screen&) {}, false},
      {"frame number alone", [](Screen&) {}, [](Screen& s) { s.frame.number = 99; }, false},
      {"character on screen", [](Screen&) {}, [](Screen& s) { s.cell(1999, 'x', 7); }, true},
      {"below the screen", [](Screen&) {}, [](Screen& s) { s.cell(2000, 'x', 7); }, false},
      {"26th row with preset row scan", [](Screen& s) { s.frame.presetRowScan = 3; },
       [](Screen& s) { s.cell(2079, 'x', 7); }, true},
      {"start address moves", [](Screen&) {}, [](Screen& s) { s.frame.startAddress = 80; }, true},
      {"start address wraps round the 64 Ki cells", [](Screen& s) { s.frame.startAddress = 65535; },
       [](Screen& s) { s.cell(0, 'x', 7); }, true},
      {"DAC 0 on the last line", [](Screen&) {},
       [](Screen& s) { s.frame.dac0[399] = {1, 2, 3}; }, true},
      {"palette entry", [](Screen&) {}, [](Screen& s) { s.frame.palette[63] = {1, 2, 3}; }, true},
      {"blink phase without blinking cells", [](Screen&) {},
       [](Screen& s) { s.frame.blinkPhaseOn = false; }, false},
      {"blink phase with a blinking cell", [](Screen& s) { s.cell(500, 'B', 0x87); },
       [](Screen& s) { s.frame.blinkPhaseOn = false; }, true},
      {"cursor phase of a shown cursor",
       [](Screen& s) {
         s.frame.cursorVisible = true;
         s.frame.cursorStart = 14;
         s.frame.cursorEnd = 15;
       },
       [](Screen& s) { s.frame.cursorPhaseOn = false; }, true},
      {"cursor phase of a hidden cursor", [](Screen& s) { s.frame.cursorVisible = false; },
       [](Screen& s) { s.frame.cursorPhaseOn = false; }, false},
      {"cursor phase of a cursor below the screen",
       [](Screen& s) {
         s.frame.cursorVisible = true;
         s.frame.cursorAddress = 3000;
       },
       [](Screen& s) { s.frame.cursorPhaseOn = false; }, false},
      {"cursor with start below end never shows",
       [](Screen& s) {
         s.frame.cursorVisible = true;
         s.frame.cursorStart = 15;
         s.frame.cursorEnd = 14;
       },
       [](Screen& s) { s.frame.cursorPhaseOn = false; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen a;
    c.setUp(a);
    Screen b = a;
    c.change(b);
    PictureState first;
    PictureState second;
    capturePictureState(a.frame, a.memory, first);
    capturePictureState(b.frame, b.memory, second);
    EXPECT_EQ(first != second, c.differs);
  }
}

}  // namespace
}  // namespace frontend
