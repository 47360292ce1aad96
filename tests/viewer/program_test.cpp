#include "viewer/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/viewer/scroll_rig.h"

namespace {

// Runs the program to its end; the exit code.
int runToExit(viewer_test::ScrollRig& rig) {
  try {
    viewer::runViewer(rig.recording, rig.channel);
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  }
  ADD_FAILURE() << "runViewer returned";
  return -1;
}

// The music kit's calls of the transcript, in order.
std::vector<std::string> musicCalls(const std::vector<std::string>& transcript) {
  std::vector<std::string> calls;
  for (const std::string& line : transcript) {
    if (line.rfind("music ", 0) == 0 || line.rfind("exit ", 0) == 0) calls.push_back(line);
  }
  return calls;
}

TEST(RunViewer, OneFileIsShownAndEverythingEndsThroughTheMusicStop) {
  viewer_test::ScrollRig rig("ART.ANS");
  rig.art.folder.write("ART.ANS", "\x1b[1;31mred\r\n");
  rig.host.keys.emplace(10, "Esc");
  EXPECT_EQ(runToExit(rig), 0);
  EXPECT_EQ(musicCalls(rig.recording.transcript),
            (std::vector<std::string>{"music load zelmuk.hsc", "music start", "music stop", "exit 0"}));
}

TEST(RunViewer, CtrlBreakDuringTheViewStopsTheMusicAndExits255) {
  viewer_test::ScrollRig rig("TALL.ANS");
  std::string tall;
  for (int i = 0; i < 60; ++i) tall += "row\r\n";
  rig.art.folder.write("TALL.ANS", tall);
  rig.host.keys.emplace(10, "Ctrl-Break");
  EXPECT_EQ(runToExit(rig), 255);
  EXPECT_EQ(musicCalls(rig.recording.transcript),
            (std::vector<std::string>{"music load zelmuk.hsc", "music start", "music stop", "exit 255"}));
}

TEST(RunViewer, EscInTheBrowserFadesTheMusicAndWritesTheBanner) {
  viewer_test::ScrollRig rig;
  rig.art.folder.write("ART.ANS", "art");
  rig.host.keys.emplace(10, "Esc");
  EXPECT_EQ(runToExit(rig), 0);
  const auto& t = rig.recording.transcript;
  EXPECT_EQ(musicCalls(t), (std::vector<std::string>{"music load zelmuk.hsc", "music start", "music fade", "music stop",
                                                     "music free", "exit 0"}));
  const auto fade = std::find(t.begin(), t.end(), "music fade");
  const auto stop = std::find(t.begin(), t.end(), "music stop");
  EXPECT_NE(std::find(fade, stop, "wait 2000 ms"), stop) << "no 2000 ms pause between fade and stop";
  EXPECT_NE(std::find(t.begin(), t.end(), std::string("notice ") + viewer::kClosingBanner), t.end());

  // On the screen that the mode set cleared: the banner at the top left in red.
  const std::string banner = viewer::kClosingBanner;
  for (std::size_t i = 0; i < banner.size(); ++i) {
    EXPECT_EQ(rig.art.pc.textMemory()[i * 2], static_cast<uint8_t>(banner[i])) << i;
    EXPECT_EQ(rig.art.pc.textMemory()[i * 2 + 1] & 0x8F, 0x04) << i;
  }
}

TEST(RunViewer, AFileChosenInTheBrowserIsShownAndTheBrowserComesBack) {
  viewer_test::ScrollRig rig;
  std::string tall;
  for (int i = 1; i <= 40; ++i) tall += "row " + std::to_string(i) + "\r\n";
  rig.art.folder.write("ART.ANS", tall);
  // The list holds ART.ANS first, then the drive: Enter shows it, the pass
  // runs down and back, Esc leaves the view and Esc the browser.
  rig.host.keys.emplace(10, "Enter");
  rig.host.keys.emplace(80, "Esc");
  rig.host.keys.emplace(120, "Esc");
  EXPECT_EQ(runToExit(rig), 0);
  const std::vector<int> origins = viewer_test::originCalls(rig.recording.transcript);
  // The automatic pass reached the bottom of the 40 rows.
  EXPECT_NE(std::find(origins.begin(), origins.end(), (40 - 25) * 16), origins.end());
  EXPECT_EQ(origins.back(), 0);
}

}  // namespace
