// The viewer started with standard input, output or error closed (`2>&-`):
// the files it opens must not take those descriptors, or the notices meant
// for standard error land inside an output file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ClosedStandardStreams, OutputsHoldOnlyTheirOwnData) {
  struct Case {
    const char* name;
    const char* redirections;
  };
  const Case cases[] = {
      {"standard error closed", "2>&-"},
      {"standard output closed", ">&-"},
      {"standard input closed", "<&-"},
      {"all three closed", "<&- >&- 2>&-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempFolder folder;
    // 40 rows on a canvas of 25: the viewer says on standard error that it
    // shows fewer rows than the file has.
    std::string art;
    for (int row = 1; row <= 40; ++row) art += "row " + std::to_string(row) + "\r\n";
    std::ofstream(folder.path() / "ART.ANS", std::ios::binary) << art;
    const std::string command = "cd '" + folder.path().string() + "' && exec '" VIEWER_BINARY
                                "' --frontend=headless --music= --rows=25 --keys='@5 Esc' "
                                "--frame-log=frames.txt --dump=2:memory.bin ART.ANS " +
                                std::string(c.redirections);
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string frames = readText(folder.path() / "frames.txt");
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.find("viewer"), std::string::npos) << frames.substr(0, 200);
    EXPECT_TRUE(frames[0] >= '0' && frames[0] <= '9') << frames.substr(0, 200);
    EXPECT_EQ(fs::file_size(folder.path() / "memory.bin"), 131072u);
  }
}

}  // namespace
