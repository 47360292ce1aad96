/*
 * Runs the viewer's start-up code against an emulated PC and checks what it leaves behind for each
 * kind of command-line argument. A rig builds the scroller and its DOS, reader and host, hands
 * them to the start-up object and turns a program exit into a return value. An argument that
 * matches one file is viewed at once and ends the program with code 0; otherwise start-up returns
 * with a directory and file mask set for the browser. Files must be in the temporary folder and
 * keys queued before the run, since it may go straight into the view.
 */
#include "viewer/startup.h"
#include "ansi/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/viewer/scroll_rig.h"

namespace {

// The position of the last transcript line that begins with `prefix`, or -1.
long lastIndexOf(const std::vector<std::string>& transcript, const std::string& prefix) {
  // The index is signed so that the loop can step past 0 and end; an empty transcript starts at -1
  // and skips it.
  for (long i = static_cast<long>(transcript.size()) - 1; i >= 0; --i) {
    // Searching backwards from position 0 can match there alone, so this is a prefix test.
    if (transcript[static_cast<std::size_t>(i)].rfind(prefix, 0) == 0) return i;
  }
  return -1;
}

// Member order matters: scroll and start are declared before startUp because its constructor takes
// them, and start is read after the run for the recorded values.
struct StartUpRig {
  explicit StartUpRig(const std::string& commandTail = {})
      : scroll(commandTail),
        startUp(scroll.recording, scroll.channel, scroll.art.dos, scroll.art.reader, scroll.scroller, start) {}
  // Runs startUp; true when it ended the program, with the exit code.
  std::optional<int> run() {
    // The end of the program arrives as an exception; an empty result means that start-up returned
    // normally.
    try {
      startUp.startUp();
    } catch (const platform::ProgramExit& exit) {
      return exit.code;
    }
    return std::nullopt;
  }
  const std::filesystem::path& folder() { return scroll.art.folder.path(); }
  std::string currentDirectory() { return scroll.art.dos.currentDirectory(); }

  viewer_test::ScrollRig scroll;
  viewer::StartValues start;
  viewer::ViewerStartUp startUp;
};

}  // namespace

TEST(ViewerStartUp, WithoutArgumentRecordsTheStartAndHidesTheCursor) {
  StartUpRig rig;
  // A non-zero fill, so that the check for zeros below proves that start-up cleared the text
  // memory.
  for (uint8_t& b : rig.scroll.art.pc.textMemory()) b = 0x55;
  EXPECT_EQ(rig.run(), std::nullopt);
  EXPECT_EQ(rig.start.startDirectory, "C:\\");
  EXPECT_EQ(rig.start.fileMask, "*.*");
  EXPECT_EQ(rig.start.lastDrive, 'C');
  EXPECT_EQ(rig.startUp.savedVideoMode, 3);
  const auto memory = rig.scroll.art.pc.textMemory();
  EXPECT_TRUE(std::all_of(memory.begin(), memory.end(), [](uint8_t b) { return b == 0; }));
  const auto& transcript = rig.scroll.recording.transcript;
  EXPECT_NE(std::find(transcript.begin(), transcript.end(), "cursor shape 2000"), transcript.end());
  EXPECT_EQ(rig.scroll.art.dos.pendingIoError, 0);
}

