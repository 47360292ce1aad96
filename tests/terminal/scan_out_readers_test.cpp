// The four readers of a frame (the composer's pixels, the terminal's cells,
// the export's image and the picture-change test) over the same text memory
// agree, because all of them read the one text scan-out.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "frontend/export.h"
#include "frontend/picture_state.h"
#include "frontend/terminal_screen.h"
#include "frontend/picture/composer.h"
#include "platform/emulated/vga/scan_out.h"
#include "platform/emulated/vga/vga_tables.h"

namespace {

using platform::emulated::FrameImage;
using platform::emulated::ScannedFrame;

constexpr uint8_t kFullBlock = 0xDB;

// Full blocks and spaces of every attribute, so that each cell is all
// foreground or all background; bit 7 set on many of them.
std::vector<uint8_t> mixedScreen() {
  std::vector<uint8_t> memory(platform::kTextMemoryBytes, 0);
  std::mt19937 random(11);
  for (std::size_t cell = 0; cell < 80 * 25; ++cell) {
    memory[cell * 2] = random() % 2 != 0 ? kFullBlock : ' ';
    memory[cell * 2 + 1] = static_cast<uint8_t>(random());
  }
  // The case the blink-disabled checks look at: blinking white on blue
  // background 9 (bright blue when blink is disabled).
  memory[0] = ' ';
  memory[1] = 0x9F;
  memory[2] = kFullBlock;
  memory[3] = 0x9F;
  return memory;
}

ScannedFrame frameWith(uint8_t modeControl, bool phaseOn) {
  ScannedFrame frame;
  frame.palette = platform::emulated::defaultTextDac();
  frame.dac0.fill(frame.palette[0]);
  frame.attributeModeControl = modeControl;
  frame.blinkPhaseOn = phaseOn;
  frame.paletteRegisters[2] = 0x3D;  // a remapped colour the readers must all take
  return frame;
}

struct Readings {
  FrameImage composed;
  frontend::TerminalPicture terminal{};
  frontend::ArtImage exported;
  frontend::PictureState state;
};

Readings readAll(const ScannedFrame& frame, const std::vector<uint8_t>& memory) {
  Readings r;
  platform::emulated::composeFrame(frame, memory, r.composed);
  frontend::resolveTerminalPicture(frame, memory, r.terminal);
  frontend::drawCanvasImage(memory, 25, frame, r.exported);
  frontend::capturePictureState(frame, memory, r.state);
  return r;
}

uint32_t exportedRgb(const frontend::ArtImage& image, int x, int y) {
  const auto& rgb = image.palette[image.pixel(x, y)];
  return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
}

TEST(ScanOutReaders, AllFourAgreeWithBlinkOnAndOff) {
  struct Case {
    const char* name;
    uint8_t modeControl;
  };
  const Case cases[] = {{"blink enabled (mode 3)", 0x0C}, {"blink disabled (INT 10h AX=1003h BL=0)", 0x04}};
  const std::vector<uint8_t> memory = mixedScreen();
  const uint32_t brightBlue = platform::emulated::dacToRgb(platform::emulated::defaultTextDac()[57]);
  const uint32_t blue = platform::emulated::dacToRgb(platform::emulated::defaultTextDac()[1]);
  const uint32_t white = 0xFFFFFFu;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool blinkEnabled = (c.modeControl & 0x08) != 0;
    Readings phases[2] = {readAll(frameWith(c.modeControl, true), memory),
                          readAll(frameWith(c.modeControl, false), memory)};
    for (int phase = 0; phase < 2; ++phase) {
      SCOPED_TRACE(phase == 0 ? "on phase" : "off phase");
      const Readings& r = phases[phase];
      for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
          const std::size_t index = static_cast<std::size_t>(row * 80 + column);
          const frontend::TerminalCell& cell = r.terminal[index];
          const uint32_t shown = cell.code == kFullBlock ? cell.foreground : cell.background;
          const int x = column * 9 + 4, y = row * 16 + 8;
          const uint32_t pixel = r.composed.pixels[static_cast<std::size_t>(y * 720 + x)];
          ASSERT_EQ(pixel, shown) << "cell " << row << "," << column;
          // The export draws the phase of the frame it is given.
          ASSERT_EQ(exportedRgb(r.exported, x, y), pixel) << "cell " << row << "," << column;
        }
      }
      // Blink disabled: bit 7 is the background's intensity, steady.
      EXPECT_EQ(r.terminal[0].background, blinkEnabled ? blue : brightBlue);
      EXPECT_EQ(r.composed.pixels[4], blinkEnabled ? blue : brightBlue);
      EXPECT_EQ(exportedRgb(r.exported, 4, 0), blinkEnabled ? blue : brightBlue);
      EXPECT_EQ(r.terminal[1].foreground, blinkEnabled && phase == 1 ? blue : white);
    }
    // The picture changes with the phase in each reader, or in none.
    const bool composedChanged = phases[0].composed.pixels != phases[1].composed.pixels;
    EXPECT_EQ(composedChanged, blinkEnabled);
    EXPECT_EQ(phases[0].terminal != phases[1].terminal, composedChanged);
    EXPECT_EQ(phases[0].exported.scanlines != phases[1].exported.scanlines, composedChanged);
    EXPECT_EQ(phases[0].state != phases[1].state, composedChanged);
  }
}

}  // namespace
