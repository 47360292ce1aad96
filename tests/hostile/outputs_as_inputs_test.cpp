// Outputs named like the run's inputs: the art file itself (by the same
// name, another spelling of it, a hard link, a link to its folder), the
// music module, an exported image whose generated name is an input, a
// folder exported into itself. Each is refused with exit 4 before anything
// is written, and the inputs stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/hostile/viewer_run.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hostile::describe;
using hostile::readText;
using hostile::runViewer;
using hostile::ViewerRun;

// Every file under `folder` with its bytes.
std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files[fs::relative(entry.path(), folder).string()] = readText(entry.path());
    }
  }
  return files;
}

TEST(OutputsAsInputsTest, AnOutputThatNamesAnInputIsRefusedBeforeAnythingIsWritten) {
  const std::vector<std::string> headless = {"--frontend=headless", "--keys=@50 Esc", "--max-frames=200"};
  const auto run = [&](std::vector<std::string> options, const std::vector<std::string>& arguments) {
    options.insert(options.begin(), headless.begin(), headless.end());
    options.push_back("--");
    options.insert(options.end(), arguments.begin(), arguments.end());
    return options;
  };
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* says;
  };
  const char* kInput = "it is an input of this run";
  const Case cases[] = {
      {"--export onto the art file", {"--export=A.ANS", "A.ANS"}, kInput},
      {"--wav onto the art file", run({"--wav=B.ANS"}, {"B.ANS"}), kInput},
      {"--dump onto the art file", run({"--dump=5:C.ANS"}, {"C.ANS"}), kInput},
      {"--shot by another spelling", run({"--shot=5:./sub/../C.ANS"}, {"C.ANS"}), kInput},
      {"--frame-log through a link to the folder", run({"--frame-log=here/C.ANS"}, {"C.ANS"}), kInput},
      {"--wav onto a hard link of the art file", run({"--wav=HARD.ANS"}, {"C.ANS"}), kInput},
      {"--wav onto the music module", run({"--music=zelmuk.hsc", "--wav=zelmuk.hsc"}, {"C.ANS"}), kInput},
      {"--export=./ where an image's name is an input", {"--export=./", "X.ANS", "X.ANS.png"}, kInput},
      {"--export of a folder into itself", {"--export=../", "../art"}, "would go among its own files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempFolder root;
    const fs::path art = root.path() / "art";
    fs::create_directories(art / "sub");
    for (const char* name : {"A.ANS", "B.ANS", "C.ANS", "X.ANS", "X.ANS.png"}) {
      std::ofstream(art / name) << "\x1b[1;3" << name[0] % 8 << "m" << name << "\r\n";
    }
    std::ofstream(art / "zelmuk.hsc") << "not really a module";
    fs::create_hard_link(art / "C.ANS", art / "HARD.ANS");
    fs::create_directory_symlink(".", art / "here");
    const std::map<std::string, std::string> before = contents(root.path());
    const ViewerRun result = runViewer(art, c.arguments);
    EXPECT_FALSE(result.blocked) << describe(result);
    EXPECT_EQ(result.exitCode, 4) << describe(result);
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(contents(root.path()), before);
  }
}

}  // namespace
