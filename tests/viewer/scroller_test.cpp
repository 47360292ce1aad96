#include "viewer/scroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/viewer/scroll_rig.h"

namespace {

using viewer_test::ScrollRig;

// The calls between the first frame of steering and the final origin 0.
std::vector<int> withoutFinal(std::vector<int> origins) {
  if (!origins.empty()) origins.pop_back();
  return origins;
}

TEST(SmoothScroller, SetDisplayOriginWritesTheStartAddressThenThePresetRowScanInTheRetrace) {
  struct Case {
    uint16_t origin;
    std::string high, low, preset;
  };
  for (const Case& c : std::vector<Case>{{1234, "18", "10", "02"}, {3600, "46", "50", "00"}, {15, "00", "00", "0F"}}) {
    SCOPED_TRACE(c.origin);
    ScrollRig rig;
    rig.scroller.setDisplayOrigin(c.origin);
    const std::vector<std::string> expected = {"crtc 0C<-" + c.high, "crtc 0D<-" + c.low,    "wait 3DA.3=0",
                                               "wait 3DA.3=1",       "crtc 08<-" + c.preset, "wait 3DA.3=1",
                                               "wait 3DA.3=0"};
    EXPECT_EQ(rig.recording.transcript, expected);
  }
}

TEST(SmoothScroller, EveryCallShowsOneFrameWithItsRowAndScanline) {
  ScrollRig rig;
  const std::vector<int> origins = {0, 3, 15, 16, 31, 32, 1200, 3680};
  for (const int origin : origins) rig.scroller.setDisplayOrigin(static_cast<uint16_t>(origin));
  rig.scroller.setDisplayOrigin(0);
  // Frame k + 1 shows what call k set.
  ASSERT_GE(rig.host.frameOrigins.size(), origins.size() + 1);
  const std::vector<int> shown(rig.host.frameOrigins.begin() + 1,
                               rig.host.frameOrigins.begin() + 1 + static_cast<std::ptrdiff_t>(origins.size()));
  // On a VGA the start address is taken at the start of the vertical retrace
  // and the preset row scan at the start of the frame; a machine that takes
  // both at the frame start pairs each row with the previous call's scanline.
  EXPECT_EQ(shown, origins) << "frames pair the start address and preset row scan of different calls";
}

TEST(SmoothScroller, AutomaticPassRunsDownAndBackThenSteers) {
  ScrollRig rig;
  rig.art.canvas.highestRow = 26;
  rig.host.keys.emplace(8, "Esc");
  rig.scroller.scrollView();
  const std::vector<int> origins = rig.origins();
  ASSERT_GE(origins.size(), 6u);
  EXPECT_EQ(std::vector<int>(origins.begin(), origins.begin() + 4), (std::vector<int>{0, 16, 16, 0}));
  EXPECT_TRUE(std::all_of(origins.begin() + 4, origins.end(), [](int o) { return o == 0; }));
}

TEST(SmoothScroller, AKeyOnTheWayDownStopsThePassWhereItIs) {
  ScrollRig rig;
  rig.art.canvas.highestRow = 100;
  rig.host.keys.emplace(5, "Down");  // an extended key: no push
  rig.host.keys.emplace(20, "Esc");
  rig.scroller.scrollView();
  const std::vector<int> origins = withoutFinal(rig.origins());
  ASSERT_GE(origins.size(), 10u);
  // 0, 16, 32, ... down to the row where the key came, then steering holds
  // still there.
  const int stop = origins.back();
  EXPECT_GT(stop, 0);
  ASSERT_EQ(stop % 16, 0);
  const std::size_t steps = static_cast<std::size_t>(stop / 16);
  for (std::size_t i = 0; i < origins.size(); ++i) {
    EXPECT_EQ(origins[i], static_cast<int>(std::min(i, steps)) * 16) << "call " << i;
  }
  EXPECT_EQ(rig.origins().back(), 0);
}

TEST(SmoothScroller, EscTypedDuringTheDrawingEndsAfterOneFrame) {
  ScrollRig rig;
  rig.art.canvas.highestRow = 100;
  rig.typeNow("Esc");
  rig.scroller.scrollView();
  EXPECT_EQ(rig.origins(), (std::vector<int>{0, 0}));
}

// Runs a tall view that rests at the top, pushes `key` once in the frame
// `frame`, and ends with Esc; the calls from the first move on.
struct Push {
  std::vector<int> moves;
  std::vector<int> frames;
};
Push pushOnce(const std::string& key, int frame) {
  ScrollRig rig;
  rig.art.canvas.highestRow = 100;
  rig.typeNow("Space");  // skips the pass and holds still
  rig.host.keys.emplace(frame, key);
  rig.host.keys.emplace(frame + 30, "Esc");
  rig.scroller.scrollView();
  const std::vector<int> origins = withoutFinal(rig.origins());
  const auto first = std::find_if(origins.begin(), origins.end(), [](int o) { return o != 0; });
  return {std::vector<int>(first, origins.end()), rig.host.frameOrigins};
}

// The friction counter runs on from the start of steering, so where it
// stands when the key comes depends on the frame: one of three frames in a
// row meets it at 0.
std::vector<Push> pushInEachFrictionPhase(const std::string& key) {
  std::vector<Push> pushes;
  for (int frame = 20; frame < 23; ++frame) pushes.push_back(pushOnce(key, frame));
  return pushes;
}

TEST(SmoothScroller, OneDownFromRestGlidesNineFramesToEighteen) {
  const std::vector<int> glide = {3, 6, 9, 11, 13, 15, 16, 17, 18};
  int matches = 0;
  for (const Push& push : pushInEachFrictionPhase("Down")) {
    ASSERT_GE(push.moves.size(), 12u);
    if (std::vector<int>(push.moves.begin(), push.moves.begin() + 9) != glide) continue;
    ++matches;
    EXPECT_TRUE(std::all_of(push.moves.begin() + 9, push.moves.end(), [](int o) { return o == 18; }));
    // The frames show exactly these origins, row and scanline together.
    EXPECT_NE(std::search(push.frames.begin(), push.frames.end(), glide.begin(), glide.end()), push.frames.end())
        << "the frames did not show the glide 3 ... 18";
  }
  EXPECT_EQ(matches, 1);
}

TEST(SmoothScroller, UpAtTheTopBouncesAndSettlesTwoScanlinesDown) {
  int matches = 0;
  for (const Push& push : pushInEachFrictionPhase("Up")) {
    ASSERT_GE(push.moves.size(), 3u);
    EXPECT_EQ(push.moves.front(), 1);  // -3 bounced to 0 with velocity 1
    if (std::vector<int>(push.moves.begin(), push.moves.begin() + 3) != std::vector<int>{1, 2, 2}) continue;
    ++matches;
    EXPECT_EQ(push.moves.back(), 2);
  }
  EXPECT_EQ(matches, 1);
}

TEST(SmoothScroller, HomeAndEndJumpAndStop) {
  ScrollRig rig;
  rig.art.canvas.highestRow = 100;
  rig.typeNow("Space");
  rig.host.keys.emplace(3, "End");
  rig.host.keys.emplace(8, "Home");
  rig.host.keys.emplace(12, "Esc");
  rig.scroller.scrollView();
  const std::vector<int> origins = withoutFinal(rig.origins());
  std::vector<int> distinct;
  for (const int o : origins) {
    if (distinct.empty() || distinct.back() != o) distinct.push_back(o);
  }
  EXPECT_EQ(distinct, (std::vector<int>{0, 1200, 0}));
}

TEST(SmoothScroller, RepeatedPagePushesSaturateAndBounceAtTheEnd) {
  ScrollRig rig;
  rig.art.canvas.highestRow = 255;
  rig.typeNow("Space");
  for (int frame = 3; frame < 15; ++frame) rig.host.keys.emplace(frame, "PgDn");
  rig.host.keys.emplace(400, "Esc");
  rig.scroller.scrollView();
  const std::vector<int> origins = withoutFinal(rig.origins());
  const int maxOrigin = (255 - 25) * 16;
  EXPECT_TRUE(std::all_of(origins.begin(), origins.end(), [&](int o) { return o >= 0 && o <= maxOrigin; }));
  // Straight down to the end without a step back, then a bounce.
  const auto end = std::find(origins.begin(), origins.end(), maxOrigin);
  ASSERT_NE(end, origins.end());
  EXPECT_TRUE(std::is_sorted(origins.begin(), end + 1));
  EXPECT_LT(*(end + 1), maxOrigin);
  // The fastest step is at most 127 scanlines a frame.
  for (auto it = origins.begin() + 1; it != end; ++it) EXPECT_LE(*it - *(it - 1), 127);
}

TEST(SmoothScroller, AShortCanvasWaitsForEscAndDiscardsTheFirstKey) {
  ScrollRig rig;
  rig.art.canvas.highestRow = 25;
  // Typed while the file was drawn: the first Esc is discarded, x ignored,
  // the second Esc ends the view, a goes with it and b stays for the browser.
  for (const char* key : {"Esc", "x", "Esc", "a", "b"}) rig.typeNow(key);
  rig.art.pc.waitMilliseconds(600);
  rig.scroller.scrollView();
  EXPECT_EQ(rig.origins(), (std::vector<int>{0}));
  ASSERT_TRUE(rig.art.console.keyAvailable());
  EXPECT_EQ(rig.art.console.readKey(), 'b');
}

TEST(SmoothScroller, AShortCanvasIgnoresEverythingButEsc) {
  ScrollRig rig;
  rig.art.canvas.highestRow = 3;
  rig.host.keys.emplace(10, "Down");
  rig.host.keys.emplace(20, "End");
  rig.host.keys.emplace(30, "Esc");
  rig.scroller.scrollView();
  EXPECT_GE(rig.host.frames(), 30);
  EXPECT_EQ(rig.origins(), (std::vector<int>{0}));
}

}  // namespace
