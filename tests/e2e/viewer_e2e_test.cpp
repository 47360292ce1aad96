// The viewer program as the user runs it: `viewer --frontend=headless ...
// -- FILE` in a folder of art, read back through its frame log, its text
// memory dump and its exit code.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/art_rig.h"
#include "tests/support/golden_screen.h"
#include "tests/support/wide_art.h"

namespace {

struct ViewerRun {
  int exitCode = -1;
  std::vector<int> origins;               // per frame, in scanlines
  std::vector<int> pans;                  // per frame, in dots from the left edge (9-dot cells)
  std::vector<unsigned> panning, offset;  // per frame, the two registers as logged
  std::string output;                     // standard output and error
};

std::string lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += "\x1b[1;3" + std::to_string(i % 7 + 1) + "mline " + std::to_string(i) + "\r\n";
  return text;
}

ViewerRun runViewer(const test_support::TempFolder& folder, const std::string& file, const std::string& keys,
                    const std::string& extra = {}) {
  const auto log = folder.path() / "frames.log";
  const auto out = folder.path() / "output.txt";
  const std::string command = "cd '" + folder.path().string() + "' && '" + VIEWER_BINARY +
                              "' --frontend=headless '--keys=" + keys + "' --frame-log='" + log.string() + "' " +
                              extra + " -- " + file + " > '" + out.string() + "' 2>&1";
  ViewerRun run;
  const int status = std::system(command.c_str());
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(log);
  uint64_t frame = 0;
  unsigned start = 0, preset = 0, r = 0, g = 0, b = 0, panning = 0, offset = 0;
  while (in >> frame >> start >> preset >> r >> g >> b >> panning >> offset) {
    // Rows are offset * 2 cells apart; the start address adds the leftmost
    // column, and the panning (9-dot mode: 8 none, 0-7 one to eight dots)
    // the dots within it.
    const unsigned pitch = offset * 2;
    run.origins.push_back(static_cast<int>(start / pitch * 16 + preset));
    const unsigned dots = panning < 8 ? panning + 1 : 0;
    run.pans.push_back(static_cast<int>(start % pitch * 9 + dots));
    run.panning.push_back(panning);
    run.offset.push_back(offset);
  }
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  run.output = text.str();
  return run;
}

// The origins from the first change on, less the origin the view rested at.
std::vector<int> movesFromRest(const std::vector<int>& origins) {
  const auto change = std::adjacent_find(origins.begin(), origins.end(), std::not_equal_to<>());
  if (change == origins.end()) return {};
  std::vector<int> moves;
  for (auto it = change + 1; it != origins.end(); ++it) moves.push_back(*it - *change);
  return moves;
}

