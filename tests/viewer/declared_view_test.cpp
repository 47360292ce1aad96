/*
 * Runs the whole viewer on an emulated PC and checks that the picture follows what the art file's
 * SAUCE record or the settings ask for. A recording host notes the look and time of each frame,
 * then hands the frame on to the rig's scripted key host, so a frame's index in the record lines
 * up with the frame numbers the keys are set for. The tests read windows of frames between two
 * keys, leaving a margin for the screen to change. The row limit test reads the rig's own frame
 * origins instead.
 */
#include "viewer/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/emulated/vga/scan_out.h"
#include "tests/support/sauce_fixture.h"
#include "tests/viewer/scroll_rig.h"

namespace {

using test_support::SauceFields;
using test_support::withSauce;

// What every frame showed of the first cell, and its timing.
struct FrameLook {
  bool blinkEnabled;
  bool nineDot;
  // Depends on the blink mode: attribute bit 7 adds 8 to the colour only while blinking is off.
  uint8_t background;
  bool hidden;
  // Emulated time, so rates worked out from it do not depend on the speed of the machine running
  // the test.
  uint64_t ns;
};

class LookingHost final : public platform::emulated::Host {
 public:
  explicit LookingHost(viewer_test::KeyScriptHost& keys) : keys_(keys) {}
  void frameScannedOut(platform::emulated::EmulatedPc& pc, const platform::emulated::ScannedFrame& frame) override {
    std::array<platform::emulated::ScanCell, 1> cell{};
    platform::emulated::scanTextRow(frame, pc.textMemory(), frame.startAddress, cell);
    looks.push_back({(frame.attributeModeControl & platform::kAttributeBlinkEnableBit) != 0, frame.nineDotCharacters,
                     cell[0].background, cell[0].hidden, pc.nowNs()});
    // Handed on after recording, so the frame is kept even if this call ends the run with an
    // exception.
    keys_.frameScannedOut(pc, frame);
  }
  std::vector<FrameLook> looks;

