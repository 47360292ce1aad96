// The viewer's outputs (--shot, --dump, --frame-log, --wav, --export) named
// at places where they cannot be written, at planted symbolic links, at
// FIFOs and at standard output: a failure exits 4 with one line naming the
// output and the reason, nothing is followed or left half written, nothing
// blocks, and standard output carries the data alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "frontend/picture/png.h"
#include "tests/hostile/viewer_run.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hostile::describe;
using hostile::linesWith;
using hostile::readText;
using hostile::RunSettings;
using hostile::runViewer;
using hostile::ViewerRun;

// Files in `folder` other than the art the fixture made.
std::vector<std::string> strayFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "ART.ANS" && name != "OTHER.ANS") names.push_back(name);
  }
  return names;
}

class OutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    art_ = root_.path() / "art";
    fs::create_directory(art_);
    std::ofstream(art_ / "ART.ANS") << "\x1b[1;33;44mART\r\n";
    std::ofstream(art_ / "OTHER.ANS") << "\x1b[1;32mother picture\r\n\r\nsecond line\r\n";
  }

  // A run that writes `option` as its only output: the picture shown for
  // 200 frames (the outputs at frame 5), then Esc; --export runs are the
  // viewer's --export of ART.ANS.
  ViewerRun runWith(const std::string& option, const RunSettings& settings = {}) {
    if (option.starts_with("--export")) return runViewer(art_, {option, "ART.ANS"}, settings);
    return runViewer(art_, {"--frontend=headless", "--keys=@200 Esc", "--max-frames=400", option, "--", "ART.ANS"},
                     settings);
  }

  test_support::TempFolder root_;
  fs::path art_;
};

// Each kind of output, with the frame for those written at a frame.
struct Kind {
  const char* name;
  std::string option(const std::string& path) const {
    const std::string n = name;
    return n == "--shot" || n == "--dump" ? n + "=5:" + path : n + "=" + path;
  }
};
const Kind kKinds[] = {{"--shot"}, {"--dump"}, {"--frame-log"}, {"--wav"}, {"--export"}};

TEST_F(OutputsTest, AnOutputThatCannotBeWrittenExitsFourWithOneLine) {
  const fs::path fifo = root_.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(root_.path() / "folder");
  fs::create_symlink("/dev/full", root_.path() / "device-link");
  struct Target {
    const char* name;
    std::string path;
    const char* reason;
  };
  const Target targets[] = {
      {"missing folder", (root_.path() / "missing" / "out").string(), "No such file or directory"},
      {"a full device", "/dev/full", "a character device is there"},
      {"a FIFO nobody reads", fifo.string(), "a FIFO is there"},
      {"a folder", (root_.path() / "folder").string(), "it is a folder"},
      {"a link to a device", (root_.path() / "device-link").string(), "a character device is there"},
  };
  for (const Kind& kind : kKinds) {
    for (const Target& target : targets) {
      // --export=FOLDER is the export into that folder.
      if (kind.name == std::string("--export") && target.path == (root_.path() / "folder").string()) {
        continue;
      }
      SCOPED_TRACE(std::string(kind.name) + " to " + target.name);
      const std::string option = kind.option(target.path);
      const ViewerRun run = runWith(option);
      EXPECT_FALSE(run.blocked) << describe(run);
      EXPECT_EQ(run.exitCode, 4) << describe(run);
      EXPECT_EQ(linesWith(run.err, option + ": cannot write: " + target.reason), 1) << run.err;
      EXPECT_EQ(linesWith(run.err, target.path), 1) << run.err;
    }
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(strayFiles(root_.path() / "folder").empty());
}

TEST_F(OutputsTest, AWriteThatFailsLeavesNoHalfFile) {
  // Every output is larger than the file size limit, so its writes fail
  // (EFBIG) as on a full disk; the old file stays as it was.
  const fs::path out = root_.path() / "out";
  fs::create_directory(out);
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    std::ofstream(out / "old") << "old";
    const std::string option = kind.option((out / "old").string());
    RunSettings settings;
    settings.fileSizeLimit = 128;  // below the smallest image (ART.ANS exports to about 400 bytes)
    const ViewerRun run = runWith(option, settings);
    EXPECT_EQ(run.exitCode, 4) << describe(run);
    EXPECT_EQ(linesWith(run.err, option + ": cannot write: File too large"), 1) << run.err;
    EXPECT_TRUE(readText(out / "old") == "old");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"old"});
  }
}

