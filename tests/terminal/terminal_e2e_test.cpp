// The real viewer: in a terminal (a detached tmux session), and --export
// against its own headless screenshots.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/art_rig.h"
#include "tests/terminal/png_reader.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

#ifdef VIEWER_BINARY
constexpr const char* kViewer = VIEWER_BINARY;
#else
constexpr const char* kViewer = nullptr;
#endif

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

struct Outcome {
  int exitCode = -1;
  std::string output;  // stdout and stderr
};

Outcome run(const std::string& command) {
  Outcome result;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string viewerCommand(const fs::path& folder, const std::string& arguments) {
  return "cd " + quoted(folder.string()) + " && " + quoted(kViewer) + " " + arguments;
}

// ---------------------------------------------------------------- export

// The files whose pictures fit one screen, so the headless frame shows all
// of what --export draws: the programs' own screens, the sample art and
// corpus files with blink, control-code glyphs and line-drawing characters.
std::vector<fs::path> screenSizedArt() {
  std::vector<fs::path> files{"art/backdrop/backdrop.ans", "art/logo/logo.ans"};
  for (const char* name :
       {"BLINK.ANS", "US-CANDLES.ANS", "33-SMS.ANS", "BCACID7.ANS", "cp-437-all-characters.txt", "FAUCET.ANS"}) {
    files.push_back(fs::path("../shared/corpus/ansi") / name);
  }
  return files;
}

TEST(ExportE2eTest, ExportedPixelsMatchTheHeadlessScreenshots) {
  if (kViewer == nullptr) GTEST_SKIP() << "the viewer is not part of this build";
  std::vector<fs::path> files = screenSizedArt();
  for (const fs::directory_entry& sample : fs::directory_iterator("art/samples")) {
    if (sample.path().extension() == ".ANS") files.push_back(sample.path());
  }
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    if (!fs::exists(file)) {
      // The corpus sits beside the project, not in it; our own art must be here.
      if (file.string().starts_with("../")) {
        std::cout << "corpus file not found, left out: " << file.string() << '\n';
        continue;
      }
      ADD_FAILURE() << "missing";
      continue;
    }
    TempFolder folder;
    fs::copy_file(file, folder.path() / "ART.ANS");
    // Frame 1 is drawn and not yet scrolled; frame 40 is in the blink-on
    // phase. The frame log says where the origin stood.
    const Outcome headless = run(viewerCommand(folder.path(),
                                               "--frontend=headless --keys='@60 Esc' --frame-log=frames.txt "
                                               "--shot=1:one.png --shot=40:forty.png ART.ANS"));
    ASSERT_EQ(headless.exitCode, 0) << headless.output;
    const Outcome exported = run(viewerCommand(folder.path(), "--export=ART.png ART.ANS"));
    ASSERT_EQ(exported.exitCode, 0) << exported.output;

    const auto image = terminal_test::readRgbPng(folder.path() / "ART.png");
    ASSERT_TRUE(image.has_value());
    // 720 wide, or 640 for a file whose SAUCE record asks for 8-dot cells.
    ASSERT_TRUE(image->width == 720 || image->width == 640) << image->width;
    ASSERT_GE(image->height, 400);
    std::ifstream log(folder.path() / "frames.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    ASSERT_GT(lines.size(), 40u);

    // One screen: the blink-on frame, which stands at the origin. Taller:
    // the first frame, before the scroller moves, with the top 25 rows.
    const bool oneScreen = image->height == 400;
    const std::string shot = oneScreen ? "forty.png" : "one.png";
    const std::string origin = oneScreen ? "40 0 0 " : "1 0 0 ";
    ASSERT_EQ(lines[oneScreen ? 40 : 1].rfind(origin, 0), 0u) << lines[oneScreen ? 40 : 1];
    const auto screen = terminal_test::readRgbPng(folder.path() / shot);
    ASSERT_TRUE(screen.has_value());
    ASSERT_EQ(screen->width, image->width);
    int differing = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < image->width; ++x) differing += image->at(x, y) != screen->at(x, y);
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST(ExportE2eTest, CommandLine) {
  if (kViewer == nullptr) GTEST_SKIP() << "the viewer is not part of this build";
  TempFolder folder;
  folder.write("ONE.ANS", "\x1b[1;31mone\r\n");
  folder.write("two.ans", "two\r\n");

  // Several files into a folder that does not exist yet.
  Outcome result = run(viewerCommand(folder.path(), "--export=thumbs/ ONE.ANS two.ans"));
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(fs::exists(folder.path() / "thumbs/ONE.ANS.png"));
  EXPECT_TRUE(fs::exists(folder.path() / "thumbs/two.ans.png"));

  // 8-dot cells.
  result = run(viewerCommand(folder.path(), "--export=narrow.png --font-width=8 ONE.ANS"));
  EXPECT_EQ(result.exitCode, 0) << result.output;
  const auto narrow = terminal_test::readRgbPng(folder.path() / "narrow.png");
  ASSERT_TRUE(narrow.has_value());
  EXPECT_EQ(narrow->width, 640);
  EXPECT_EQ(narrow->height, 400);

  struct Case {
    const char* name;
    std::string arguments;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {"missing file", "--export=out.png NONE.ANS", 1, "cannot read NONE.ANS"},
      {"one missing among others", "--export=more/ ONE.ANS NONE.ANS", 1, "cannot read NONE.ANS"},
      {"several files, one image", "--export=out.png ONE.ANS two.ans", 2, "--export=FOLDER/"},
      {"no file", "--export=out.png", 2, "needs the art files"},
      {"bad font width", "--export=out.png --font-width=7 ONE.ANS", 2, "expected 8 or 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = run(viewerCommand(folder.path(), c.arguments));
    EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  EXPECT_FALSE(fs::exists(folder.path() / "out.png"));
  EXPECT_TRUE(fs::exists(folder.path() / "more/ONE.ANS.png"));
}

// ---------------------------------------------------------------- terminal

// A tmux server of its own (no user configuration) with one 100x30 pane
// running a plain shell.
class TmuxSession {
 public:
  explicit TmuxSession(const fs::path& folder) : socket_("tma-terminal-test-" + std::to_string(::getpid())) {
    const std::string shell = "env -i PATH=/usr/bin:/bin HOME=" + quoted(folder.string()) +
                              " TERM=xterm-256color COLORTERM=truecolor PS1='ready$ ' sh";
    started_ =
        tmux("new-session -d -s t -x 100 -y 30 -c " + quoted(folder.string()) + " " + quoted(shell)).exitCode == 0;
  }
  ~TmuxSession() { tmux("kill-server"); }
  bool started() const { return started_; }

  Outcome tmux(const std::string& arguments) const { return run("tmux -f /dev/null -L " + socket_ + " " + arguments); }
  void type(const std::string& text) const { tmux("send-keys -t t -l " + quoted(text)); }
  void keys(const std::string& names) const { tmux("send-keys -t t " + names); }
  // The pane as text with its colours (-e); `plain` strips the escapes.
  std::string capture() const { return tmux("capture-pane -p -e -t t").output; }
  static std::string plain(const std::string& screen) {
    return std::regex_replace(screen, std::regex("\x1b\\[[0-9;:]*[A-Za-z]"), "");
  }
  std::string format(const std::string& name) const {
    std::string value = tmux("display-message -p -t t '#{" + name + "}'").output;
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value;
  }

  // Waits up to `seconds` for the pane's text to satisfy `test`.
  template <typename Test>
  bool waitFor(Test test, double seconds = 10) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      if (test(plain(capture()))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  bool waitForText(const std::string& text, double seconds = 10) const {
    return waitFor([&text](const std::string& screen) { return screen.find(text) != std::string::npos; }, seconds);
  }

 private:
  std::string socket_;
  bool started_ = false;
};

// 40 rows, so there is something to scroll: a title, then numbered rows.
std::string tallArt() {
  std::string art = "\x1b[1;33;44mHELLO TERMINAL\x1b[0m \x01\x03\x0e\x18\xb0\xdb\xfe\r\n";
  for (int row = 2; row <= 40; ++row) {
    char line[32];
    std::snprintf(line, sizeof line, "\x1b[%dmROW %02d\r\n", 31 + row % 7, row);
    art += line;
  }
  return art;
}

TEST(TerminalE2eTest, BrowsesShowsScrollsAndGivesTheTerminalBack) {
  if (kViewer == nullptr) GTEST_SKIP() << "the viewer is not part of this build";
  if (run("command -v tmux").exitCode != 0) GTEST_SKIP() << "tmux is not installed";
  TempFolder folder;
  folder.write("TALL.ANS", tallArt());
  TempFolder scratch;  // the shell's notes, out of the browser's sight
  const std::string before = quoted((scratch.path() / "before.txt").string());
  const std::string after = quoted((scratch.path() / "after.txt").string());
  const fs::path pidFile = scratch.path() / "pid.txt";
  TmuxSession session(folder.path());
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.waitForText("ready$"));
  // 80x24, a row short of the PC's screen: the top 24 rows show, which
  // holds the whole browser.
  session.tmux("resize-window -t t -x 80 -y 24");
  session.type("stty -g > " + before + "; printf '\\033]2;before\\033\\\\'; clear");
  session.keys("Enter");
  ASSERT_TRUE(session.waitFor([](const std::string& s) { return s.find("stty") == std::string::npos; }));
  ASSERT_EQ(session.format("pane_title"), "before");

  session.type(std::string(kViewer) + " --frontend=terminal");
  session.keys("Enter");
  // The browser lists the file by its DOS name.
  ASSERT_TRUE(session.waitForText("TALL.ANS")) << session.capture();
  EXPECT_EQ(session.format("alternate_on"), "1");
  EXPECT_EQ(session.format("cursor_flag"), "0");
  EXPECT_TRUE(session.format("pane_title").ends_with("viewer")) << session.format("pane_title");
  // The browser's frame closes on the 24th row.
  EXPECT_TRUE(session.waitFor([](const std::string& s) { return s.find("\u2580\u2580\u2580") != std::string::npos; }))
      << session.capture();
  session.tmux("resize-window -t t -x 100 -y 30");
  // 24-bit colours arrive as such.
  EXPECT_NE(session.capture().find("38;2;"), std::string::npos);

  // The entries: ".." first, then the file.
  session.keys("Down");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  session.keys("Enter");
  // The CP437 pictures and blocks as Unicode, beside the title on its row:
  // both in one capture, since the automatic pass soon moves the row away.
  std::string shown;
  ASSERT_TRUE(session.waitFor([&shown](const std::string& s) {
    shown = s;
    const std::size_t title = s.find("HELLO TERMINAL");
    return title != std::string::npos &&
           s.find("\u263A\u2665\u266B\u2191\u2591\u2588\u25A0", title) != std::string::npos;
  })) << shown;

  // The automatic pass (15 rows down and back, half a second); then the
  // keys scroll: End to the bottom, Home to the top, PgDn with speed.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  session.keys("End");
  EXPECT_TRUE(session.waitFor([](const std::string& s) {
    return s.find("ROW 40") != std::string::npos && s.find("HELLO TERMINAL") == std::string::npos;
  })) << session.capture();
  session.keys("Home");
  EXPECT_TRUE(session.waitFor([](const std::string& s) {
    return s.find("ROW 40") == std::string::npos && s.find("HELLO TERMINAL") != std::string::npos;
  })) << session.capture();
  session.keys("PgDn");
  EXPECT_TRUE(session.waitFor([](const std::string& s) { return s.find("HELLO TERMINAL") == std::string::npos; }, 5))
      << session.capture();

  // Esc leaves the picture for the browser, Esc again ends the program.
  session.keys("Escape");
  ASSERT_TRUE(session.waitForText("TALL.ANS")) << session.capture();
  session.keys("Escape");
  ASSERT_TRUE(session.waitForText("ready$")) << session.capture();
  EXPECT_EQ(session.format("alternate_on"), "0");
  EXPECT_EQ(session.format("cursor_flag"), "1");
  EXPECT_EQ(session.format("pane_title"), "before");
  const std::string normal = TmuxSession::plain(session.capture());
  EXPECT_EQ(normal.find("TALL.ANS"), std::string::npos) << normal;

  // The empty quotes keep the word the test waits for out of the typed
  // command, so the wait ends only when the shell has run it.
  session.type("echo code=$?; stty -g > " + after + "; cmp -s " + before + " " + after + " && echo same-\"\"settings");
  session.keys("Enter");
  EXPECT_TRUE(session.waitForText("same-settings")) << session.capture();
  EXPECT_NE(TmuxSession::plain(session.capture()).find("code=0"), std::string::npos);
}

TEST(TerminalE2eTest, SignalsAndSmallTerminalsGiveTheTerminalBack) {
  if (kViewer == nullptr) GTEST_SKIP() << "the viewer is not part of this build";
  if (run("command -v tmux").exitCode != 0) GTEST_SKIP() << "tmux is not installed";
  TempFolder folder;
  folder.write("TALL.ANS", tallArt());
  TempFolder scratch;  // the shell's notes, out of the browser's sight
  const std::string before = quoted((scratch.path() / "before.txt").string());
  const std::string after = quoted((scratch.path() / "after.txt").string());
  const fs::path pidFile = scratch.path() / "pid.txt";
  TmuxSession session(folder.path());
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.waitForText("ready$"));
  session.type("stty -g > " + before + "; clear");
  session.keys("Enter");

  // The stop signals end the run with 128 + N; SIGQUIT keeps its default
  // course (the shell reports 128 + 3 too).
  struct Case {
    const char* name;
    int signal;
  };
  const Case cases[] = {{"TERM", SIGTERM}, {"HUP", SIGHUP}, {"INT", SIGINT}, {"QUIT", SIGQUIT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(pidFile);
    session.type("sh -c 'echo $$ > " + pidFile.string() + "; exec " + std::string(kViewer) +
                 " --frontend=terminal TALL.ANS' 2>/dev/null; echo code-" + c.name + "=$?; stty -g > " + after +
                 "; cmp -s " + before + " " + after + " && echo same-\"\"" + c.name);
    session.keys("Enter");
    ASSERT_TRUE(session.waitForText("HELLO TERMINAL")) << session.capture();
    int pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
    ::kill(pid, c.signal);
    EXPECT_TRUE(session.waitForText(std::string("same-") + c.name)) << session.capture();
    EXPECT_NE(TmuxSession::plain(session.capture())
                  .find("code-" + std::string(c.name) + "=" + std::to_string(128 + c.signal)),
              std::string::npos)
        << session.capture();
    EXPECT_EQ(session.format("alternate_on"), "0");
    EXPECT_EQ(session.format("cursor_flag"), "1");
    session.type("clear");
    session.keys("Enter");
    ASSERT_TRUE(session.waitFor([](const std::string& s) { return s.find("same-") == std::string::npos; }));
  }

  // Resizing: smaller than the PC's screen shows the top-left part that
  // fits, smaller than 40x12 a notice, large enough again the picture;
  // Ctrl-C is Ctrl-Break, which ends the viewer with 255.
  session.type(std::string(kViewer) + " --frontend=terminal TALL.ANS; echo code=$?");
  session.keys("Enter");
  ASSERT_TRUE(session.waitForText("HELLO TERMINAL")) << session.capture();
  session.tmux("resize-window -t t -x 50 -y 15");
  EXPECT_TRUE(session.waitFor([](const std::string& s) {
    return s.find("HELLO TERMINAL") == 0 && s.find("ROW 15") != std::string::npos &&
           s.find("ROW 16") == std::string::npos;
  })) << session.capture();
  session.tmux("resize-window -t t -x 30 -y 10");
  EXPECT_TRUE(session.waitForText("Terminal too small")) << session.capture();
  session.tmux("resize-window -t t -x 120 -y 40");
  EXPECT_TRUE(session.waitForText("HELLO TERMINAL")) << session.capture();
  EXPECT_EQ(TmuxSession::plain(session.capture()).find("too small"), std::string::npos);
  session.keys("C-c");
  EXPECT_TRUE(session.waitForText("code=255")) << session.capture();
  EXPECT_EQ(session.format("alternate_on"), "0");
  session.type("clear");
  session.keys("Enter");

  // Too small: a message, exit code 1, the terminal untouched.
  // tmux resizes the pane's terminal in its own time: wait until the shell
  // sees the new size.
  session.tmux("resize-window -t t -x 39 -y 20");
  ASSERT_TRUE(session.waitFor([&session](const std::string&) {
    session.type("clear; stty size");
    session.keys("Enter");
    return session.waitForText("20 39", 1);
  }));
  session.type(std::string(kViewer) + " --frontend=terminal TALL.ANS; echo code=$?");
  session.keys("Enter");
  EXPECT_TRUE(session.waitForText("code=1")) << session.capture();
  EXPECT_NE(TmuxSession::plain(session.capture()).find("least 40x12"), std::string::npos) << session.capture();
}

}  // namespace

namespace {

// Row `row` (from 0) of a captured pane's text.
std::string paneRow(const std::string& screen, int row) {
  std::istringstream in(screen);
  std::string line;
  for (int i = 0; i <= row && std::getline(in, line); ++i) {
  }
  return line;
}

// A hint shows where the user looks for a few seconds, then goes: on a
// status line under the PC's screen when the terminal has a row to spare,
// else over the screen's bottom row, whose cells then come back. Standard
// error has it once, as ever.
TEST(TerminalE2eTest, AHintShowsForAFewSecondsWhereTheUserLooks) {
  if (kViewer == nullptr) GTEST_SKIP() << "the viewer is not part of this build";
  if (run("command -v tmux").exitCode != 0) GTEST_SKIP() << "tmux is not installed";
  TempFolder folder;
  folder.write("TALL.ANS", tallArt());
  TempFolder scratch;
  TmuxSession session(folder.path());
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.waitForText("ready$"));
  struct Case {
    const char* name;
    int columns, rows;
    int noticeRow;         // in the pane, from 0
    std::string rowAfter;  // what the row shows once the notice has gone
  };
  const Case cases[] = {
      // The picture centred from row 2: the status line right under it.
      {"a row to spare", 100, 30, 27, ""},
      // The PC's own bottom row: the viewer's 25 rows end there.
      {"no row to spare", 80, 25, 24, "ROW"},
  };
  const std::string hint = " TALL.ANS: 40 rows, showing 25 (--rows=all shows all)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string size = std::to_string(c.rows) + " " + std::to_string(c.columns);
    session.tmux("resize-window -t t -x " + std::to_string(c.columns) + " -y " + std::to_string(c.rows));
    ASSERT_TRUE(session.waitFor([&](const std::string&) {
      session.type("clear; stty size");
      session.keys("Enter");
      return session.waitForText(size, 1);
    }));
    const std::string errors = quoted((scratch.path() / (std::to_string(c.rows) + ".txt")).string());
    session.type("clear; " + std::string(kViewer) + " --frontend=terminal --rows=25 TALL.ANS 2>" + errors +
                 "; echo code=$?");
    session.keys("Enter");
    std::string shown;
    ASSERT_TRUE(session.waitFor([&](const std::string& screen) {
      shown = screen;
      return paneRow(screen, c.noticeRow).find(hint) != std::string::npos &&
             screen.find("HELLO TERMINAL") != std::string::npos;
    })) << shown;
    // White on dark grey.
    EXPECT_NE(session.capture().find("38;2;255;255;255m\x1b[48;2;48;48;48m" + hint), std::string::npos)
        << session.capture();
    ASSERT_TRUE(session.waitFor([&](const std::string& screen) {
      shown = screen;
      return paneRow(screen, c.noticeRow).find("TALL.ANS") == std::string::npos;
    })) << shown;
    const std::string row = paneRow(shown, c.noticeRow);
    EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), c.rowAfter) << shown;
    session.keys("Escape");
    ASSERT_TRUE(session.waitForText("code=0")) << session.capture();
    session.type("cat " + errors);
    session.keys("Enter");
    EXPECT_TRUE(session.waitForText("viewer: TALL.ANS: 40 rows, showing 25 (--rows=all shows all)"))
        << session.capture();
  }
}

