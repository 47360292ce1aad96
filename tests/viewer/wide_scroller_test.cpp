// Panning a canvas wider than 80 columns: the start address picks the
// leftmost column, the attribute controller's pixel panning the dots within
// it, with the velocity, friction and bounce of the vertical scroll.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ansi/art_facts.h"
#include "ansi/canvas_width.h"
#include "frontend/picture/composer.h"
#include "tests/support/wide_art.h"
#include "tests/viewer/scroll_rig.h"
#include "viewer/scroller.h"

namespace {

using viewer_test::KeyScriptHost;
using viewer_test::ScrollRig;

std::vector<int> pans(const std::vector<KeyScriptHost::Shown>& shown) {
  std::vector<int> out;
  for (const auto& s : shown) out.push_back(s.pan());
  return out;
}
std::vector<int> origins(const std::vector<KeyScriptHost::Shown>& shown) {
  std::vector<int> out;
  for (const auto& s : shown) out.push_back(s.origin());
  return out;
}

// The horizontal positions from the first move on.
std::vector<int> moves(const std::vector<int>& positions) {
  const auto first = std::find_if(positions.begin(), positions.end(), [](int p) { return p != 0; });
  return {first, positions.end()};
}

// A view of a canvas `columns` wide and `rows` high that rests at the top
// left (Space skips the pass), pushes Right once at frame `frame`, and ends
// with Esc.
struct PanRun {
  std::vector<KeyScriptHost::Shown> shown;
};
PanRun pushRight(uint16_t columns, uint16_t rows, int frame) {
  ScrollRig rig;
  rig.art.canvas.setColumns(columns);
  rig.art.canvas.highestRow = rows;
  rig.typeNow("Space");
  rig.host.keys.emplace(frame, "Right");
  rig.host.keys.emplace(frame + 40, "Esc");
  rig.scroller.scrollView();
  return {rig.host.shown};
}

TEST(WideScroller, SetDisplayOriginAddsTheColumnAndPansInTheRetrace) {
  struct Case {
    uint16_t origin, horizontal;
    std::string high, low, panning;
  };
  // 160 columns: rows 160 cells apart. Dot 0 is column 0 unpanned (8); dot
  // 13 is column 1 shifted 4 dots (3); dot 719 is column 79 shifted 8 (7).
  for (const Case& c :
       std::vector<Case>{{0, 0, "00", "00", "08"}, {32, 13, "01", "41", "03"}, {16, 719, "00", "EF", "07"}}) {
    SCOPED_TRACE(c.horizontal);
    ScrollRig rig;
    rig.art.canvas.setColumns(160);
    rig.scroller.setDisplayOrigin(c.origin, c.horizontal);
    const std::vector<std::string> expected = {
        "crtc 0C<-" + c.high, "crtc 0D<-" + c.low, "wait 3DA.3=0",      "wait 3DA.3=1", "crtc 08<-00",
        "wait 3DA.3=1",       "attr 33",           "attr " + c.panning, "wait 3DA.3=1", "wait 3DA.3=0"};
    EXPECT_EQ(rig.recording.transcript, expected);
  }
}

TEST(WideScroller, OneRightFromRestGlidesNineDotsToEighteen) {
  const std::vector<int> glide = {3, 6, 9, 11, 13, 15, 16, 17, 18};
  int matches = 0;
  for (int frame = 20; frame < 23; ++frame) {
    const PanRun run = pushRight(160, 100, frame);
    const std::vector<int> moved = moves(pans(run.shown));
    ASSERT_GE(moved.size(), 12u);
    // The view stays at the top the whole time.
    const std::vector<int> vertical = origins(run.shown);
    EXPECT_TRUE(std::all_of(vertical.begin(), vertical.end(), [](int o) { return o == 0; }));
    if (!std::equal(glide.begin(), glide.end(), moved.begin())) continue;
    ++matches;
    EXPECT_TRUE(std::all_of(moved.begin() + 9, moved.end() - 1, [](int p) { return p == 18; }));
  }
  EXPECT_EQ(matches, 1) << "no friction phase glided 3, 6, 9, 11, 13, 15, 16, 17, 18";
}

TEST(WideScroller, TheRightEndBouncesWithHalfTheVelocity) {
  // 81 columns: the view pans 9 dots at most. A push of 3 reaches 9; the
  // velocity of 2 that would pass the end comes back as -1 (which friction
  // may take to 0 in the same frame).
  const std::set<std::vector<int>> expected = {
      {3, 6, 9, 9, 8, 7, 7, 7}, {3, 6, 8, 9, 8, 8, 8, 8}, {3, 5, 7, 9, 9, 9, 9, 9}};
  std::set<std::vector<int>> seen;
  for (int frame = 20; frame < 23; ++frame) {
    const std::vector<int> moved = moves(pans(pushRight(81, 100, frame).shown));
    ASSERT_GE(moved.size(), 8u);
    seen.insert(std::vector<int>(moved.begin(), moved.begin() + 8));
  }
  EXPECT_EQ(seen, expected);
}

TEST(WideScroller, TwoFramesShowThePictureShiftedByTheirPositions) {
  ScrollRig rig;
  const auto glyph = [](int column, int row) {
    return test_support::WideCell{static_cast<uint8_t>(0x21 + (column * 7 + row) % 90), (column / 3 + row) % 15 + 1};
  };
  rig.art.folder.write("WIDE.ANS", test_support::wideArt(160, 30, glyph));
  rig.art.clearVideoMemory();
  rig.art.canvas.setColumns(
      ansi::canvasWidthFor(ansi::declaredWidth(ansi::examineArtFile(rig.art.dos, "WIDE.ANS").sauce), {}).columns);
  rig.scroller.showCanvasRows();
  rig.art.reader.renderArtFile("WIDE.ANS");
  rig.typeNow("Space");
  for (int i = 0; i < 6; ++i) rig.host.keys.emplace(20 + i, "Right");
  rig.host.keys.emplace(80, "Esc");
  for (int frame = 22; frame < 40; ++frame) rig.host.kept[frame];
  rig.scroller.scrollView();

  // Two kept frames a few apart at different positions.
  const auto& kept = rig.host.kept;
  const int first = 23, second = 29;
  const int a = rig.host.shown[first].pan(), b = rig.host.shown[second].pan();
  ASSERT_LT(a, b);
  ASSERT_GT(b - a, 9) << "want a shift of more than a whole column";
  platform::emulated::FrameImage left, right;
  platform::emulated::ScannedFrame frameA = kept.at(first), frameB = kept.at(second);
  frameA.cursorVisible = frameB.cursorVisible = false;
  platform::emulated::composeFrame(frameA, rig.art.pc.textMemory(), left);
  platform::emulated::composeFrame(frameB, rig.art.pc.textMemory(), right);
  const int shift = b - a;
  int differing = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x + shift < 720; ++x) {
      differing += right.pixels[static_cast<std::size_t>(y * 720 + x)] !=
                   left.pixels[static_cast<std::size_t>(y * 720 + x + shift)];
    }
  }
  EXPECT_EQ(differing, 0) << "positions " << a << " and " << b;
  EXPECT_NE(left.pixels, right.pixels);
}

