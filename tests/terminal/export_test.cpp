// Art files to PNG: the image is the composer's picture of the drawn rows.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "ansi/declared_display.h"
#include "frontend/export.h"
#include "frontend/image_scaler.h"
#include "frontend/picture/png.h"
#include "frontend/picture/composer.h"
#include "platform/emulated/fonts/rom_fonts.h"
#include "platform/emulated/vga/vga_tables.h"
#include "platform/exit_codes.h"
#include "tests/dos/archive_writer.h"
#include "tests/support/art_rig.h"
#include "tests/terminal/png_reader.h"

namespace {

namespace fs = std::filesystem;
using frontend::ArtImage;
using platform::emulated::FrameImage;
using platform::emulated::ScannedFrame;

// Every code in every colour pair that matters: all 256 glyphs with the
// line-drawing range at its 9th column, bright and blinking attributes.
std::string allGlyphsArt() {
  std::string art;
  // 8 rows of 32 columns make the 256 codes: row 6, column 4 is 6 * 32 + 4 = 196, C4h.
  for (int row = 0; row < 8; ++row) {
    // Each row is placed by a cursor move, so no line end is needed between them.
    art += "\x1b[" + std::to_string(row + 1) + ";1H";
    // Foreground is colour number row and background 7 - row, which are never equal, so no glyph
    // vanishes into its cell. Row 3 gives 0;33;44;1;5: bright and blinking, yellow on blue.
    art += "\x1b[0;" + std::to_string(30 + row) + ";" + std::to_string(47 - row) + (row % 2 ? ";1" : "") +
           (row % 3 == 0 ? ";5" : "") + "m";
    for (int column = 0; column < 32; ++column) {
      const int code = row * 32 + column;
      // The reader and interpreter act on these; their glyphs come below.
      if (code == 0x07 || code == 0x08 || code == 0x09 || (code >= 0x0A && code <= 0x0D) || code == 0x1A ||
          code == 0x1B) {
        // The dot keeps the column filled, so the codes after it stay where row and column put
        // them.
        art += '.';
      } else {
        art += static_cast<char>(code);
      }
    }
  }
  // On a VGA the codes C0h-DFh repeat their eighth dot in the ninth column, while B0h-B2h and
  // others get background there, so both kinds stand side by side. The space before "done" also
  // ends the \xdd escape: d is a hex digit and would be read as part of it.
  art += "\x1b[12;1H\x1b[0;1;33;44m\xc4\xc4\xc0\xdf\xdb\xb0\xb1\xb2\xde\xdd done";
  return art;
}

// The frame the VGA shows of canvas rows 1-25 in the blink-on phase.
FrameImage composedScreen(test_support::ArtRig& rig) {
  ScannedFrame frame;
  frame.palette = rig.pc.dac();
  // Colour 0 is held per scan line; giving each line the palette's own entry means no line differs
  // from the rest.
  for (auto& line : frame.dac0) line = frame.palette[0];
  // In the other phase the blinking cells show only their background, and rows 0, 3 and 6 of
  // allGlyphsArt would lose their glyphs.
  frame.blinkPhaseOn = true;
  // drawCanvasImage is given no cursor, so one in this frame would count as a difference.
  frame.cursorVisible = false;
  FrameImage image;
  platform::emulated::composeFrame(frame, rig.pc.textMemory(), image);
  return image;
}

// Looks the pixel's index up in the image's palette and packs the entry as 0xRRGGBB, the form it
// is compared in: AAh, 55h, 00h becomes 0xAA5500.
uint32_t rgbOf(const ArtImage& image, int x, int y) {
  const auto& c = image.palette[image.pixel(x, y)];
  return uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
}

// The same text memory and DAC are drawn by two routes, composeFrame and drawCanvasImage, and
// compared dot by dot, so the export cannot drift from the emulated screen unnoticed.
TEST(ExportTest, TheImageIsTheComposedScreenInBothCellWidths) {
  test_support::ArtRig rig;
  rig.render(allGlyphsArt());
  const FrameImage screen = composedScreen(rig);
  for (const int cellWidth : {9, 8}) {
    SCOPED_TRACE(cellWidth);
    ArtImage image;
    frontend::drawCanvasImage(rig.pc.textMemory(), 25, rig.pc.dac(), cellWidth, image);
    ASSERT_EQ(image.width, 80 * cellWidth);
    ASSERT_EQ(image.height, 400);
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < image.width; ++x) {
        // 8-dot cells are the 9-dot ones without their ninth column.
        const int composedX = cellWidth == 9 ? x : x / 8 * 9 + x % 8;
        // At width 8, x = 17 is dot 1 of cell 2 and is compared with 2 * 9 + 1 = 19; composed
        // columns 8, 17, 26 and so on are skipped. An ASSERT stops at the first wrong dot instead
        // of reporting up to 288,000.
        ASSERT_EQ(rgbOf(image, x, y), screen.pixels[static_cast<std::size_t>(y * 720 + composedX)])
            << "x " << x << " y " << y;
      }
    }
  }
}

