// An export of art that is tiny on disk and enormous drawn: a pack of
// members of nothing but line ends, each the tallest canvas there is,
// exported on many workers by the real viewer under an address-space
// limit. The images are written a band at a time and the workers share a
// memory budget, so every image is written where one image whole took
// 380 MB and eight workers 3 GB.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/dos/archive_writer.h"
#include "tests/hostile/viewer_process.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
#define TMA_EXPORT_MEMORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TMA_EXPORT_MEMORY_ASAN 1
#endif
#endif

// The width and height in a PNG file's header.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& png) {
  std::ifstream in(png, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const auto at = [&](int i) {
    return uint32_t{header[i]} << 24 | uint32_t{header[i + 1]} << 16 | uint32_t{header[i + 2]} << 8 | header[i + 3];
  };
  return {at(16), at(20)};
}

TEST(ExportMemory, ATallPackOnManyWorkersIsWrittenUnderAMemoryLimit) {
#if defined(TMA_EXPORT_MEMORY_ASAN)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#endif
  test_support::TempFolder folder;
  std::string lineEnds;
  for (int i = 0; i < 65600; ++i) lineEnds += "\r\n";
  std::vector<dos_test::ArchiveMember> members;
  for (int i = 0; i < 8; ++i) members.push_back({"M" + std::to_string(i) + ".ANS", lineEnds});
  folder.write("tall.zip", dos_test::makeArchive(dos_test::ArchiveFormat::Zip, members));
  ASSERT_LT(fs::file_size(folder.path() / "tall.zip"), 16u * 1024);

  const hostile::ProcessResult run =
      hostile::runProcess(folder.path(),
                          {VIEWER_BINARY, "--export=out/", "--rows=all", "--jobs=8", "tall.zip"}, 120, 0, 0,
                          uint64_t{1} << 30);
  ASSERT_FALSE(run.blocked) << run.output;
  ASSERT_TRUE(run.exited) << "signal " << run.signal << "\n" << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  for (const auto& member : members) {
    SCOPED_TRACE(member.path);
    const fs::path png = folder.path() / "out" / "tall.zip" / (member.path + ".png");
    ASSERT_TRUE(fs::exists(png));
    // The tallest canvas: 65,535 rows of 16 lines.
    EXPECT_EQ(pngSize(png), std::make_pair(720u, 65535u * 16));
    EXPECT_NE(run.output.find("tall.zip/" + member.path + ": more than 65535 rows"), std::string::npos) << run.output;
  }
  EXPECT_EQ(run.output.find("not enough memory"), std::string::npos) << run.output;
}

}  // namespace