TEST(WideScroller, VerticalScrollingIsThatOfAnEightyColumnCanvas) {
  const auto run = [](uint16_t columns) {
    ScrollRig rig;
    rig.art.canvas.setColumns(columns);
    rig.art.canvas.highestRow = 100;
    rig.scroller.showCanvasRows();
    rig.host.keys.emplace(40, "Down");  // stops the pass on the way down
    rig.host.keys.emplace(60, "Down");
    rig.host.keys.emplace(90, "PgDn");
    rig.host.keys.emplace(130, "End");
    rig.host.keys.emplace(150, "PgUp");
    rig.host.keys.emplace(200, "Esc");
    rig.scroller.scrollView();
    // A second view runs the whole automatic pass.
    rig.host.keys.emplace(rig.host.frames() + 200, "Esc");
    rig.scroller.showCanvasRows();
    rig.scroller.scrollView();
    return origins(rig.host.shown);
  };
  const std::vector<int> plain = run(80);
  ASSERT_GT(plain.size(), 350u);
  EXPECT_NE(std::find(plain.begin(), plain.end(), 1200), plain.end());
  for (const uint16_t columns : {uint16_t{81}, uint16_t{160}, uint16_t{510}}) {
    SCOPED_TRACE(columns);
    EXPECT_EQ(run(columns), plain);
  }
}

TEST(WideScroller, AShortWideCanvasPansAndTheEndRestoresMode3) {
  ScrollRig rig;
  rig.art.canvas.setColumns(132);
  rig.art.canvas.highestRow = 20;
  rig.scroller.showCanvasRows();
  rig.host.keys.emplace(5, "Right");
  rig.host.keys.emplace(6, "Down");  // nothing to scroll
  rig.host.keys.emplace(30, "End");  // back to the left edge
  rig.host.keys.emplace(40, "Esc");
  rig.scroller.scrollView();
  rig.scroller.setDisplayOrigin(0);  // one more frame, as the browser's
  const auto& shown = rig.host.shown;
  ASSERT_GT(shown.size(), 40u);
  EXPECT_EQ(shown[20].rowOffset, 66);
  EXPECT_GT(shown[20].pan(), 0);
  EXPECT_EQ(shown[38].pan(), 0);
  const std::vector<int> vertical = origins(shown);
  EXPECT_TRUE(std::all_of(vertical.begin(), vertical.end(), [](int o) { return o == 0; }));
  EXPECT_EQ(shown.back().rowOffset, 40);
  EXPECT_EQ(shown.back().horizontalPanning, 8);
}

TEST(WideScroller, EightyColumnsIgnoreLeftAndRightAndWriteNoNewRegister) {
  ScrollRig rig;
  rig.art.canvas.highestRow = 100;
  rig.typeNow("Space");
  rig.host.keys.emplace(10, "Right");
  rig.host.keys.emplace(20, "Left");
  rig.host.keys.emplace(40, "Esc");
  rig.scroller.showCanvasRows();
  rig.scroller.scrollView();
  for (const auto& s : rig.host.shown) {
    ASSERT_EQ(s.startAddress, 0);
    ASSERT_EQ(s.horizontalPanning, 8);
    ASSERT_EQ(s.rowOffset, 40);
  }
  for (const std::string& line : rig.recording.transcript) {
    EXPECT_EQ(line.rfind("attr", 0), std::string::npos) << line;
    EXPECT_EQ(line.rfind("crtc 13", 0), std::string::npos) << line;
  }
}

}  // namespace