bool contains(const std::vector<int>& haystack, const std::vector<int>& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST(ViewerEndToEnd, A26RowFileRunsTheAutomaticPassDownAndBack) {
  test_support::TempFolder folder;
  folder.write("T26.ANS", lines(26));
  const ViewerRun run = runViewer(folder, "T26.ANS", "@40 Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_GE(run.origins.size(), 5u);
  EXPECT_TRUE(contains(run.origins, {0, 16, 16, 0}));
  EXPECT_EQ(std::count(run.origins.begin(), run.origins.end(), 16), 2);
}

TEST(ViewerEndToEnd, OneDownFromRestGlidesToEighteen) {
  // The friction counter runs from the start of steering; one of three
  // frames in a row meets it at 0, and that push glides as the table says.
  const std::vector<int> glide = {3, 6, 9, 11, 13, 15, 16, 17, 18};
  int matches = 0;
  for (int frame = 30; frame < 33; ++frame) {
    test_support::TempFolder folder;
    folder.write("T100.ANS", lines(100));
    const ViewerRun run = runViewer(folder, "T100.ANS", "@0 Space @" + std::to_string(frame) + " Down +40 Esc");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The view rests where the key that skipped the pass found it.
    const auto rest = std::find_if(run.origins.begin(), run.origins.end(), [](int o) { return o != 0; });
    const std::vector<int> moves = movesFromRest(std::vector<int>(rest, run.origins.end()));
    if (moves.size() >= glide.size() && std::equal(glide.begin(), glide.end(), moves.begin())) ++matches;
  }
  EXPECT_EQ(matches, 1) << "no run showed the frames 3, 6, 9, 11, 13, 15, 16, 17, 18";
}

TEST(ViewerEndToEnd, EndOnA100RowFileShowsOrigin1200AndEscLeavesAtZero) {
  test_support::TempFolder folder;
  folder.write("T100.ANS", lines(100));
  const ViewerRun run = runViewer(folder, "T100.ANS", "@0 Space @20 End @40 Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_FALSE(run.origins.empty());
  const auto end = std::find(run.origins.begin(), run.origins.end(), 1200);
  ASSERT_NE(end, run.origins.end());
  // It jumps there at once and stays until Esc; the origin 0 that the view
  // leaves with is set in the last retrace, after the last logged frame, or
  // shows as 0 frames after it.
  const auto back = std::find(end, run.origins.end(), 0);
  EXPECT_TRUE(std::all_of(end, back, [](int o) { return o == 1200; }));
  EXPECT_TRUE(std::all_of(back, run.origins.end(), [](int o) { return o == 0; }));
  EXPECT_NE(std::find(run.origins.begin(), end, 16), end) << "the pass had begun";
}

TEST(ViewerEndToEnd, AnEightyColumnFileLogsPanning8AndOffset40OnEveryFrame) {
  test_support::TempFolder folder;
  folder.write("T100.ANS", lines(100));
  const ViewerRun run = runViewer(folder, "T100.ANS", "@0 Space @20 Right @30 Down @60 Left @90 Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_GT(run.offset.size(), 90u);
  EXPECT_TRUE(std::all_of(run.panning.begin(), run.panning.end(), [](unsigned p) { return p == 8; }));
  EXPECT_TRUE(std::all_of(run.offset.begin(), run.offset.end(), [](unsigned o) { return o == 40; }));
}

TEST(ViewerEndToEnd, AWideSauceFileIsShownAtItsPitchAndPansWithRight) {
  test_support::TempFolder folder;
  folder.write("WIDE.ANS", test_support::wideArt(160, 60, [](int column, int row) {
                 return test_support::WideCell{static_cast<uint8_t>('A' + (column + row) % 26), column / 10 % 15 + 1};
               }));
  const ViewerRun run = runViewer(folder, "WIDE.ANS", "@0 Space @20 Right @60 Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_GT(run.offset.size(), 60u);
  EXPECT_EQ(run.offset[10], 80u);
  // The push glides right, 3 dots in its first frame, and stops past the
  // first column; the view stays on the row where Space stopped the pass.
  const auto first = std::find_if(run.pans.begin(), run.pans.end(), [](int p) { return p != 0; });
  ASSERT_NE(first, run.pans.end());
  EXPECT_EQ(*first, 3);
  EXPECT_TRUE(std::is_sorted(first, run.pans.end()));
  EXPECT_GE(run.pans.back(), 12);
  const auto from = run.origins.begin() + (first - run.pans.begin());
  EXPECT_TRUE(std::all_of(from, run.origins.end(), [&](int o) { return o == *from; }));
}

TEST(ViewerEndToEnd, DumpHoldsTheDrawnCanvas) {
  test_support::TempFolder folder;
  folder.write("SMALL.ANS",
               "\x1b[1;33;44m Sunny \x1b[0m side\r\n"
               "\x1b[31m\xdb\xb2\xb1\xb0\x1b[5;32m blink\r\n"
               "\ttab\x1b[s\x1b[3;70Hfar\x1b[u!\r\n");
  const auto dump = folder.path() / "dump.bin";
  const ViewerRun run = runViewer(folder, "SMALL.ANS", "@10 Esc", "--dump=5:'" + dump.string() + "'");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::ifstream in(dump, std::ios::binary);
  std::vector<uint8_t> memory((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(memory.size(), 131072u);
  test_support::expectGoldenScreen(test_support::screenText(memory, 1, 4), "tests/e2e/golden/small-dump.txt");
}

// Esc typed while a long file is still being drawn leaves it as Esc in the
// view does: the run ends a few frames later, not once the drawing is done
// (a file of bells takes 75 ms of machine time a bell; a clear storm on a
// wide canvas took seconds of the host's time for its few frames).
TEST(ViewerEndToEnd, EscWhileALongFileIsDrawnEndsTheRunSoon) {
  struct Case {
    std::string name;
    std::string bytes;
  };
  std::string storm;
  while (storm.size() < (4u << 20)) storm += "\x1b[2J";
  const std::vector<Case> cases = {
      {"bells", std::string(600, '\x07') + "end"},
      {"clears at 510 columns", storm + "\x1a" + test_support::sauceDeclaringWidth(510)},
  };
  constexpr int kEscFrame = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempFolder folder;
    folder.write("LONG.ANS", c.bytes);
    const ViewerRun run = runViewer(folder, "LONG.ANS", "@" + std::to_string(kEscFrame) + " Esc", "--max-frames=1000");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // One bell (five frames) may still sound after the Esc.
    EXPECT_LE(run.origins.size(), static_cast<std::size_t>(kEscFrame + 8));
  }
}

TEST(ViewerEndToEnd, AMissingFileArgumentIsNoCrash) {
  test_support::TempFolder folder;
  const ViewerRun run = runViewer(folder, "NOSUCH.ANS", "@10 Esc @20 Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace

// --export --frames writes the frames of a playback; the image itself is the
// drawing at once.
TEST(ViewerEndToEnd, ExportFramesOfAPlayback) {
  namespace fs = std::filesystem;
  test_support::TempFolder folder;
  folder.write("ART.ANS", lines(30));
  const fs::path frames = folder.path() / "frames/";
  const std::string command = "cd '" + folder.path().string() + "' && '" + VIEWER_BINARY +
                              "' --export=out.png --baud=19200 --frames='" + frames.string() +
                              "' ART.ANS > out.txt 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(folder.path() / "out.png"));
  // 30 lines of 16 or 17 bytes at 1920 characters a second: about 18
  // frames, and one more for the finished drawing.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(frames)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 15u);
  EXPECT_LE(names.size(), 22u);
  EXPECT_EQ(names.front(), "ART.ANS.00000.png");
  EXPECT_EQ(names.back(), "ART.ANS." + std::string(5 - std::to_string(names.size() - 1).size(), '0') +
                              std::to_string(names.size() - 1) + ".png");
}

// A playback that draws nothing new for hundreds of frames (colour changes
// alone) writes a frame only when the picture changes: the first, the one
// with the cursor in its other phase, and the one that adds the last glyph.
TEST(ViewerEndToEnd, ExportFramesWritesOnlyWhatIsNew) {
  namespace fs = std::filesystem;
  test_support::TempFolder folder;
  std::string art = "A";
  for (int i = 0; i < 4000; ++i) art += "\x1b[0m";
  folder.write("IDLE.ANS", art + "B");
  const fs::path frames = folder.path() / "frames/";
  const std::string command = "cd '" + folder.path().string() + "' && '" + VIEWER_BINARY +
                              "' --export=out.png --baud=19200 --frames='" + frames.string() +
                              "' IDLE.ANS > out.txt 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(frames)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // 16,002 characters at 1,920 a second: over 580 frames, of three pictures.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names.front(), "IDLE.ANS.00000.png");
  EXPECT_GT(std::stoi(names.back().substr(9, 5)), 580);
}

namespace {

struct CommandRun {
  int exitCode = -1;
  std::string out, err;
};

CommandRun runCommand(const test_support::TempFolder& folder, const std::string& arguments) {
  const auto out = folder.path() / "stdout.txt";
  const auto err = folder.path() / "stderr.txt";
  const std::string command = "cd '" + folder.path().string() + "' && '" + VIEWER_BINARY + "' " + arguments + " > '" +
                              out.string() + "' 2> '" + err.string() + "'";
  CommandRun run;
  const int status = std::system(command.c_str());
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream o, e;
  o << std::ifstream(out).rdbuf();
  e << std::ifstream(err).rdbuf();
  run.out = o.str();
  run.err = e.str();
  return run;
}

// --font=list prints the table and ends as --help does; a name the table
// does not hold is a bad option that names it.
TEST(ViewerEndToEnd, FontListPrintsTheNamesAndAnUnknownFontIsABadOption) {
  test_support::TempFolder folder;
  const CommandRun list = runCommand(folder, "--font=list");
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_TRUE(list.err.empty()) << list.err;
  for (const char* line : {"IBM VGA ", "IBM VGA50 ", "IBM VGA25G ", "IBM EGA43 866 ", "Amiga Topaz 2+ "}) {
    EXPECT_NE(list.out.find(std::string("\n") + line), std::string::npos) << line;
  }
  EXPECT_NE(list.out.find("CP866-08.FNT"), std::string::npos);
  EXPECT_NE(list.out.find("not installed, drawn in Amiga Topaz"), std::string::npos);

  const CommandRun bad = runCommand(folder, "'--font=Foo' ART.ANS");
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_TRUE(bad.out.empty());
  EXPECT_NE(bad.err.find("bad option --font=Foo: not a font the viewer knows; --font=list lists them"),
            std::string::npos)
      << bad.err;
}

}  // namespace

namespace {

// The PNG's width and height from its IHDR.
std::pair<uint32_t, uint32_t> pngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const auto word = [&](int at) {
    return uint32_t{header[at]} << 24 | uint32_t{header[at + 1]} << 16 | uint32_t{header[at + 2]} << 8 | header[at + 3];
  };
  return {word(16), word(20)};
}

// Corpus files in the fonts their SAUCE names: the export in cells of the
// font's height, and a shot of the text area the CRTC displays, whole rows
// of the cell (a 480-line screen of 19-line rows shows 475, the BIOS ending
// the display after the last whole row, as at 350 and 400 lines).
TEST(ViewerEndToEnd, CorpusFilesInTheirFontsExportAndShowTheirRows) {
  namespace fs = std::filesystem;
  const fs::path corpus = fs::path(__FILE__).parent_path() / "../../../shared/corpus/formats";
  struct Case {
    const char* file;
    uint32_t cell;
    uint32_t shotLines;
  };
  const Case cases[] = {
      {"h7-blockheadtitle.ans", 8, 400},
      {"k1-comp2.ans", 14, 350},
      {"tcf - the simple thing is nothing.ans", 19, 475},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path art = corpus / c.file;
    if (!fs::exists(art)) GTEST_SKIP() << "the corpus is not here: " << art;
    test_support::TempFolder folder;
    const CommandRun exported = runCommand(folder, "--export=out.png '" + art.string() + "'");
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const auto [width, height] = pngSize(folder.path() / "out.png");
    EXPECT_EQ(height % c.cell, 0u) << height;
    const CommandRun shot = runCommand(
        folder, "--frontend=headless '--keys=@150 Esc' --shot=120:shot.png --max-frames=400 '" + art.string() + "'");
    EXPECT_EQ(shot.exitCode, 0) << shot.err;
    EXPECT_EQ(pngSize(folder.path() / "shot.png").second, c.shotLines);
  }
}

}  // namespace
