// The smooth scroll of a tall canvas in modes whose rows are not 16 lines:
// the frames the VGA scanned out, read as start address and preset row scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text_lines.h"
#include "tests/viewer/scroll_rig.h"
#include "viewer/scroller.h"

namespace {

using viewer_test::ScrollRig;

enum class Look { Mode3, Vga50, Ega, Ega43, Vga25g };

// The mode as a DOS program sets it up: the scan lines before the mode set,
// then the font with the rows recalculated.
void setUp(platform::Pc& pc, Look look) {
  const bool ega = look == Look::Ega || look == Look::Ega43;
  pc.biosSelectScanLines(ega ? platform::kBiosScanLines350 : platform::kBiosScanLines400);
  pc.biosSetVideoMode(3);
  if (look == Look::Vga50 || look == Look::Ega43) {
    pc.biosLoadRomFont(platform::kBiosRomFont8x8 | platform::kBiosFontRecalculate, 0);
  }
  if (look == Look::Vga25g) {
    platform::setFourHundredEightyLines(pc);
    const std::vector<uint8_t> glyphs(256 * 19, 0);
    pc.biosLoadUserFont(platform::kBiosFontUser | platform::kBiosFontRecalculate, glyphs, 256, 0, 0, 19);
  }
}

TEST(FontRowsScroll, TheAutomaticPassStepsOneRowOfTheFontAFrameToTheLastScreen) {
  struct Case {
    const char* name;
    Look look;
    int rowHeight;
    int screenRows;
  };
  const std::vector<Case> cases = {
      {"mode 3", Look::Mode3, 16, 25}, {"VGA50", Look::Vga50, 8, 50},    {"EGA", Look::Ega, 14, 25},
      {"EGA43", Look::Ega43, 8, 43},   {"VGA25G", Look::Vga25g, 19, 25},
  };
  constexpr int kRows = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollRig rig;
    setUp(rig.art.pc, c.look);
    rig.art.canvas.highestRow = kRows;
    const int last = kRows - c.screenRows;
    // After the pass (down and up, a frame a row), End, then Esc.
    const int passFrames = 2 * (last + 1) + 4;
    rig.host.keys.emplace(passFrames, "End");
    rig.host.keys.emplace(passFrames + 5, "Esc");
    rig.scroller.scrollView();
    EXPECT_EQ(rig.scroller.rowHeight(), static_cast<uint32_t>(c.rowHeight));
    EXPECT_EQ(rig.scroller.screenRows(), c.screenRows);

    const auto& shown = rig.host.shown;
    ASSERT_GT(shown.size(), static_cast<std::size_t>(passFrames));
    int highestAddress = 0;
    int highestPreset = 0;
    for (const auto& frame : shown) {
      highestAddress = std::max<int>(highestAddress, frame.startAddress);
      highestPreset = std::max<int>(highestPreset, frame.presetRowScan);
    }
    EXPECT_LT(highestPreset, c.rowHeight);
    EXPECT_EQ(highestAddress, last * 80) << "the end shows the canvas's last " << c.screenRows << " rows";
    // End put the last screen up again after the pass.
    EXPECT_TRUE(std::any_of(shown.begin() + passFrames, shown.end(),
                            [&](const auto& f) { return f.startAddress == last * 80 && f.presetRowScan == 0; }));
  }
}

TEST(FontRowsScroll, SteeringMovesTheSameScanlinesInRowsOfEightLines) {
  // The same keys in mode 3 and with the 8x8 font: the same positions in
  // scanlines, split into row and preset row scan by 16 and by 8.
  const auto positions = [](Look look, int rowHeight) {
    ScrollRig rig;
    setUp(rig.art.pc, look);
    rig.art.canvas.highestRow = 200;
    rig.typeNow("Space");  // skips the automatic pass
    rig.host.keys.emplace(3, "Down");
    rig.host.keys.emplace(12, "PgDn");
    rig.host.keys.emplace(40, "Up");
    rig.host.keys.emplace(80, "Esc");
    rig.scroller.scrollView();
    std::vector<int> origins;
    for (const auto& frame : rig.host.shown) {
      EXPECT_LT(frame.presetRowScan, rowHeight);
      origins.push_back(frame.startAddress / 80 * rowHeight + frame.presetRowScan);
    }
    return origins;
  };
  const std::vector<int> mode3 = positions(Look::Mode3, 16);
  ASSERT_GT(mode3.size(), 60u);
  EXPECT_GT(*std::max_element(mode3.begin(), mode3.end()), 100);
  EXPECT_EQ(positions(Look::Vga50, 8), mode3);
}

}  // namespace