TEST(ExportTest, TheImageHoldsTheDrawnRowsAndAtLeastAScreen) {
  struct Case {
    const char* name;
    std::string art;
    int rows;
    bool firstScreen = false;
    std::size_t hints = 0;  // the canvas's cut is told, unless only the first screen is drawn
    std::optional<uint32_t> rowsOption = std::nullopt;  // --rows: every row of the file without it
  };
  std::string thirty, threeHundred, thousand;
  for (int i = 0; i < 30; ++i) thirty += "line\r\n";
  for (int i = 0; i < 300; ++i) threeHundred += "line\r\n";
  for (int i = 0; i < 1000; ++i) thousand += "line\r\n";
  std::string pastTheCount;  // more rows than any canvas counts
  for (int i = 0; i < 70000; ++i) pastTheCount += "\r\n";
  const Case cases[] = {
      {"empty file", "", 25},
      {"three lines", "a\r\nb\r\nc\r\n", 25},
      {"thirty lines", thirty, 30},
      // The view's 255 rows are no limit of the image.
      {"more than the view's canvas", threeHundred, 300},
      {"more than text memory holds", thousand, 1000},
      {"more than --rows", threeHundred, 255, false, 1, 255},
      {"less than --rows", thirty, 30, false, 0, 400},
      {"the first screen of more than the canvas", threeHundred, 25, true, 0},
      {"the first screen of more than any canvas", pastTheCount, 25, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempFolder folder;
    folder.write("art.ans", c.art);
    frontend::ExportSettings settings;
    settings.drives = {{'C', "/"}};
    settings.currentDirectory = folder.path();
    settings.firstScreen = c.firstScreen;
    if (c.rowsOption) {
      settings.wholeFile = false;
      settings.art.rowLimit = *c.rowsOption;
    }
    std::string error;
    const fs::path png = folder.path() / "out.png";
    std::vector<std::string> hints;
    ASSERT_TRUE(frontend::exportArtFile(folder.path() / "art.ans", png, settings, error, nullptr, &hints)) << error;
    EXPECT_EQ(hints.size(), c.hints);
    int bitDepth = 0, colours = 0;
    ASSERT_TRUE(terminal_test::pngIsPalette(png, bitDepth, colours));
    EXPECT_EQ(bitDepth, 4);
    EXPECT_EQ(colours, 16);
    const auto image = terminal_test::readRgbPng(png);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 720);
    EXPECT_EQ(image->height, c.rows * 16);
  }
}

// Rows of every colour and many glyphs, each unlike the rows around it.
std::string variedRows(int rows) {
  std::string art;
  for (int row = 0; row < rows; ++row) {
    art += "\x1b[0;" + std::to_string(30 + row % 8) + ";" + std::to_string(40 + row / 8 % 8) +
           (row % 3 == 0 ? ";1" : "") + "m";
    for (int column = 0; column < 20 + row % 57; ++column) {
      art += static_cast<char>(0xB0 + (row * 7 + column) % 0x30);
    }
    art += "\r\n";
  }
  return art;
}