TEST_F(OutputsTest, APlantedSymbolicLinkIsReplacedNotFollowed) {
  const fs::path victim = root_.path() / "victim";
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    std::ofstream(victim) << "precious";
    const fs::path link = root_.path() / (std::string("link") + kind.name);
    fs::create_symlink(victim, link);
    const ViewerRun run = runWith(kind.option(link.string()));
    EXPECT_EQ(run.exitCode, 0) << describe(run);
    EXPECT_EQ(readText(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_regular_file(link));
    EXPECT_GT(fs::file_size(link), 0u);
  }
  // An image that --export=FOLDER/ makes under a name where a link waits.
  fs::create_directory(root_.path() / "thumbs");
  fs::create_symlink(victim, root_.path() / "thumbs" / "ART.ANS.png");
  const ViewerRun run =
      runViewer(art_, {"--export=" + (root_.path() / "thumbs").string() + "/", "ART.ANS", "OTHER.ANS"});
  EXPECT_EQ(run.exitCode, 0) << describe(run);
  EXPECT_EQ(readText(victim), "precious");
  EXPECT_TRUE(platform::emulated::readPng(root_.path() / "thumbs" / "ART.ANS.png").has_value());
}

TEST_F(OutputsTest, StandardOutputCarriesTheDataAlone) {
  // The browser over the folder, left with Esc twice: the viewer's closing
  // banner, which then goes to standard error.
  const fs::path out = root_.path() / "out";
  fs::create_directory(out);
  const auto browse = [&](const std::string& option) {
    return runViewer(art_, {"--frontend=headless", "--keys=@20 Esc +20 Esc", option});
  };
  struct Case {
    const char* name;
    std::string toStandardOutput;
    std::string toFile;       // the same output into out/file, for comparison
    std::size_t headerBytes;  // compared apart: a WAV streamed to a pipe gives no length
  };
  const std::string file = (out / "file").string();
  const Case cases[] = {
      {"dump to -", "--dump=5:-", "--dump=5:" + file, 0},
      {"dump to /dev/stdout", "--dump=5:/dev/stdout", "--dump=5:" + file, 0},
      {"shot to -", "--shot=5:-", "--shot=5:" + file, 0},
      {"frame log to -", "--frame-log=-", "--frame-log=" + file, 0},
      {"wav to -", "--wav=-", "--wav=" + file, 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ViewerRun piped = browse(c.toStandardOutput);
    const ViewerRun filed = browse(c.toFile);
    EXPECT_EQ(piped.exitCode, 0) << describe(piped);
    EXPECT_EQ(filed.exitCode, 0) << describe(filed);
    const std::string expected = readText(file);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(piped.out.size(), expected.size());
    EXPECT_TRUE(piped.out.substr(c.headerBytes) == expected.substr(c.headerBytes));
    EXPECT_EQ(linesWith(piped.err, "ANSI art viewer"), 1) << piped.err;
    EXPECT_EQ(linesWith(filed.out, "ANSI art viewer"), 1) << filed.out;
  }
  // Two outputs on standard output would mix; refused as a bad command line.
  const ViewerRun two = runViewer(art_, {"--frontend=headless", "--dump=5:-", "--wav=-"});
  EXPECT_EQ(two.exitCode, 2) << describe(two);
  EXPECT_TRUE(two.out.empty());
  // --export=- writes the image that --export=FILE writes, and no file "-".
  const ViewerRun exported = runViewer(art_, {"--export=-", "ART.ANS"});
  const ViewerRun exportedToFile = runViewer(art_, {"--export=" + file, "ART.ANS"});
  EXPECT_EQ(exported.exitCode, 0) << describe(exported);
  EXPECT_EQ(exported.out, readText(file));
  EXPECT_FALSE(fs::exists(art_ / "-"));
  EXPECT_EQ(exportedToFile.exitCode, 0) << describe(exportedToFile);
}

TEST_F(OutputsTest, AReaderThatNeverReadsCannotHoldTheRun) {
  // Standard output a pipe that fills and is never read: SIGTERM still
  // ends the run within a few slices of waiting.
  RunSettings settings;
  settings.readStandardOutput = false;
  settings.signal = SIGTERM;
  settings.signalAfter = 1.5;
  settings.deadline = 10;
  const ViewerRun run = runViewer(art_, {"--frontend=headless", "--keys=@100000 Esc", "--wav=-", "--"}, settings);
  EXPECT_FALSE(run.blocked) << describe(run);
  EXPECT_EQ(run.exitCode, 128 + SIGTERM) << describe(run);
  EXPECT_EQ(linesWith(run.err, "--wav=-: cannot write: interrupted"), 1) << run.err;
}

TEST_F(OutputsTest, ExportedFilesOfOneNameGetImagesOfTheirOwn) {
  for (const char* folder : {"a", "b", "c"}) fs::create_directory(art_ / folder);
  fs::copy_file(art_ / "ART.ANS", art_ / "a" / "X.ANS");
  fs::copy_file(art_ / "OTHER.ANS", art_ / "b" / "X.ANS");
  fs::copy_file(art_ / "ART.ANS", art_ / "c" / "X.ANS-2");
  const fs::path thumbs = root_.path() / "thumbs";
  const ViewerRun run = runViewer(art_, {"--export=" + thumbs.string() + "/", "a/X.ANS", "b/X.ANS", "c/X.ANS-2"});
  EXPECT_EQ(run.exitCode, 0) << describe(run);
  // Each image is the one --export=FILE makes of its own file.
  const struct {
    const char* input;
    const char* image;
  } expected[] = {{"a/X.ANS", "X.ANS.png"}, {"b/X.ANS", "X.ANS-2.png"}, {"c/X.ANS-2", "X.ANS-2-2.png"}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.image);
    const fs::path alone = root_.path() / "alone.png";
    ASSERT_EQ(runViewer(art_, {"--export=" + alone.string(), e.input}).exitCode, 0);
    EXPECT_TRUE(platform::emulated::readPng(thumbs / e.image).has_value());
    EXPECT_EQ(readText(thumbs / e.image), readText(alone));
  }
  EXPECT_NE(readText(thumbs / "X.ANS.png"), readText(thumbs / "X.ANS-2.png"));
}

}  // namespace

