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
    viewer::runViewer(rig.recording);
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
  EXPECT_EQ(rig.art.canvas.highestRow, 1);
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

TEST(RunViewer, WithoutAFileItSaysSoRestoresAndEnds) {
  viewer_test::ScrollRig rig;
  EXPECT_EQ(runToExit(rig), 0);
  const auto& t = rig.recording.transcript;
  EXPECT_EQ(musicCalls(t), (std::vector<std::string>{"music load zelmuk.hsc", "music start", "music stop",
                                                     "music free", "exit 0"}));
  EXPECT_NE(std::find_if(t.begin(), t.end(), [](const std::string& l) { return l.rfind("notice viewer", 0) == 0; }),
            t.end());
}

}  // namespace