// An image taller than the export draws whole is drawn and written a band
// of rows at a time: the PNG, and the thumbnail scaled from the bands, are
// the images of the whole drawing, in both cell widths.
TEST(ExportTest, AnImageWrittenInBandsIsTheWholeDrawing) {
  test_support::TempFolder folder;
  // Past the 16 MiB drawn whole: 2,905 rows of 9-dot cells, 3,267 of 8-dot.
  folder.write("tall.ans", variedRows(3400));
  for (const int cellWidth : {9, 8}) {
    SCOPED_TRACE(cellWidth);
    frontend::ExportSettings settings;
    settings.drives = {{'C', "/"}};
    settings.currentDirectory = folder.path();
    settings.art.rowLimit = ansi::kAllRows;
    settings.cellWidth = cellWidth;
    ArtImage whole;
    std::string error;
    ASSERT_TRUE(frontend::drawArtFile(folder.path() / "tall.ans", settings, whole, error)) << error;
    ASSERT_EQ(whole.height, 3400 * 16);

    const fs::path png = folder.path() / "tall.png";
    frontend::ExportFailure outcome = frontend::ExportFailure::Input;
    ASSERT_TRUE(frontend::exportArtFile(folder.path() / "tall.ans", png, settings, error, &outcome)) << error;
    EXPECT_EQ(outcome, frontend::ExportFailure::None);
    int width = 0, height = 0, differing = 0;
    ASSERT_TRUE(terminal_test::readPaletteRows(png, width, height, [&](int y, const uint8_t* row) {
      if (y < whole.height && std::memcmp(row, whole.row(y), whole.rowBytes) != 0) ++differing;
    }));
    EXPECT_EQ(width, whole.width);
    EXPECT_EQ(height, whole.height);
    EXPECT_EQ(differing, 0);

    settings.longSide = 64;
    ASSERT_TRUE(frontend::exportArtFile(folder.path() / "tall.ans", png, settings, error)) << error;
    const auto thumbnail = terminal_test::readRgbPng(png);
    ASSERT_TRUE(thumbnail.has_value());
    const auto [thumbWidth, thumbHeight] = frontend::scaledSize(whole.width, whole.height, 64);
    const frontend::RgbImage expected = frontend::scaleArtImage(whole, thumbWidth, thumbHeight);
    ASSERT_EQ(thumbnail->width, expected.width);
    ASSERT_EQ(thumbnail->height, expected.height);
    for (std::size_t i = 0; i < thumbnail->pixels.size(); ++i) {
      const uint32_t rgb = uint32_t{expected.rgb[i * 3]} << 16 | uint32_t{expected.rgb[i * 3 + 1]} << 8 |
                           expected.rgb[i * 3 + 2];
      ASSERT_EQ(thumbnail->pixels[i], rgb) << "pixel " << i;
    }

    // An image that cannot be written leaves nothing and says so.
    settings.longSide = 0;
    const fs::path nowhere = folder.path() / "missing" / "tall.png";
    EXPECT_FALSE(frontend::exportArtFile(folder.path() / "tall.ans", nowhere, settings, error, &outcome));
    EXPECT_EQ(outcome, frontend::ExportFailure::Output);
    EXPECT_NE(error.find("--export=" + nowhere.string() + ": cannot write"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder.path() / "missing"));
  }
}

