// Config files that are no config files: a sparse file of hundreds of
// megabytes, a line of a megabyte, terminal controls, a byte-order mark.
// The file is looked at within a small bound, a line that cannot be taken
// is quoted short and escaped, and a byte-order mark is passed over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/hostile/viewer_run.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hostile::describe;
using hostile::onlyPrintable;
using hostile::RunSettings;
using hostile::runViewer;
using hostile::ViewerRun;

TEST(ConfigFileTest, AHostileConfigFileIsReadWithinBoundsAndQuotedShort) {
  test_support::TempFolder root;
  const fs::path art = root.path() / "art";
  fs::create_directory(art);
  std::ofstream(art / "ART.ANS") << "ART\r\n";
  const fs::path configHome = root.path() / "config-home";
  fs::create_directories(configHome / "textmode-art");
  const fs::path config = configHome / "textmode-art" / "config";
  const std::string missing = (root.path() / "no-such-folder").string();

  struct Case {
    const char* name;
    std::string text;          // the file's bytes; empty: sparse, of `sparseBytes`
    off_t sparseBytes = 0;
    std::string expected;      // what standard error says
  };
  const Case cases[] = {
      {"200 MB sparse", "", off_t{200} << 20, "is larger than 64 KiB"},
      {"a line of a megabyte", std::string(1 << 20, 'x'), 0, "is larger than 64 KiB"},
      {"a long line within the bound", "rows = " + std::string(60 * 1024, '9') + "\n", 0,
       "bad value: --rows=" + std::string(33, '9') + "..."},
      {"a long name within the bound", std::string(60 * 1024, 'n') + " = 1\n", 0,
       "unknown option '" + std::string(40, 'n') + "...'"},
      {"terminal controls in a line", "\x1b]0;owned\x07\x1b[2J = 1\n", 0, "\\x1b]0;owned\\x07\\x1b[2J"},
      // The mark and then a line that says it was read: the drive it names is missing.
      {"a byte-order mark", "\xEF\xBB\xBF" "drive = D:" + missing + "\n", 0, "--drive=D:" + missing + ": no such folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(config);
    if (c.text.empty()) {
      const int fd = ::open(config.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::ftruncate(fd, c.sparseBytes), 0);
      ::close(fd);
    } else {
      std::ofstream(config, std::ios::binary) << c.text;
    }
    RunSettings settings;
    settings.environment = {{"XDG_CONFIG_HOME", configHome.string()}};
    // A few times what the viewer needs: reading the whole file would not fit.
    settings.memoryLimit = rlim_t{512} << 20;
    const ViewerRun run =
        runViewer(art, {"--frontend=headless", "--keys=@5 Esc", "--max-frames=100", "--", "ART.ANS"}, settings);
    EXPECT_FALSE(run.blocked) << describe(run);
    EXPECT_NE(run.exitCode, -1) << describe(run);
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err.substr(0, 2000);
    EXPECT_LT(run.err.size(), 1024u) << run.err.substr(0, 2000);
    EXPECT_TRUE(onlyPrintable(run.err)) << run.err.substr(0, 2000);
  }
}

}  // namespace
