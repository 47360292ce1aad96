// The logoshow program as a user runs it, through the headless front end:
// screenshots of two frames, a dump of the text memory, the exit code.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "logoshow/logo_screen.h"
#include "frontend/picture/composer.h"
#include "frontend/picture/png.h"
#include "platform/emulated/vga/vga_tables.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::emulated::FrameImage;

#ifdef LOGOSHOW_BINARY

using test_support::TempFolder;

int run(const std::string& arguments) {
  const std::string command = std::string("'") + LOGOSHOW_BINARY + "' " + arguments + " 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uint32_t pixel(const FrameImage& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y * FrameImage::kWidth + x)];
}

// The rows the logo leaves blank: everything there is colour 0.
bool inBlankRow(int y) {
  const int row = y / 16 + 1;
  return row <= 3 || row == 18 || row == 19 || row >= 23;
}

// The colour 0 of each scan line of the blank rows; every pixel of such a
// line must have it.
std::vector<uint32_t> blankLineColours(const FrameImage& image) {
  std::vector<uint32_t> colours;
  for (int y = 0; y < FrameImage::kHeight; ++y) {
    if (!inBlankRow(y)) continue;
    // The cursor stays visible in the top-left cell.
    const int from = y < 16 ? 9 : 0;
    const uint32_t first = pixel(image, from, y);
    for (int x = from + 1; x < FrameImage::kWidth; ++x) {
      EXPECT_EQ(pixel(image, x, y), first) << "line " << y << " is not one colour";
    }
    colours.push_back(first);
  }
  return colours;
}

TEST(LogoshowEndToEnd, BarsMoveBehindTheLogoAndAKeyEndsTheShow) {
  TempFolder folder;
  const fs::path dump = folder.path() / "text.bin";
  // A shot every 30 frames (0.43 s) from frame 100 to 370: the phase also
  // spends frames in the long black stretch of the table.
  std::string shots;
  std::vector<fs::path> files;
  for (int frame = 100; frame <= 370; frame += 30) {
    files.push_back(folder.path() / ("frame" + std::to_string(frame) + ".png"));
    shots += " --shot=" + std::to_string(frame) + ":" + files.back().string();
  }
  const int code =
      run("--frontend=headless" + shots + " --dump=400:" + dump.string() + " --keys='@400 Space' --max-frames=1000");
  EXPECT_EQ(code, 0);

  std::vector<FrameImage> banded;
  std::vector<std::vector<uint32_t>> bandColours;
  for (const fs::path& file : files) {
    const auto image = platform::emulated::readPng(file);
    ASSERT_TRUE(image) << file << " missing";
    const auto colours = blankLineColours(*image);
    if (std::set<uint32_t>(colours.begin(), colours.end()).size() > 20) {
      banded.push_back(*image);
      bandColours.push_back(colours);
    }
  }
  // Bands in several frames, the first and the last of them seconds apart
  // and not in the same place.
  ASSERT_GE(banded.size(), 3U);
  const FrameImage& a = banded.front();
  const FrameImage& b = banded.back();
  std::size_t differentLines = 0;
  for (std::size_t i = 0; i < bandColours.front().size(); ++i) {
    differentLines += bandColours.front()[i] != bandColours.back()[i] ? 1 : 0;
  }
  EXPECT_GT(differentLines, bandColours.front().size() / 2);

  // The 39 cells with a background of their own show the same pixels in both
  // frames, all of them colours of the standard text palette.
  std::set<uint32_t> palette;
  const auto dac = platform::emulated::defaultTextDac();
  for (const uint8_t entry : platform::emulated::kAttributeToDac) {
    palette.insert(platform::emulated::dacToRgb(dac[entry]));
  }
  int highlightCells = 0;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const uint8_t attribute = logoshow::logoScreen[static_cast<std::size_t>(row * 80 + column) * 2 + 1];
      if ((attribute & 0x70) == 0) continue;
      ++highlightCells;
      for (int y = row * 16; y < row * 16 + 16; ++y) {
        for (int x = column * 9; x < column * 9 + 9; ++x) {
          ASSERT_EQ(pixel(a, x, y), pixel(b, x, y)) << "cell " << column + 1 << "," << row + 1;
          ASSERT_TRUE(palette.count(pixel(a, x, y))) << "cell " << column + 1 << "," << row + 1;
        }
      }
    }
  }
  EXPECT_EQ(highlightCells, 39);

  // At the key the logo is still in text memory, untouched.
  std::ifstream in(dump, std::ios::binary);
  const std::vector<uint8_t> memory((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(memory.size(), logoshow::logoScreen.size());
  EXPECT_TRUE(std::equal(logoshow::logoScreen.begin(), logoshow::logoScreen.end(), memory.begin()));
}

#else

TEST(LogoshowEndToEnd, BarsMoveBehindTheLogoAndAKeyEndsTheShow) {
  GTEST_SKIP() << "the logoshow program is not part of this build";
}

#endif

}  // namespace