TEST_F(OutputsTest, AStopSignalDuringAnExportLeavesWholeImagesOnly) {
  // Enough tall files that the export is still drawing when the signal comes.
  const fs::path many = art_ / "many";
  fs::create_directory(many);
  std::string tall;
  for (int row = 0; row < 2000; ++row) tall += "\x1b[3" + std::to_string(row % 8) + "mrow " + std::to_string(row) + "\r\n";
  for (int i = 0; i < 200; ++i) std::ofstream(many / ("T" + std::to_string(i) + ".ANS"), std::ios::binary) << tall;
  const struct {
    int signal;
    const char* jobs;
  } cases[] = {{SIGINT, "--jobs=1"}, {SIGTERM, "--jobs=4"}, {SIGHUP, "--jobs=4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + " " + c.jobs);
    const fs::path images = root_.path() / ("images-" + std::to_string(c.signal));
    RunSettings settings;
    settings.signal = c.signal;
    settings.signalAfter = 0.5;
    settings.deadline = 20;
    const ViewerRun run =
        runViewer(art_, {"--export=" + images.string() + "/", "--rows=all", c.jobs, "many"}, settings);
    EXPECT_FALSE(run.blocked) << describe(run);
    EXPECT_EQ(run.exitCode, 128 + c.signal) << describe(run);
    std::size_t written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(images)) {
      if (!entry.is_regular_file()) continue;
      SCOPED_TRACE(entry.path().string());
      EXPECT_EQ(entry.path().extension(), ".png");
      // Whole: the signature at the start, the IEND chunk at the end.
      const std::string png = readText(entry.path());
      EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n"));
      EXPECT_TRUE(png.ends_with(std::string("IEND\xae\x42\x60\x82", 8)));
      ++written;
    }
    EXPECT_LT(written, 200u) << "the export ended before the signal came";
  }
}