 private:
  viewer_test::KeyScriptHost& keys_;
};

// Runs the viewer to its end with `settings`; its frames.
std::vector<FrameLook> runLooking(viewer_test::ScrollRig& rig, const ansi::Settings& settings) {
  LookingHost host(rig.host);
  rig.art.pc.setHost(&host);
  try {
    viewer::runViewer(rig.recording, rig.channel, settings);
  } catch (const platform::ProgramExit&) {
  }
  // The recording host is local to this function, so the PC must not keep a pointer to it.
  rig.art.pc.setHost(&rig.host);
  return host.looks;
}

TEST(DeclaredView, IceColoursStaySteadyInTheViewAndBlinkComesBackInTheBrowser) {
  SauceFields ice;
  ice.tFlags = test_support::kIceColours;
  ansi::Settings off;
  off.sauceFlags = false;
  struct Case {
    const char* name;
    ansi::Settings settings;
    bool steady;
  };
  const Case cases[] = {{"flags on", {}, true}, {"--sauce-flags=off", off, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    viewer_test::ScrollRig rig;
    // A full screen of blinking cells on light grey.
    rig.art.folder.write("ICE.ANS", withSauce("\x1b[5;47m" + std::string(80 * 25, ' '), ice));
    // The browser lists ICE.ANS first: Enter shows it, Esc goes back, Esc ends.
    rig.host.keys.emplace(10, "Enter");
    rig.host.keys.emplace(70, "Esc");
    rig.host.keys.emplace(120, "Esc");
    const std::vector<FrameLook> looks = runLooking(rig, c.settings);
    ASSERT_GT(looks.size(), 110u);
    // 40 frames of the view: both phases of the 32-frame blink.
    for (std::size_t f = 25; f < 65; ++f) {
      SCOPED_TRACE(f);
      EXPECT_EQ(looks[f].blinkEnabled, !c.steady);
      if (c.steady) {
        // Light grey is 7, and the blink bit read as intensity adds 8, which gives 15.
        EXPECT_EQ(looks[f].background, 15);
        EXPECT_FALSE(looks[f].hidden);
      } else {
        EXPECT_EQ(looks[f].background, 7);
      }
    }
    if (!c.steady) {
      EXPECT_TRUE(std::any_of(looks.begin() + 25, looks.begin() + 65, [](const FrameLook& l) { return l.hidden; }));
    }
    // The browser again, blinking as DOS left it.
    for (std::size_t f = 90; f < 115; ++f) EXPECT_TRUE(looks[f].blinkEnabled) << f;
    const auto& t = rig.recording.transcript;
    // The transcript shows one switch to steady colours and one back; with the flags ignored the
    // viewer makes neither call.
    EXPECT_EQ(std::count(t.begin(), t.end(), "blink enable 0"), c.steady ? 1 : 0);
    EXPECT_EQ(std::count(t.begin(), t.end(), "blink enable 1"), c.steady ? 1 : 0);
  }
}

TEST(DeclaredView, EightDotFilesShow640DotsAt70Hz) {
  SauceFields eight;
  eight.tFlags = test_support::kEightDot;
  viewer_test::ScrollRig rig("EIGHT.ANS");
  rig.art.folder.write("EIGHT.ANS", withSauce("eight dots", eight));
  rig.host.keys.emplace(60, "Esc");
  const std::vector<FrameLook> looks = runLooking(rig, {});
  ASSERT_GT(looks.size(), 55u);
  for (std::size_t f = 5; f < 55; ++f) EXPECT_FALSE(looks[f].nineDot) << f;
  // Frames 14 to 54 span 40 frame periods.
  const double seconds = static_cast<double>(looks[54].ns - looks[14].ns) / 1e9;
  // The 25.175 MHz dot clock over 800 x 449 dots gives 70.086 Hz. Eight-dot characters left on the
  // 28.322 MHz clock would run at about 78.8 Hz and fail here.
  EXPECT_NEAR(40 / seconds, 70.086, 0.005);
  // What the window would show: 640 dots a row.
  platform::emulated::ScannedFrame frame = rig.art.pc.currentRegisters();
  frame.nineDotCharacters = looks[30].nineDot;
  platform::emulated::TextScan scan;
  platform::emulated::scanText(frame, rig.art.pc.textMemory(), scan);
  EXPECT_EQ(scan.width(), 640);
}

TEST(DeclaredView, EndReachesTheLastRowTheCanvasHoldsAndACutFileSaysSoOnce) {
  ansi::Settings tall;
  // More than the file's 600 rows, so nothing is cut and no hint is due.
  tall.rowLimit = 819;
  struct Case {
    const char* name;
    ansi::Settings settings;
    int lastTopRow;
    std::vector<std::string> hints;
  };
  const Case cases[] = {
      {"default", {}, 255 - 25, {"TALL.ANS: 600 rows, showing 255 (--rows=all shows all)"}},
      {"--rows=819", tall, 600 - 25, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    viewer_test::ScrollRig rig("TALL.ANS");
    rig.art.folder.write("TALL.ANS", test_support::numberedRows(600));
    rig.host.keys.emplace(5, "Space");  // stops the automatic pass
    rig.host.keys.emplace(20, "End");
    rig.host.keys.emplace(60, "Esc");
    try {
      viewer::runViewer(rig.recording, rig.channel, c.settings);
    } catch (const platform::ProgramExit&) {
    }
    const std::vector<int>& origins = rig.host.frameOrigins;
    ASSERT_GT(origins.size(), 50u);
    // Origins are in scan lines, 16 a row: top row 230 is 3680 and 575 is 9200. The maximum
    // catches a scroll past the end in any frame.
    EXPECT_EQ(*std::max_element(origins.begin(), origins.end()), c.lastTopRow * 16);
    // Frame 45 lies between End at 20 and Esc at 60, so the view must have come to rest on the
    // last screen.
    EXPECT_EQ(origins[45], c.lastTopRow * 16);
    // Comparing the whole list also fails on a repeated hint.
    EXPECT_EQ(rig.channel.hints, c.hints);
  }
}

}  // namespace
