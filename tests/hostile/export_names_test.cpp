// An export into a folder where a file's image and a folder's images want
// one name: X.ANS (image X.ANS.png) beside a folder X.ANS.png/, in a host
// folder and in an art pack. Every file gets an image of its own, under
// names that are the same whatever the number of jobs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "frontend/picture/png.h"
#include "tests/dos/archive_writer.h"
#include "tests/hostile/viewer_run.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hostile::describe;
using hostile::readText;
using hostile::runViewer;
using hostile::ViewerRun;

TEST(ExportNamesTest, AnImageAndAFolderOfImagesOfOneNameBothSurvive) {
  test_support::TempFolder root;
  const fs::path art = root.path() / "art";
  const fs::path walked = art / "walked";
  fs::create_directories(walked);
  std::vector<dos_test::ArchiveMember> members;
  constexpr int kPairs = 8;
  for (int i = 0; i < kPairs; ++i) {
    const std::string x = "X" + std::to_string(i) + ".ANS";
    const std::string file = "\x1b[1;3" + std::to_string(i % 8) + "m" + x + "\r\n";
    const std::string inner = "\x1b[0;3" + std::to_string(i % 8) + "minside " + x + "\r\n";
    std::ofstream(walked / x) << file;
    fs::create_directory(walked / (x + ".png"));
    std::ofstream(walked / (x + ".png") / "Y.ANS") << inner;
    // A second clash behind the first: the name the folder's images move to.
    std::ofstream(walked / (x + ".png-2")) << inner;
    members.push_back({x, file});
    members.push_back({x + ".png/Y.ANS", inner});
  }
  std::ofstream(art / "PACK.ZIP", std::ios::binary)
      << dos_test::makeArchive(dos_test::ArchiveFormat::Zip, members);

  std::map<std::string, std::string> first;
  for (const char* jobs : {"--jobs=1", "--jobs=8", "--jobs=8"}) {
    SCOPED_TRACE(jobs);
    const fs::path out = root.path() / ("out-" + std::string(jobs + 7) + "-" + std::to_string(first.size()));
    const ViewerRun run = runViewer(art, {"--export=" + out.string() + "/", jobs, "walked", "PACK.ZIP"});
    EXPECT_FALSE(run.blocked) << describe(run);
    EXPECT_EQ(run.exitCode, 0) << describe(run);
    std::map<std::string, std::string> images;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
      if (!entry.is_regular_file()) continue;
      EXPECT_TRUE(platform::emulated::readPng(entry.path()).has_value()) << entry.path();
      images[fs::relative(entry.path(), out).string()] = readText(entry.path());
    }
    // Every file its image: the pairs twice over, and the walked folder's
    // X*.ANS.png-2 files.
    EXPECT_EQ(images.size(), std::size_t{5 * kPairs});
    EXPECT_TRUE(images.contains("walked/X0.ANS.png"));
    EXPECT_TRUE(images.contains("walked/X0.ANS.png-2/Y.ANS.png"));
    EXPECT_TRUE(images.contains("walked/X0.ANS.png-2.png"));
    EXPECT_TRUE(images.contains("PACK.ZIP/X0.ANS.png"));
    EXPECT_TRUE(images.contains("PACK.ZIP/X0.ANS.png-2/Y.ANS.png"));
    if (first.empty()) {
      first = images;
    } else {
      EXPECT_TRUE(images == first) << "the names or the images changed with the number of jobs";
    }
  }
}

}  // namespace
