/*
 * Captures emulated text screens into PictureState and checks two answers: whether the picture
 * differs from another one, and how many frames remain until a blink or cursor phase changes what
 * is seen. Screen supplies a scanned frame and its text memory, which the cases alter through
 * small functions. Captures are compared both as separate states and through one running state
 * that is captured into repeatedly, and the two ways have to agree.
 */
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
  // The index counts cells of two bytes, character first and attribute second, so cell 1999 is at
  // bytes 3998 and 3999.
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
  // The screen shows 80 by 25 cells, so 1999 is the last one and 2000 the first below it. A preset
  // row scan of 3 shifts the text up and lets part of a 26th row in, cells 2000 to 2079. With the
  // start address at 65535 the second cell shown is cell 0.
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
       [](Screen& s) {
         s.frame.dac0[399] = {1, 2, 3};
       },
       true},
      {"palette entry", [](Screen&) {},
       [](Screen& s) {
         s.frame.palette[63] = {1, 2, 3};
       },
       true},
      {"blink phase without blinking cells", [](Screen&) {}, [](Screen& s) { s.frame.blinkPhaseOn = false; }, false},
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
         // The cursor covers the lines from start to end, so 15 to 14 holds none and its phase
         // cannot matter.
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
    // One state captured frame after frame says whether the picture
    // changed, and holds the second frame's scan whether it was scanned
    // again or found the same.
    PictureState running;
    // A fresh state holds no picture yet, so the first capture has to report a change whatever the
    // frame.
    EXPECT_TRUE(capturePictureState(a.frame, a.memory, running));
    EXPECT_EQ(capturePictureState(b.frame, b.memory, running), c.differs);
    EXPECT_EQ(running.scan, second.scan);
    // And back.
    EXPECT_EQ(capturePictureState(a.frame, a.memory, running), c.differs);
    EXPECT_EQ(running.scan, first.scan);
  }
}

TEST(PictureStateTest, NextPhaseChangeThatShows) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> setUp;
    uint64_t frame;
    uint64_t expected;  // frames ahead, with a limit of 100
  };
  const auto blinking = [](Screen& s) { s.cell(5, 'B', 0x87); };
  const auto cursor = [](Screen& s) {
    s.frame.cursorVisible = true;
    s.frame.cursorAddress = 10;
  };
  // Each phase lasts half the period. A blinking cell changes at frames 16 and 32, so frame 3 has
  // 13 to go and frame 31 has 1; the cursor changes at frame 8, which is 5 after frame 3. With
  // nothing blinking the limit of 100 comes back.
  const std::vector<Case> cases = {
      {"nothing blinks", [](Screen&) {}, 3, 100},
      {"a blinking cell, 32-frame period", blinking, 3, 13},
      {"a blinking cell at its phase's last frame", blinking, 31, 1},
      {"blink disabled",
       [&](Screen& s) {
         blinking(s);
         // Bit 3 of the mode control enables blinking; with 0x04 it is clear, and bit 7 of an
         // attribute selects a bright background instead.
         s.frame.attributeModeControl = 0x04;
       },
       3, 100},
      {"the cursor, 16-frame period", cursor, 3, 5},
      {"both: the sooner",
       [&](Screen& s) {
         blinking(s);
         cursor(s);
       },
       9, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    c.setUp(screen);
    screen.frame.number = c.frame;
    PictureState state;
    capturePictureState(screen.frame, screen.memory, state);
    EXPECT_EQ(framesToNextPhaseChange(state, c.frame, 100), c.expected);
  }
}

}  // namespace
}  // namespace frontend