// The stream writes only images whose rows all come, and as many as the
// header says; a sink that refuses ends the writing.
TEST(ExportTest, AStreamedImageTakesExactlyItsRows) {
  const std::array<std::array<uint8_t, 3>, 16> palette{};
  const std::vector<uint8_t> row(1 + 5, 0);  // 10 pixels of 4 bits and the filter byte
  std::vector<uint8_t> file;
  const auto keep = [&file](std::span<const uint8_t> bytes) {
    file.insert(file.end(), bytes.begin(), bytes.end());
    return true;
  };
  platform::emulated::IndexedPngStream stream;
  EXPECT_FALSE(stream.begin(10, 0, 4, palette, 1, keep));
  EXPECT_FALSE(stream.begin(10, 2, 3, palette, 1, keep));
  EXPECT_FALSE(stream.begin(10, 2, 4, palette, 10, keep));

  ASSERT_TRUE(stream.begin(10, 2, 4, palette, 1, keep));
  EXPECT_FALSE(stream.write(std::span(row).first(5))) << "part of a row";
  EXPECT_FALSE(stream.finish());

  ASSERT_TRUE(stream.begin(10, 2, 4, palette, 1, keep));
  EXPECT_TRUE(stream.write(row));
  EXPECT_FALSE(stream.finish()) << "a row short";

  std::vector<uint8_t> three = row;
  three.insert(three.end(), row.begin(), row.end());
  three.insert(three.end(), row.begin(), row.end());
  ASSERT_TRUE(stream.begin(10, 2, 4, palette, 1, keep));
  EXPECT_FALSE(stream.write(three)) << "a row too many";
  EXPECT_FALSE(stream.finish());

  const auto refuse = [](std::span<const uint8_t>) { return false; };
  EXPECT_FALSE(stream.begin(10, 2, 4, palette, 1, refuse));

  file.clear();
  ASSERT_TRUE(stream.begin(10, 2, 4, palette, 1, keep));
  EXPECT_TRUE(stream.write(row));
  EXPECT_TRUE(stream.write(row));
  EXPECT_TRUE(stream.finish());
  std::vector<uint8_t> whole;
  ASSERT_TRUE(platform::emulated::encodeIndexedScanlinesPng(10, 2, 4, std::span(three).first(12), palette, 1, whole));
  // The same header and palette as the image encoded whole.
  const std::size_t start = 8 + 25 + 12 + 48;
  ASSERT_GT(file.size(), start);
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + start, whole.begin()));
}

