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
    const std::vector<std::string> expected = {
        "crtc 0C<-" + c.high, "crtc 0D<-" + c.low, "wait 3DA.3=0", "wait 3DA.3=1",
        "crtc 08<-" + c.preset, "wait 3DA.3=0"};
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
  EXPECT_EQ(shown, origins);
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

TEST(SmoothScroller, OneDownFromRestGlidesNineFramesToEighteen) {
  ScrollRig rig;
  rig.art.canvas.highestRow = 100;
  rig.typeNow("Space");  // skips the pass, holds still
  rig.host.keys.emplace(3, "Down");
  rig.host.keys.emplace(30, "Esc");
  rig.scroller.scrollView();
  const std::vector<int> origins = withoutFinal(rig.origins());
  const auto first = std::find_if(origins.begin(), origins.end(), [](int o) { return o != 0; });
  ASSERT_NE(first, origins.end());
  const std::vector<int> glide(first, first + 9);
  EXPECT_EQ(glide, (std::vector<int>{3, 6, 9, 11, 13, 15, 16, 17, 18}));
  EXPECT_TRUE(std::all_of(first + 9, origins.end(), [](int o) { return o == 18; }));

  // The frames show exactly these origins, row and scanline together.
  const auto shown = std::search(rig.host.frameOrigins.begin(), rig.host.frameOrigins.end(), glide.begin(), glide.end());
  EXPECT_NE(shown, rig.host.frameOrigins.end()) << "the frames did not show the glide 3 ... 18";
}

TEST(SmoothScroller, UpAtTheTopBouncesAndSettlesTwoScanlinesDown) {
  ScrollRig rig;
  rig.art.canvas.highestRow = 100;
  rig.typeNow("Space");
  rig.host.keys.emplace(3, "Up");
  rig.host.keys.emplace(20, "Esc");
  rig.scroller.scrollView();
  const std::vector<int> origins = withoutFinal(rig.origins());
  ASSERT_GE(origins.size(), 12u);
  EXPECT_EQ(origins[origins.size() - 1], 2);
  const auto first = std::find_if(origins.begin(), origins.end(), [](int o) { return o != 0; });
  ASSERT_NE(first, origins.end());
  EXPECT_EQ(std::vector<int>(first, first + 3), (std::vector<int>{1, 2, 2}));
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
  rig.typeNow("Esc");  // typed while drawing: discarded
  rig.host.keys.emplace(10, "x");
  rig.host.keys.emplace(20, "Esc");
  rig.host.keys.emplace(20, "a");
  rig.host.keys.emplace(20, "b");
  rig.scroller.scrollView();
  EXPECT_GE(rig.host.frames(), 20);
  EXPECT_EQ(rig.origins(), (std::vector<int>{0}));
  // One key after the Esc goes with the view; the next stays for the browser.
  ASSERT_TRUE(rig.art.console.keyAvailable());
  EXPECT_EQ(rig.art.console.readKey(), 'b');
}

}  // namespace