TEST(ViewerStartUp, AnArgumentThatIsNotOneFileChoosesDirectoryAndMask) {
  struct Case {
    std::string argument;
    std::string fileMask;
    std::string directory;  // current directory afterwards
    uint16_t pendingIoError;
  };
  // A bare extension gains a star, a name without a dot gains ".*", and long names are cut to
  // eight and three characters. "C:\\ART" without a final backslash counts as a name, so the
  // directory stays at the root; with one it is entered. A bad path or drive still sets the mask
  // but leaves its error pending.
  const std::vector<Case> cases = {
      {"*.ANS", "*.ANS", "C:\\", 0},
      {".ANS", "*.ANS", "C:\\", 0},
      {"README", "README.*", "C:\\", 0},
      {"LONGFILENAME.TEXT", "LONGFILE.TEX", "C:\\", 0},
      {"C:\\ART", "ART.*", "C:\\", 0},
      {"C:\\ART\\", "*.*", "C:\\ART", 0},
      {"ART\\*.ANS", "*.ANS", "C:\\ART", 0},
      {"NOSUCH\\X.ANS", "X.ANS", "C:\\", platform::dos_error::kPathNotFound},
      {"Q:\\X.ANS", "X.ANS", "C:\\", platform::dos_error::kInvalidDrive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    StartUpRig rig(c.argument);
    // Two matches for "*.ANS" here and in ART keep start-up from showing a single file and ending
    // the program.
    rig.scroll.art.folder.write("ONE.ANS", "one");
    rig.scroll.art.folder.write("TWO.ANS", "two");
    std::filesystem::create_directory(rig.folder() / "ART");
    rig.scroll.art.folder.write("ART/A.ANS", "a");
    rig.scroll.art.folder.write("ART/B.ANS", "b");
    EXPECT_EQ(rig.run(), std::nullopt);
    EXPECT_EQ(rig.start.fileMask, c.fileMask);
    EXPECT_EQ(rig.currentDirectory(), c.directory);
    EXPECT_EQ(rig.scroll.art.dos.pendingIoError, c.pendingIoError);
  }
}

TEST(ViewerStartUp, OneFileIsShownAndTheProgramEndsRestored) {
  struct Case {
    std::string name;
    std::string argument;
  };
  // A path longer than 14 characters still opens the file it names.
  for (const Case& c : std::vector<Case>{{"name", "PICTURE.ANS"}, {"long path", "C:\\GALLERY\\PICTURE.ANS"}}) {
    SCOPED_TRACE(c.name);
    StartUpRig rig(c.argument);
    std::filesystem::create_directory(rig.folder() / "GALLERY");
    rig.scroll.art.folder.write("PICTURE.ANS", "here\r\n");
    rig.scroll.art.folder.write("GALLERY/PICTURE.ANS", "here\r\n");
    rig.scroll.host.keys.emplace(5, "Esc");
    EXPECT_EQ(rig.run(), 0);
    // The name keeps the path as it was typed.
    EXPECT_EQ(rig.startUp.selectedName, c.argument);
    // Drawing starts at row 0, so the one line break in the file ends on row 1.
    EXPECT_EQ(rig.scroll.art.canvas.highestRow, 1);
    EXPECT_EQ(rig.scroll.art.dos.pendingIoError, 0);
    // Video mode, cursor, then the music's stop and the end.
    const auto& t = rig.scroll.recording.transcript;
    const long mode = lastIndexOf(t, "video mode 3");
    const long cursor = lastIndexOf(t, "cursor shape 0708");
    const long stop = lastIndexOf(t, "music stop");
    // A missing line gives -1; with this check first, the two comparisons after it also prove that
    // the cursor and music lines were found.
    EXPECT_GE(mode, 0);
    EXPECT_LT(mode, cursor);
    EXPECT_LT(cursor, stop);
    EXPECT_EQ(t.back(), "exit 0");
  }
}

TEST(ViewerStartUp, AMaskWithOneMatchShowsThatFile) {
  // Each file has its own number of lines, so the rows drawn tell which one
  // was opened.
  const std::map<std::string, std::string> files = {
      {"TWO.ANS", "two\r\ntwo\r\n"}, {"README.TXT", "r\r\n"},   {"SUB/TOP.ANS", "top\r\ntop\r\ntop\r\n"},
      {"SUB/ONE.TXT", "one\r\n"},    {"TWIN/TWA.ANS", "a\r\n"}, {"TWIN/TWB.ANS", "b\r\n"},
  };
  struct Case {
    std::string argument;
    std::optional<std::string> selectedName;  // none: the browser opens
    uint16_t highestRow;
  };
  // "TW?.ANS" at the root matches TWO.ANS alone, as the TWIN files lie a folder below.
  // "TWIN\\TW?.ANS" matches two files, so none is drawn and the row stays 0.
  const std::vector<Case> cases = {
      {"TW?.ANS", "TWO.ANS", 2},          {"*.ANS", "TWO.ANS", 2},
      {"SUB\\T*.ANS", "SUB\\TOP.ANS", 3}, {"C:\\SUB\\*.ANS", "C:\\SUB\\TOP.ANS", 3},
      {"TWIN\\TW?.ANS", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    StartUpRig rig(c.argument);
    for (const char* folder : {"SUB", "TWIN"}) std::filesystem::create_directory(rig.folder() / folder);
    for (const auto& [name, text] : files) rig.scroll.art.folder.write(name, text);
    rig.scroll.host.keys.emplace(5, "Esc");
    if (c.selectedName) {
      EXPECT_EQ(rig.run(), 0);
      EXPECT_EQ(rig.startUp.selectedName, *c.selectedName);
    } else {
      EXPECT_EQ(rig.run(), std::nullopt);
      // The folder part is split off: "TWIN\\TW?.ANS" leaves "TW?.ANS" as the mask.
      EXPECT_EQ(rig.start.fileMask, "TW?.ANS");
    }
    EXPECT_EQ(rig.scroll.art.canvas.highestRow, c.highestRow);
    EXPECT_EQ(rig.scroll.art.dos.pendingIoError, 0);
  }
}

TEST(ViewerStartUp, DrivesEndAtTheFirstGap) {
  test_support::TempFolder c, d, f;
  struct Case {
    std::string name;
    std::map<char, std::filesystem::path> drives;
    char lastDrive;
  };
  // With C, D and F present the missing E ends the search, so the last drive is D although F
  // exists.
  const std::vector<Case> cases = {
      {"C alone", {{'C', c.path()}}, 'C'},
      {"C, D and F", {{'C', c.path()}, {'D', d.path()}, {'F', f.path()}}, 'D'},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    platform::emulated::EmulatedPcConfig config;
    config.dos.drives = k.drives;
    config.dos.startDirectory = c.path();
    platform::emulated::EmulatedPc pc(config);
    ansi::ArtRenderer renderer(pc);
    // These names refer to the renderer's own members, so it must outlive the scroller and
    // start-up object built on them.
    auto& [console, dos, canvas, interpreter, reader] = renderer;
    viewer::SmoothScroller scroller(pc, console, canvas);
    viewer::StartValues start;
    platform::QuietHost host;
    viewer::ViewerStartUp startUp(pc, host, dos, reader, scroller, start);
    // Without an argument this returns normally; a program exit would go uncaught here and fail
    // the test.
    startUp.startUp();
    EXPECT_EQ(start.lastDrive, k.lastDrive);
    // Both cases have C and neither has E or A, so these checks hold for each; the letter's case
    // makes no difference.
    EXPECT_TRUE(startUp.driveValid('c'));
    EXPECT_TRUE(startUp.driveValid('C'));
    EXPECT_FALSE(startUp.driveValid('E'));
    EXPECT_FALSE(startUp.driveValid('A'));  // a floppy that is never ready
  }
}
