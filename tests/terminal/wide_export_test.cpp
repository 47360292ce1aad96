// Wide art exported: every column of the SAUCE width, every row.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontend/export.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wide_art.h"

namespace {

// Full blocks, a colour of their own for every 10-column block, shifted by
// one colour each row.
int blockColour(int column, int row) { return (column / 10 + row) % 16; }

TEST(WideExport, EveryCellOfTheWholeWidthIsInPlace) {
  struct Case {
    std::string name;
    int columns;
    int cellWidth;
    std::optional<uint16_t> width;  // --width
    int imageWidth;
  };
  const std::vector<Case> cases = {
      {"160 columns, 9 dots", 160, 9, std::nullopt, 1440},
      {"160 columns, 8 dots", 160, 8, std::nullopt, 1280},
      {"101 columns: an odd number of pixels", 101, 9, std::nullopt, 909},
      {"--width=80 keeps 80", 160, 9, 80, 720},
  };
  constexpr int kRows = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempFolder folder;
    folder.write("WIDE.ANS", test_support::wideArt(c.columns, kRows, [](int column, int row) {
                   return test_support::WideCell{0xDB, blockColour(column, row)};
                 }));
    frontend::ExportSettings settings;
    settings.drives = {{'C', "/"}};
    settings.currentDirectory = folder.path();
    settings.cellWidth = c.cellWidth;
    settings.art.width = c.width;
    frontend::ArtImage image;
    std::string error;
    ASSERT_TRUE(frontend::drawArtFile(folder.path() / "WIDE.ANS", settings, image, error)) << error;
    ASSERT_EQ(image.width, c.imageWidth);
    const int columns = c.imageWidth / c.cellWidth;
    // An 80-column canvas wraps the file's rows into more of its own.
    const int rows = columns == c.columns ? kRows + 1 : (c.columns * kRows + 79) / 80 + 1;
    ASSERT_EQ(image.height, rows * 16);
    // Every pixel of every drawn row (of the first, at 80 columns) is its
    // block's colour; the image's colours are the 16 text colours.
    int misplaced = 0;
    for (int y = 0; y < (columns == c.columns ? kRows : 1) * 16; ++y) {
      for (int x = 0; x < image.width; ++x) {
        if (image.pixel(x, y) != blockColour(x / c.cellWidth, y / 16) && ++misplaced < 5) {
          ADD_FAILURE() << "x " << x << " y " << y << " colour " << int{image.pixel(x, y)};
        }
      }
    }
    EXPECT_EQ(misplaced, 0);
  }
}

// The first screen is what the VGA shows first: 25 rows of the first 80
// columns, whatever the width, so a thumbnail of wide art is a screen.
TEST(WideExport, TheFirstScreenIsTheFirstEightyColumnsOfTwentyFiveRows) {
  struct Case {
    const char* name;
    int columns, cellWidth;
  };
  const Case cases[] = {{"160 columns, 9 dots", 160, 9}, {"510 columns, 8 dots", 510, 8}, {"80 columns", 80, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempFolder folder;
    folder.write("WIDE.ANS", test_support::wideArt(c.columns, 40, [](int column, int row) {
                   return test_support::WideCell{0xDB, blockColour(column, row)};
                 }));
    frontend::ExportSettings settings;
    settings.drives = {{'C', "/"}};
    settings.currentDirectory = folder.path();
    settings.cellWidth = c.cellWidth;
    settings.firstScreen = true;
    frontend::ArtImage image;
    std::string error;
    ASSERT_TRUE(frontend::drawArtFile(folder.path() / "WIDE.ANS", settings, image, error)) << error;
    ASSERT_EQ(image.width, 80 * c.cellWidth);
    ASSERT_EQ(image.height, 400);
    int misplaced = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        if (image.pixel(x, y) != blockColour(x / c.cellWidth, y / 16) && ++misplaced < 5) {
          ADD_FAILURE() << "x " << x << " y " << y << " colour " << int{image.pixel(x, y)};
        }
      }
    }
    EXPECT_EQ(misplaced, 0);
  }
}

}  // namespace
