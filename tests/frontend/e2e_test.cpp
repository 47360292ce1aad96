// The programs as the user starts them, through the headless front end.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "frontend/picture/png.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The outcome of one run: exitCode is -1 when the process did not end by exiting, and errors holds
// everything that went to standard error.
struct Result {
  int exitCode;
  std::string errors;
};

class FrontendE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test_support::makeTempFolder("frontend_e2e"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Joins the name to the test's own folder without creating anything, so it serves both for
  // outputs still to be written and for checking them afterwards.
  fs::path file(const char* name) const { return dir_ / name; }

  // Runs the binary through the shell and waits for it. The binary is put in single quotes here,
  // but the arguments go in as they are, so callers quote paths themselves and can add
  // redirections such as </dev/null. Neither may bring an unbalanced single quote. Both output
  // files are overwritten by the next run, so errors is read back before returning.
  Result run(const std::string& binary, const std::string& arguments) {
    const fs::path errors = dir_ / "stderr.txt";
    const std::string command =
        "'" + binary + "' " + arguments + " >'" + (dir_ / "stdout.txt").string() + "' 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(errors);
    // system() returns a wait status, not the exit code: on Linux an exit with 3 arrives as 768,
    // so it has to be unpacked before the tests can compare it.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(std::istreambuf_iterator<char>(in), {})};
  }

  fs::path dir_;
};

TEST_F(FrontendE2eTest, LogoshowWritesItsFramesAndEndsOnAKey) {
  const Result result = run(TMA_LOGOSHOW_BINARY,
                            "--frontend=headless --keys='@40 Space' --max-frames=2000"
                            " --frame-log='" +
                                file("frames.log").string() +
                                "'"
                                " --dump=10:'" +
                                file("ten.bin").string() +
                                "'"
                                " --shot=10:'" +
                                file("ten.png").string() + "'");
  // Zero shows that the key ended the program; reaching the limit of 2000 frames would end the run
  // with 3.
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  ASSERT_TRUE(fs::exists(file("ten.bin")));
  // 131072 bytes are 128 KiB, the whole text memory and not just the 4000 bytes of one 80x25
  // screen.
  EXPECT_EQ(fs::file_size(file("ten.bin")), 131072u);
  EXPECT_TRUE(platform::emulated::readPng(file("ten.png")).has_value());
  std::ifstream log(file("frames.log"));
  int lines = 0;
  for (std::string line; std::getline(log, line);) ++lines;
  // The key comes at frame 40; the program sees it within a few frames.
  EXPECT_GT(lines, 40);
  // If the key were lost, the log would grow on towards 2000 lines.
  EXPECT_LT(lines, 60);
}