// The config file as the viewer finds it: rows = 400 takes effect, the
// command line wins, a bad line is passed over with a word that names the
// file and the line, --no-config reads none (and the export then holds
// every row of the file).
TEST(ConfigFileE2eTest, TheViewerReadsItUnderTheCommandLine) {
  if (kViewer == nullptr) GTEST_SKIP() << "the viewer is not part of this build";
  TempFolder folder;
  fs::create_directories(folder.path() / "xdg" / "textmode-art");
  std::string tall;
  for (int i = 1; i <= 600; ++i) tall += "row " + std::to_string(i) + "\r\n";
  folder.write("TALL.ANS", tall);
  const auto writeConfig = [&](const std::string& text) {
    std::ofstream(folder.path() / "xdg" / "textmode-art" / "config") << text;
  };
  const auto exportHeight = [&](const std::string& options) -> int {
    const Outcome outcome = run("export XDG_CONFIG_HOME=" + quoted((folder.path() / "xdg").string()) + "; " +
                                viewerCommand(folder.path(), options + " --export=OUT.png TALL.ANS"));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    const auto image = terminal_test::readRgbPng(folder.path() / "OUT.png");
    return image ? image->height / 16 : -1;
  };
  writeConfig("# rows for long files\nrows = 400\n");
  EXPECT_EQ(exportHeight(""), 400);
  EXPECT_EQ(exportHeight("--rows=300"), 300);
  EXPECT_EQ(exportHeight("--no-config"), 600);

  writeConfig("rows = 400\nsauce-flags = maybe\ncolour = red\n");
  const Outcome bad = run("export XDG_CONFIG_HOME=" + quoted((folder.path() / "xdg").string()) + "; " +
                          viewerCommand(folder.path(), "--export=OUT.png TALL.ANS"));
  EXPECT_EQ(bad.exitCode, 0) << bad.output;
  const std::string config = (folder.path() / "xdg" / "textmode-art" / "config").string();
  EXPECT_NE(bad.output.find("viewer: " + config +
                            ":2: bad value: --sauce-flags=maybe: expected on or off; line ignored\n"),
            std::string::npos)
      << bad.output;
  EXPECT_NE(bad.output.find("viewer: " + config + ":3: unknown option 'colour'; line ignored\n"), std::string::npos)
      << bad.output;
  EXPECT_EQ(exportHeight(""), 400) << "the good line before the bad ones counts";
  EXPECT_EQ(exportHeight("--no-config"), 600);

  // A window's preference in the file says nothing in a run without a
  // window or an export; the same on the command line is pointed out.
  writeConfig("scale = 2\nsize = 256\n");
  const auto notices = [&](const std::string& options) {
    return run("export XDG_CONFIG_HOME=" + quoted((folder.path() / "xdg").string()) + "; " +
               viewerCommand(folder.path(), "--frontend=headless --max-frames=5 --music= " + options + " TALL.ANS"))
        .output;
  };
  const std::string fromFile = notices("");
  EXPECT_EQ(fromFile.find("apply to"), std::string::npos) << fromFile;
  EXPECT_NE(notices("--scale=3").find("--scale and --fullscreen apply to --frontend=sdl only"), std::string::npos);
  EXPECT_NE(notices("--size=64").find("apply to --export only"), std::string::npos);
}

}  // namespace
