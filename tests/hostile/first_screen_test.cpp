// The thumbnailer's export of a first screen from a file of 64 MiB (sparse):
// drawn from the file's first 16 MiB, said so, with the SAUCE record at the
// very end still heeded, and the same image as a small file of the same
// start and end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frontend/picture/png.h"
#include "tests/hostile/viewer_run.h"
#include "tests/support/sauce_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hostile::describe;
using hostile::linesWith;
using hostile::readText;
using hostile::runViewer;
using hostile::ViewerRun;

// `head`, zeros (a hole, where the file system keeps one) and `tail`, `size`
// bytes in all.
void writeFile(const fs::path& path, const std::string& head, std::size_t size, const std::string& tail) {
  std::ofstream out(path, std::ios::binary);
  out << head;
  out.seekp(static_cast<std::streamoff>(size - tail.size()));
  out << tail;
}

TEST(FirstScreenTest, AHugeFileIsDrawnFromItsStartAndSaysSo) {
  test_support::TempFolder root;
  const fs::path art = root.path() / "art";
  fs::create_directory(art);
  const std::string head = "\x1b[1;31mFIRST \x1b[0;44mscreen\r\n";
  // 8-dot cells, declared by the record at the end: a 640-pixel image.
  test_support::SauceFields fields;
  fields.tFlags = test_support::kEightDot;
  const std::string tail = test_support::withSauce("", fields);
  constexpr std::size_t kHuge = std::size_t{64} << 20;
  writeFile(art / "HUGE.ANS", head, kHuge, tail);
  writeFile(art / "SMALL.ANS", head, std::size_t{1} << 20, tail);

  const fs::path huge = root.path() / "huge.png";
  const fs::path small = root.path() / "small.png";
  const ViewerRun hugeRun = runViewer(art, {"--export=" + huge.string(), "--first-screen", "HUGE.ANS"});
  const ViewerRun smallRun = runViewer(art, {"--export=" + small.string(), "--first-screen", "SMALL.ANS"});
  EXPECT_FALSE(hugeRun.blocked) << describe(hugeRun);
  EXPECT_EQ(hugeRun.exitCode, 0) << describe(hugeRun);
  EXPECT_EQ(smallRun.exitCode, 0) << describe(smallRun);
  EXPECT_EQ(linesWith(hugeRun.err, "HUGE.ANS: " + std::to_string(kHuge) +
                                       " bytes; the first screen is drawn from its first 16 MiB"),
            1)
      << hugeRun.err;
  EXPECT_EQ(smallRun.err.find("first screen"), std::string::npos) << smallRun.err;
  const auto image = platform::emulated::readPng(huge);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 640);
  EXPECT_TRUE(readText(huge) == readText(small));
}

}  // namespace