TEST(ExportTest, FilesThatCannotBeReadGiveAMessage) {
  test_support::TempFolder folder;
  fs::create_directory(folder.path() / "sub");
  frontend::ExportSettings settings;
  settings.drives = {{'C', "/"}};
  settings.currentDirectory = folder.path();
  struct Case {
    const char* name;
    fs::path file;
    const char* message;
  };
  const Case cases[] = {
      {"missing", folder.path() / "none.ans", "No such file"},
      {"a folder", folder.path() / "sub", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(frontend::exportArtFile(c.file, folder.path() / "out.png", settings, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_NE(error.find(c.file.string()), std::string::npos) << error;
    // A failed export must leave no file. The cases share one output path, so a file left by the
    // first would also show in the second.
    EXPECT_FALSE(fs::exists(folder.path() / "out.png"));
  }
}

TEST(ExportTest, OutputNames) {
  test_support::TempFolder folder;
  const std::string existing = (folder.path()).string();
  // The trailing slash alone marks a folder; "out" need not exist. The source's own folder is
  // dropped, and .png is added to the full name rather than replacing .ANS, which keeps files
  // apart that differ only in extension.
  EXPECT_EQ(frontend::exportPathFor("art/ONE.ANS", "out/"), fs::path("out/ONE.ANS.png"));
  // Without a slash, a target that exists as a folder is still taken as one; otherwise, as in the
  // next line, it is the image's name.
  EXPECT_EQ(frontend::exportPathFor("art/ONE.ANS", existing), folder.path() / "ONE.ANS.png");
  EXPECT_EQ(frontend::exportPathFor("art/ONE.ANS", "picture.png"), fs::path("picture.png"));
}

// Every file under `folder` (its path relative to it) with its bytes.
std::map<std::string, std::string> filesUnder(const fs::path& folder) {
  // The map sorts by path, so two results compare equal whatever order the directory is read in.
  // The iterator throws when the folder does not exist, so callers make sure of it first.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), folder).string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// --export=DIR/ over folders, packs and files (absolute paths: the process's
// own directory is not `from`), run in the process.
int exportInto(const fs::path& from, const std::string& target, std::vector<std::string> files, unsigned jobs = 0) {
  frontend::ExportOptions options;
  options.target = target;
  if (jobs > 0) options.jobs = jobs;
  frontend::ExportSettings settings;
  settings.drives = {{'C', "/"}};
  settings.currentDirectory = from;
  return frontend::runExport("viewer", options, files, settings);
}

TEST(ExportTest, FoldersAndPacksAreWalkedKeepingTheirPaths) {
  test_support::TempFolder folder;
  const fs::path art = folder.path() / "art";
  fs::create_directories(art / "sub");
  fs::create_directories(art / ".hidden");
  folder.write("art/A.ANS", "\x1b[1;31mA\r\n");
  folder.write("art/sub/B.ANS", "\x1b[1;32mB\r\n");
  folder.write("art/.hidden/C.ANS", "hidden");
  folder.write("art/.D.ANS", "hidden");
  folder.write("E.ANS", "\x1b[1;34mE\r\n");
  // Opening a pipe that has no writer would block, so the walk has to pass over it by its type, or
  // the test hangs.
  ASSERT_EQ(::mkfifo((art / "fifo").c_str(), 0600), 0);
  folder.write("art/pack.zip", dos_test::makeArchive(dos_test::ArchiveFormat::Zip,
                                                     {{"E.ANS", "\x1b[1;34mE\r\n"}, {"in/F.ANS", "\x1b[1;35mF\r\n"}}));

  // The output folder inside the walked one is passed over.
  const std::string out = (art / "out").string() + "/";
  // A.ANS is named twice, through its folder and by itself. The walk keeps the folder's name
  // (art/A.ANS.png), while a file named directly lands at the top (A.ANS.png).
  const std::vector<std::string> files{art.string(), (art / "A.ANS").string(), (folder.path() / "E.ANS").string()};
  // One job gives the reference result for the parallel run below.
  ASSERT_EQ(exportInto(folder.path(), out, files, 1), platform::kExitNormal);
  const auto serial = filesUnder(art / "out");
  std::vector<std::string> names;
  for (const auto& [name, bytes] : serial) names.push_back(name);
  // Names come in byte order, capitals before small letters. The pack turns into a folder of its
  // own name, and nothing appears for the hidden entries, the pipe or the output folder.
  EXPECT_EQ(names, (std::vector<std::string>{"A.ANS.png", "E.ANS.png", "art/A.ANS.png", "art/pack.zip/E.ANS.png",
                                             "art/pack.zip/in/F.ANS.png", "art/sub/B.ANS.png"}));
  // A pack's member draws as the same file outside it does.
  EXPECT_EQ(serial.at("art/pack.zip/E.ANS.png"), serial.at("E.ANS.png"));

  // Side by side, the same images.
  fs::remove_all(art / "out");
  // The first run's images are gone by now, so those compared next are the work of the 8 jobs,
  // both in names and in bytes.
  ASSERT_EQ(exportInto(folder.path(), out, files, 8), platform::kExitNormal);
  EXPECT_EQ(filesUnder(art / "out"), serial);
}

TEST(ExportTest, WhatCannotBeExportedIsTold) {
  test_support::TempFolder folder;
  fs::create_directories(folder.path() / "art");
  folder.write("art/A.ANS", "A");
  folder.write("bad.zip", "not an archive");
  fs::create_directories(folder.path() / "empty");
  // A pack cut short: its listing holds the member, whose data is not there.
  std::string art;
  // 400 lines of changing digits make the member's data far larger than the header before it, even
  // when compressed, so that cutting the archive in half falls inside the data.
  for (int i = 0; i < 400; ++i) art += "\x1b[1;3" + std::to_string(i % 8) + "m" + std::to_string(i * 7919) + "\r\n";
  const std::string whole = dos_test::makeArchive(dos_test::ArchiveFormat::Zip, {{"in/CUT.ANS", art}});
  folder.write("cut.zip", whole.substr(0, whole.size() / 2));
  struct Case {
    const char* name;
    std::string target;
    std::vector<std::string> files;
    int exitCode;
    std::vector<std::string> written;
    std::string message;  // what standard error says, in full
  };
  const std::string out = (folder.path() / "out").string();
  const std::string at = folder.path().string() + "/";
  // A bad argument among good ones sets the failure exit code but does not stop the rest from
  // being exported. An empty folder is only mentioned, and the exit stays normal. Asking for one
  // image from a folder is refused before anything is written.
  const Case cases[] = {
      {"a folder into one image",
       out + ".png",
       {"art"},
       platform::kExitBadUsage,
       {},
       "viewer: a folder or an art pack needs --export=FOLDER/ (one image a file)\n"},
      {"a missing file among others",
       out + "/",
       {"art", "none.ans"},
       platform::kExitFailure,
       {"art/A.ANS.png"},
       "viewer: cannot read " + at + "none.ans: No such file or directory\n"},
      {"a pack that cannot be opened",
       out + "/",
       {"bad.zip", "art/A.ANS"},
       platform::kExitFailure,
       {"A.ANS.png"},
       "viewer: cannot read " + at + "bad.zip: not an art pack that can be opened\n"},
      {"a damaged pack makes no folder",
       out + "/",
       {"cut.zip"},
       platform::kExitFailure,
       {},
       "viewer: cannot read " + at + "cut.zip/in/CUT.ANS: a damaged archive\n"},
      {"an empty folder",
       out + "/",
       {"empty", "art/A.ANS"},
       platform::kExitNormal,
       {"A.ANS.png"},
       "viewer: " + at + "empty: nothing found to export\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the output folder, so what is found afterwards is its own.
    fs::remove_all(folder.path() / "out");
    std::vector<std::string> files;
    for (const std::string& file : c.files) files.push_back((folder.path() / file).string());
    testing::internal::CaptureStderr();
    EXPECT_EQ(exportInto(folder.path(), c.target, files), c.exitCode);
    // Compared in full, so a further message or a repeated one fails the case too.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    std::vector<std::string> written;
    // The folder may rightly be missing when nothing was exported; filesUnder would throw then,
    // and the list stays empty instead.
    if (fs::is_directory(folder.path() / "out")) {
      for (const auto& [name, bytes] : filesUnder(folder.path() / "out")) written.push_back(name);
      // No folder is left without an image in it.
      for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "out")) {
        EXPECT_FALSE(entry.is_directory() && fs::is_empty(entry.path())) << entry.path();
      }
    }
    EXPECT_EQ(written, c.written);
    // This name lies beside the output folder, where the listing above does not look.
    EXPECT_FALSE(fs::exists(out + ".png"));
  }
}

}  // namespace

namespace {

// Every glyph as the export draws it is IBM's, dot for dot: with 9-dot cells
// the 9x16 alternates (the left eight columns of the 9-dot VGA face) over
// the 8x16, with 8-dot cells the plain 8x16 (the 8-dot face, as the BIOS
// loads it for 8-dot text); the ninth column is the hardware's, the eighth
// dot repeated for C0h-DFh and blank for the rest.
TEST(ExportTest, EveryGlyphIsIbmsDotForDotInBothCellWidths) {
  for (const bool eightDot : {false, true}) {
    SCOPED_TRACE(eightDot ? "8-dot" : "9-dot");
    test_support::ArtRig rig;
    ansi::DeclaredDisplay display;
    display.eightDotCharacters = eightDot;
    ansi::showDeclaredDisplay(rig.pc, display);
    const std::span<uint8_t> memory = rig.pc.textMemory();
    for (int code = 0; code < 256; ++code) {
      memory[static_cast<std::size_t>(code) * 2] = static_cast<uint8_t>(code);
      memory[static_cast<std::size_t>(code) * 2 + 1] = 0x07;
    }
    ArtImage image;
    frontend::drawCanvasImage(memory, 4, rig.pc.currentRegisters(), image, 80);
    std::array<uint8_t, 256 * 16> glyphs = platform::emulated::kRomFont8x16;
    if (!eightDot) {
      for (const auto& alternate : platform::emulated::romNineDotAlternates()) {
        std::copy(alternate.rows.begin(), alternate.rows.end(), glyphs.begin() + alternate.code * 16);
      }
    }
    const int cellWidth = eightDot ? 8 : 9;
    ASSERT_EQ(image.width, 80 * cellWidth);
    for (int code = 0; code < 256; ++code) {
      const int left = code % 80 * cellWidth;
      const int top = code / 80 * 16;
      for (int line = 0; line < 16; ++line) {
        const uint8_t bits = glyphs[static_cast<std::size_t>(code * 16 + line)];
        for (int dot = 0; dot < cellWidth; ++dot) {
          const bool lit = dot < 8 ? (bits >> (7 - dot) & 1) != 0 : code >= 0xC0 && code <= 0xDF && (bits & 1) != 0;
          ASSERT_EQ(image.pixel(left + dot, top + line), lit ? 7 : 0)
              << "glyph " << code << " line " << line << " dot " << dot;
        }
      }
    }
  }
}

}  // namespace