TEST_F(FrontendE2eTest, ExitCodesOfTheWaysARunEnds) {
  struct Case {
    const char* name;
    std::string arguments;
    int exitCode;
  };
  // 2 stands for a command line that is refused, 3 for a run the runner stops, 4 for an output
  // that was not written; 0 and 255 here come from the program or from help and version. A failed
  // output outranks the other endings: with --max-frames=5 alone the run gives 3, but with a dump
  // due at frame 10 it gives 4.
  const Case cases[] = {
      {"program's own code", "--frontend=headless --keys='@3 Esc'", 0},
      {"Ctrl-Break", "--frontend=headless --keys='@3 Ctrl-Break'", 255},
      {"waiting with no keys left", "--frontend=headless --keys='@3 x'", 3},
      {"frame limit", "--frontend=headless --max-frames=5", 3},
      {"bad option", "--frontend=headless --keys=Escape", 2},
      {"unknown option", "--colour", 2},
      {"unknown one-letter option", "-v", 2},
      {"a word with a dash", "-x FILE.ANS", 2},
      {"drive folder missing", "--frontend=headless --drive=D:/no/such/folder", 2},
      {"output folder missing", "--frontend=headless --keys='@3 Esc' --shot=1:/no/such/folder/x.png", 4},
      {"shot of a frame never reached",
       "--frontend=headless --max-frames=5 --dump=10:'" + (dir_ / "late.bin").string() + "'", 4},
      {"two outputs on standard output", "--frontend=headless --dump=1:- --frame-log=-", 2},
      {"help", "--help", 0},
      {"version", "--version", 0},
      {"help in one letter", "-h", 0},
      {"version in one letter", "-V", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result result = run(TMA_DEMO_BINARY, c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.errors;
    // Endings brought about by the runner must say why on standard error. 0 and 255 are left out,
    // since a program may end with them without a word.
    if (c.exitCode == 2 || c.exitCode == 3 || c.exitCode == 4) {
      EXPECT_FALSE(result.errors.empty());
    }
  }
}

// Without a window and without a terminal the run ends at once with one
// line that says why and what to try; a display server that never answers
// holds it no longer than its bounded wait (`timeout` turns a hang into a
// failure here, exit 124).
TEST_F(FrontendE2eTest, NoWindowAndNoTerminalEndsWithOneLine) {
  // A Unix socket that listens but never accepts: the kernel completes the connection from the
  // backlog, so the client connects and then waits for an answer that does not come.
  const fs::path silent = dir_ / "silent";
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed and one byte is held back, so the path stays terminated even when
  // strncpy fills the rest.
  std::strncpy(address.sun_path, silent.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(server, 4), 0);
  struct Case {
    const char* name;
    std::string environment;
    std::string arguments;
    std::string expected;
  };
  // The newline is part of the expected text. As the whole of standard error is compared for
  // equality, a second line would fail the test.
  const std::string hint = "; try --frontend=terminal or --frontend=headless\n";
  // A display number that no server on this machine has taken (a test host
  // may run an Xvfb of its own).
  int number = 87;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  const std::string dead = ":" + std::to_string(number);
  // The environment column is handed to env, so it can hold assignments as well as -u options.
  // When --frontend=sdl names the front end, the message leaves out the half about standard input,
  // because the terminal was not up for choice.
  const Case cases[] = {
      {"dead display", "DISPLAY=" + dead, "",
       "cannot open a window (DISPLAY=" + dead + ": no X server) and standard input is not a terminal" + hint},
      {"no display", "-u DISPLAY -u WAYLAND_DISPLAY", "",
       "cannot open a window (neither DISPLAY nor WAYLAND_DISPLAY is set) and standard input is "
       "not a terminal" +
           hint},
      {"sdl asked for", "DISPLAY=" + dead, "--frontend=sdl",
       "cannot open a window (DISPLAY=" + dead + ": no X server)" + hint},
      {"silent server", "DISPLAY=" + silent.string() + ":0", "",
       "cannot open a window (DISPLAY=" + silent.string() +
           ":0: the X server does not answer) and standard input is not a terminal" + hint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The binary given to run() is timeout here, and the demo is quoted by hand inside the
    // arguments. Reading from /dev/null makes sure that standard input is no terminal, even when
    // the tests are started from one.
    const Result result =
        run("timeout", "10 env " + c.environment + " '" + TMA_DEMO_BINARY + "' " + c.arguments + " </dev/null");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errors, "frontend_demo: " + c.expected);
  }
  // The socket has to stay open until the last case has run; closed earlier, it would refuse the
  // connection instead of staying silent.
  close(server);
}

// An option of the headless runner alone chooses it: no window is tried
// (none could open here), the option does what it says.
TEST_F(FrontendE2eTest, HeadlessOptionsWithoutAFrontEndChooseTheHeadlessRunner) {
  struct Case {
    const char* name;
    std::string arguments;
    int exitCode;
    const char* output;  // a file the option writes, or nothing
    bool configNamesSdl = false;
  };
  const std::string out = dir_.string();
  fs::create_directories(dir_ / "xdg" / "textmode-art");
  // Written once for the whole table, but only the case with configNamesSdl points XDG_CONFIG_HOME
  // at it. That case shows that a headless option on the command line wins over the front end
  // named in the file.
  std::ofstream(dir_ / "xdg" / "textmode-art" / "config") << "frontend = sdl\n";
  // The cases that send Esc end with the demo's own 0. The others give it no key, so the runner
  // stops it with 3, and a shot or dump of frame 0 must have been written by then.
  const Case cases[] = {
      {"--keys", "--keys='@3 Esc'", 0, nullptr},
      {"over the config file's front end", "--max-frames=5", 3, nullptr, true},
      {"--max-frames", "--max-frames=5", 3, nullptr},
      {"--shot", "--shot=0:'" + out + "/shot.png'", 3, "shot.png"},
      {"--dump", "--dump=0:'" + out + "/memory.bin'", 3, "memory.bin"},
      {"--frame-log", "--keys='@3 Esc' --frame-log='" + out + "/frames.log'", 0, "frames.log"},
      {"--wav", "--keys='@3 Esc' --wav='" + out + "/sound.wav'", 0, "sound.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string config = c.configNamesSdl ? "XDG_CONFIG_HOME='" + (dir_ / "xdg").string() + "' " : "";
    const Result result = run("timeout", "20 env -u DISPLAY -u WAYLAND_DISPLAY " + config + "'" +
                                             std::string(TMA_DEMO_BINARY) + "' " + c.arguments + " </dev/null");
    EXPECT_EQ(result.exitCode, c.exitCode) << result.errors;
    // An attempt at a window would fail with "cannot open a window", and "apply to" belongs to the
    // warning checked at the end of this test; neither may appear.
    EXPECT_EQ(result.errors.find("window"), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("apply to"), std::string::npos) << result.errors;
    if (c.output != nullptr) {
      EXPECT_TRUE(fs::exists(file(c.output)));
    }
  }
  // Named, another front end keeps them and says they do nothing there.
  const Result named = run("timeout", "20 env -u DISPLAY -u WAYLAND_DISPLAY '" + std::string(TMA_DEMO_BINARY) +
                                          "' --frontend=terminal --max-frames=5 </dev/null");
  EXPECT_NE(named.errors.find("apply to --frontend=headless only"), std::string::npos) << named.errors;
}

// Words that the program never reads are named, in the viewer's words.
TEST_F(FrontendE2eTest, LogoshowNamesTheArgumentsItIgnores) {
  // The shell passes two arguments, "foo" and "bar baz"; the message joins them with blanks, so
  // their border is no longer visible in it.
  const Result result = run(TMA_LOGOSHOW_BINARY, "--frontend=headless --max-frames=3 foo 'bar baz'");
  EXPECT_EQ(result.exitCode, 3) << result.errors;
  EXPECT_NE(result.errors.find("logoshow: foo bar baz: ignored; logoshow takes no arguments\n"), std::string::npos)
      << result.errors;
  const Result none = run(TMA_LOGOSHOW_BINARY, "--frontend=headless --max-frames=3");
  EXPECT_EQ(none.errors.find("ignored"), std::string::npos) << none.errors;
}

// SDL (and the libraries behind it) is opened only for a window or a sound.
TEST_F(FrontendE2eTest, RunsWithoutAWindowNeverOpenSdl) {
  for (const char* arguments : {"--version", "--help", "--frontend=headless --max-frames=3"}) {
    SCOPED_TRACE(arguments);
    // LD_DEBUG=files makes the glibc loader report on standard error each library it loads,
    // including those opened while the program runs. The libstdc++ check proves that the report is
    // there; without it, the missing libSDL2 would prove nothing.
    const Result result = run("env", "LD_DEBUG=files '" + std::string(TMA_DEMO_BINARY) + "' " + arguments);
    EXPECT_NE(result.errors.find("libstdc++"), std::string::npos) << "LD_DEBUG said nothing";
    EXPECT_EQ(result.errors.find("libSDL2"), std::string::npos);
  }
}

TEST_F(FrontendE2eTest, HostPathsReachTheProgramAsDosPaths) {
  fs::create_directories(dir_ / "Art Pack");
  std::ofstream(dir_ / "Art Pack" / "Some Long Name.ans") << "x";
  // The single quotes keep the shell from expanding *.ANS, so the program gets the mask itself:
  // its folder is turned into the DOS form and the mask stays.
  const Result result = run(TMA_DEMO_BINARY, "--frontend=headless --drive=D:'" + dir_.string() +
                                                 "'"
                                                 " --dump=0:'" +
                                                 file("memory.bin").string() +
                                                 "' -- "
                                                 "'" +
                                                 (dir_ / "Art Pack" / "Some Long Name.ans").string() +
                                                 "'"
                                                 " '" +
                                                 (dir_ / "Art Pack").string() + "/*.ANS' FILE.ANS");
  EXPECT_EQ(result.exitCode, 3) << result.errors;  // waits for a key at the end
  std::ifstream in(file("memory.bin"), std::ios::binary);
  const std::string memory(std::istreambuf_iterator<char>(in), {});
  std::string row;
  // The demo writes its tail in row 22. A row takes 160 bytes, a character and an attribute for
  // each of 80 cells, so the row lies at 3520 to 3679 and every second byte is a character.
  for (std::size_t i = 22 * 160; i < 23 * 160 && i < memory.size(); i += 2) row += memory[i];
  // Cutting after the bracket drops the blanks that fill the row. Without a bracket, npos + 1
  // wraps to 0 and the empty string fails the comparison. The expected text has 59 characters, so
  // the demo does not cut it at column 80.
  EXPECT_EQ(row.substr(0, row.find(']') + 1), "tail: [D:\\ARTPAC~1\\SOMELO~1.ANS D:\\ARTPAC~1\\*.ANS FILE.ANS]");
}

}  // namespace
