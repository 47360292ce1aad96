// What the viewer tells the host it shows, for the window and terminal
// title: the browser's DOS directory as it changes, the file in the view
// with its SAUCE title, author and group, and the browser again after it.
// A session without faults gives no hint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/emulated/emulated_pc.h"
#include "tests/dos/host_tree.h"
#include "tests/support/key_wait_host.h"
#include "tests/support/recording_host.h"
#include "viewer/program.h"

namespace {

using platform::HostShowing;
using platform::emulated::EmulatedPc;
using Screen = HostShowing::Screen;

// A SAUCE record with the three text fields, filled out the ways files do:
// blanks after the title, zero bytes after the author and the group.
std::string sauced(const std::string& body) {
  const auto field = [](std::string text, std::size_t length, char filler) {
    text.resize(length, filler);
    return text;
  };
  std::string record =
      "SAUCE00" + field("Dawn Over \x82t\xB0", 35, ' ') + field("Ann", 20, '\0') + field("Crew", 20, '\0');
  record.resize(128, '\0');
  return body + "\x1a" + record;
}

struct Seen {
  Screen screen;
  std::string place, title, author, group;
  bool operator==(const Seen&) const = default;
  friend void PrintTo(const Seen& s, std::ostream* out) {
    *out << static_cast<int>(s.screen) << " [" << s.place << "] [" << s.title << "] [" << s.author << "] [" << s.group
         << "]";
  }
};

// Every showing the host is told of, in order.
std::vector<Seen> seenIn(const test_support::RecordingHost& told) {
  std::vector<Seen> seen;
  for (const HostShowing& s : told.showings) seen.push_back({s.screen, s.place, s.title, s.author, s.group});
  return seen;
}

TEST(ShowingTest, TheHostHearsWhatIsShownAsItChanges) {
  dos_test::HostTree tree;
  tree.file("TITLED.ANS", sauced("titled\r\n"));
  tree.dir("SUB");
  tree.file("SUB/PLAIN.ANS", "plain\r\n");

  platform::emulated::EmulatedPcConfig config;
  config.dos.drives = {{'C', tree.root()}};
  config.dos.startDirectory = tree.root();
  EmulatedPc pc(config);
  test_support::KeyWaitHost host;
  pc.setHost(&host);

  // The list at the root: SUB, TITLED.ANS, then the drives.
  host.keys({"Enter",          // into SUB: "..", PLAIN.ANS
             "Down", "Enter",  // view PLAIN.ANS
             "Esc", "Home",
             "Enter",          // ".." back to the root
             "Down", "Enter",  // view TITLED.ANS
             "Esc", "Esc"});
  test_support::RecordingHost told;
  try {
    viewer::runViewer(pc, told);
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }

  const std::vector<Seen> expected = {
      {Screen::Browser, "C:\\", "", "", ""},
      {Screen::Browser, "C:\\SUB", "", "", ""},
      {Screen::ArtFile, "PLAIN.ANS", "", "", ""},
      {Screen::Browser, "C:\\SUB", "", "", ""},
      {Screen::Browser, "C:\\", "", "", ""},
      // The CP437 bytes stay as they are; the front ends turn them into glyphs.
      {Screen::ArtFile, "TITLED.ANS", "Dawn Over \x82t\xB0", "Ann", "Crew"},
      {Screen::Browser, "C:\\", "", "", ""},
  };
  EXPECT_EQ(seenIn(told), expected);
  EXPECT_EQ(told.hints, std::vector<std::string>{});
}

}  // namespace
