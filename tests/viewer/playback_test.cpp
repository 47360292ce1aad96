// ANSImation playback: the rate the glyphs arrive at, the keys while
// playing, which files play by default, the origin following the cursor,
// and the same final text memory as drawing at once.
#include "viewer/playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/viewer/scroll_rig.h"
#include "viewer/startup.h"

namespace {

using platform::emulated::EmulatedPc;

constexpr double kFramesPerSecond = 28.322e6 / (900.0 * 449.0);

ansi::Settings baudSettings(ansi::Baud::Mode mode, uint32_t rate = 0) {
  ansi::Settings settings;
  settings.baud = {mode, rate};
  return settings;
}

// 2,000 glyphs in 25 rows of 80: words and colour changes, no line ends.
std::string screenOfGlyphs() {
  std::string text;
  int glyphs = 0;
  for (int i = 0; glyphs < 2000; ++i) {
    if (i % 9 == 0) text += "\x1b[1;3" + std::to_string(i % 7 + 1) + "m";
    const char c = static_cast<char>(i % 5 == 4 ? ' ' : 'A' + i % 26);
    text += c;
    ++glyphs;
  }
  return text;
}

// `count` glyphs, words of six letters, nothing else.
std::string plainGlyphs(int count) {
  std::string art;
  for (int i = 0; i < count; ++i) art += static_cast<char>(i % 7 == 6 ? ' ' : 'a' + i % 26);
  return art;
}

// A 128-byte SAUCE record of DataType `dataType` and FileType `fileType`,
// after its end-of-file mark.
std::string withSauce(std::string art, uint8_t dataType, uint8_t fileType) {
  std::string record(128, ' ');
  record.replace(0, 7, "SAUCE00");
  record[94] = static_cast<char>(dataType);
  record[95] = static_cast<char>(fileType);
  return art + '\x1a' + record;
}

int glyphsOnScreen(EmulatedPc& pc) {
  const auto memory = pc.textMemory();
  int count = 0;
  for (std::size_t i = 0; i < 4000; i += 2) count += memory[i] != 0;
  return count;
}

// Records the glyphs of rows 1-25, the display origin, the cursor row and
// what the host was told, frame by frame; types keys at given frames.
// The place the title line names, with the rate while the file arrives.
std::string placeWithRate(const platform::HostShowing& showing) {
  if (showing.baud == 0) return showing.place;
  return showing.place + " at " + std::to_string(showing.baud) + " baud";
}

class PlaybackHost final : public platform::emulated::Host {
 public:
  std::multimap<int, std::string> keys;
  std::vector<int> glyphs;
  std::vector<int> origins;
  std::vector<int> cursorRows;
  std::vector<std::string> places;
  std::string finalPlace;  // once the drawing has ended
  const ansi::TextCanvas* canvas = nullptr;
  const test_support::RecordingHost* told = nullptr;  // what the program told its host
  int frameLimit = 20000;

  void frameScannedOut(EmulatedPc& pc, const platform::emulated::ScannedFrame& frame) override {
    glyphs.push_back(glyphsOnScreen(pc));
    origins.push_back(static_cast<int>(frame.startAddress / 80 * 16 + frame.presetRowScan));
    // The row being drawn: the cursor's, but no lower than the lowest drawn.
    cursorRows.push_back(canvas ? std::min<int>(canvas->cursorRow, std::max<int>(canvas->highestRow, 25)) : 0);
    places.push_back(placeWithRate(told->shown()));
    const auto [first, last] = keys.equal_range(static_cast<int>(glyphs.size()) - 1);
    for (auto it = first; it != last; ++it) pc.typeKey(platform::emulated::keyFromName(it->second).value());
    if (static_cast<int>(glyphs.size()) > frameLimit) throw platform::emulated::MachineStop{3, "frame limit"};
  }
};

// Plays (or draws) `art` as --export --frames does, frame by frame.
PlaybackHost playFile(const std::string& art, const ansi::Settings& settings,
                      std::multimap<int, std::string> keys = {}) {
  test_support::TempFolder folder;
  folder.write("ART.ANS", art);
  EmulatedPc pc(test_support::privateDriveConfig(folder.path()));
  PlaybackHost host;
  test_support::RecordingHost told;
  host.keys = std::move(keys);
  host.told = &told;
  pc.setHost(&host);
  viewer::playArtFile(pc, told, "ART.ANS", settings);
  host.finalPlace = placeWithRate(told.shown());
  pc.setHost(nullptr);
  return host;
}

}  // namespace

TEST(ArtPlayback, GlyphsArriveAtTheLineRate) {
  struct Case {
    std::string name;
    ansi::Settings settings;
  };
  const std::vector<Case> cases = {
      {"2400", baudSettings(ansi::Baud::Mode::Rate, 2400)},
      {"300", baudSettings(ansi::Baud::Mode::Rate, 300)},
      {"115200", baudSettings(ansi::Baud::Mode::Rate, 115200)},
      {"off", baudSettings(ansi::Baud::Mode::Off)},
  };
  const std::string art = screenOfGlyphs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlaybackHost host = playFile(art, c.settings);
    ASSERT_FALSE(host.glyphs.empty());
    EXPECT_EQ(host.glyphs.back(), 2000) << "all of it once drawn";
    if (c.settings.baud.mode == ansi::Baud::Mode::Off) {
      EXPECT_EQ(host.glyphs.size(), 1u) << "drawn at once, shown once";
      continue;
    }
    // Every byte counts, the escape sequences too: glyphs lag the bytes.
    const double bytesPerFrame = c.settings.baud.rate / 10.0 / kFramesPerSecond;
    const double glyphsPerByte = 2000.0 / static_cast<double>(art.size());
    for (const int frame : {1, 10, 70, 140}) {
      if (frame >= static_cast<int>(host.glyphs.size())) break;
      const double expected = std::min(2000.0, (frame + 1) * bytesPerFrame * glyphsPerByte);
      EXPECT_NEAR(host.glyphs[static_cast<std::size_t>(frame)], expected, 6 + expected * 0.02) << "frame " << frame;
    }
    // The playback lasts as long as its bytes take on the line.
    EXPECT_NEAR(static_cast<double>(host.glyphs.size()), static_cast<double>(art.size()) / bytesPerFrame, 2);
  }
}

TEST(ArtPlayback, At2400BaudSeventyFramesBring240Glyphs) {
  // Glyphs only, so every byte is a glyph.
  const PlaybackHost host = playFile(plainGlyphs(2000), baudSettings(ansi::Baud::Mode::Rate, 2400));
  ASSERT_GT(host.glyphs.size(), 140u);
  EXPECT_NEAR(host.glyphs[140] - host.glyphs[70], 240, 4);
  EXPECT_EQ(host.glyphs.back(), 2000);
}

TEST(ArtPlayback, LineEndsAndFormFeedsCountAsTheBytesTheyAre) {
  // 100 lines of 8 glyphs: 10 bytes a line with CR LF, 12 with two form feeds.
  std::string plain, fed;
  for (int i = 0; i < 100; ++i) {
    plain += "abcdefgh\r\n";
    fed += "abcd\f\fefgh\r\n";
  }
  const auto settings = baudSettings(ansi::Baud::Mode::Rate, 9600);
  const double bytesPerFrame = 960 / kFramesPerSecond;
  EXPECT_NEAR(static_cast<double>(playFile(plain, settings).glyphs.size()), 1000 / bytesPerFrame, 2);
  EXPECT_NEAR(static_cast<double>(playFile(fed, settings).glyphs.size()), 1200 / bytesPerFrame, 2);
}

TEST(ArtPlayback, KeysWhilePlaying) {
  const std::string art = screenOfGlyphs();
  const auto settings = baudSettings(ansi::Baud::Mode::Rate, 2400);

  // Space: the rest at once, shown in the frame after the one that takes it.
  const PlaybackHost space = playFile(art, settings, {{20, "Space"}});
  ASSERT_LE(space.glyphs.size(), 24u);
  EXPECT_LT(space.glyphs[20], 200);
  EXPECT_EQ(space.glyphs.back(), 2000);

  // Esc: the drawing stops where it was.
  const PlaybackHost esc = playFile(art, settings, {{20, "Esc"}});
  ASSERT_LE(esc.glyphs.size(), 24u);
  EXPECT_LT(esc.glyphs.back(), 200);

  // Up halves the rate, Down doubles it, within 300 to 115200, and the
  // title line shows it; it goes once the file is drawn.
  const PlaybackHost rates = playFile(plainGlyphs(2000), baudSettings(ansi::Baud::Mode::Rate, 600),
                                      {{10, "Up"}, {30, "Up"}, {50, "Down"}, {70, "Down"}, {90, "Down"}});
  const auto placeAt = [&rates](std::size_t frame) { return rates.places.at(frame); };
  EXPECT_EQ(placeAt(5), "ART.ANS at 600 baud");
  EXPECT_EQ(placeAt(25), "ART.ANS at 300 baud");
  EXPECT_EQ(placeAt(45), "ART.ANS at 300 baud");
  EXPECT_EQ(placeAt(65), "ART.ANS at 600 baud");
  EXPECT_EQ(placeAt(105), "ART.ANS at 2400 baud");
  const int at300 = rates.glyphs[45] - rates.glyphs[25];
  const int at2400 = rates.glyphs[125] - rates.glyphs[105];
  EXPECT_NEAR(at2400, 8 * at300, 8);
  EXPECT_EQ(rates.finalPlace, "ART.ANS");
}

TEST(ArtPlayback, WhichFilesPlayByDefault) {
  struct Case {
    std::string name;
    std::string art;
    ansi::Settings settings;
    bool plays;
  };
  const std::string screen = screenOfGlyphs();
  ansi::Settings noSauceFlags;
  noSauceFlags.sauceFlags = false;
  const std::vector<Case> cases = {
      {"SAUCE ANSiMation", withSauce(screen, 1, 2), {}, true},
      {"SAUCE ANSiMation, --baud=off", withSauce(screen, 1, 2), baudSettings(ansi::Baud::Mode::Off), false},
      {"SAUCE ANSiMation, --sauce-flags=off", withSauce(screen, 1, 2), noSauceFlags, false},
      {"SAUCE ANSI", withSauce(screen, 1, 1), {}, false},
      {"FileType 2 of another DataType", withSauce(screen, 5, 2), {}, false},
      {"no SAUCE", screen, {}, false},
      {"no SAUCE, --baud=9600", screen, baudSettings(ansi::Baud::Mode::Rate, 9600), true},
      {"shorter than a record", "hi", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlaybackHost host = playFile(c.art, c.settings);
    ASSERT_FALSE(host.glyphs.empty());
    EXPECT_EQ(host.glyphs.size() > 1, c.plays);
    EXPECT_EQ(host.glyphs.front() < host.glyphs.back(), c.plays);
  }
}

TEST(ArtPlayback, PlayedDrawsTheSameTextMemoryAsAtOnce) {
  struct Case {
    std::string name;
    std::string art;
    uint32_t rate;
  };
  const auto corpus = [](const std::string& name) {
    std::ifstream in("../shared/corpus/ansi/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::string tall;
  for (int i = 1; i <= 300; ++i) tall += "\x1b[1;3" + std::to_string(i % 7 + 1) + "mline " + std::to_string(i) + "\r\n";
  const std::vector<Case> cases = {
      {"BCACID7.ANS", corpus("BCACID7.ANS"), 115200},
      {"JD-BUTT.ANS", corpus("JD-BUTT.ANS"), 115200},
      {"rad-PIRANHA.ANS", corpus("rad-PIRANHA.ANS"), 14400},
      {"LDA-GARFIELD.ANS", corpus("LDA-GARFIELD.ANS"), 115200},
      {"300 lines past the row limit", tall, 9600},
      {"sequences split by line ends, form feeds, bare CR and LF",
       "\x1b[1;3\r\n1mred\f \x1b[5;10Hx\ry\nz\x1b[s\x1b[3B\x1b[u!\t|\r\n\r\n", 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.art.empty()) {
      // A corpus file, which sits beside the project rather than in it.
      std::cout << "corpus file not found, case left out: " << c.name << '\n';
      continue;
    }
    ASSERT_GT(c.art.size(), 10u);
    test_support::ArtRig atOnce;
    atOnce.render(c.art);

    test_support::ArtRig played;
    played.folder.write("ART.ANS", c.art);
    played.clearVideoMemory();
    viewer::SmoothScroller scroller(played.pc, played.console, played.canvas);
    const ansi::Settings settings;
    platform::QuietHost host;
    viewer::ArtPlayback playback(played.pc, host, played.console, played.canvas, scroller, played.reader, settings);
    EXPECT_EQ(playback.play("ART.ANS", c.rate), viewer::ArtPlayback::Ending::Drawn);

    EXPECT_TRUE(std::ranges::equal(atOnce.pc.textMemory(), played.pc.textMemory()));
    EXPECT_EQ(atOnce.canvas.highestRow, played.canvas.highestRow);
    EXPECT_EQ(atOnce.canvas.cursorRow, played.canvas.cursorRow);
    EXPECT_EQ(atOnce.canvas.cursorColumn, played.canvas.cursorColumn);
  }
}

namespace {

// The viewer's view of one file (viewSelectedFile) with a playback.
struct ViewRig {
  explicit ViewRig(const ansi::Settings& settingsGiven)
      : settings(settingsGiven),
        playback(scroll.art.pc, scroll.channel, scroll.art.console, scroll.art.canvas, scroll.scroller,
                 scroll.art.reader, settings),
        control(scroll.art.pc, scroll.channel, scroll.art.dos, scroll.art.reader, scroll.scroller, start, settings) {
    control.setPlayback(&playback);
    scroll.art.pc.setHost(&host);
    host.canvas = &scroll.art.canvas;
    host.told = &scroll.channel;
  }
  ~ViewRig() { scroll.art.pc.setHost(nullptr); }
  void view(const std::string& art, bool chosenInBrowser) {
    scroll.art.folder.write("ART.ANS", art);
    control.selectedName = "ART.ANS";
    control.clearVideoMemory();
    control.viewSelectedFile(chosenInBrowser);
  }

  viewer_test::ScrollRig scroll;
  ansi::Settings settings;
  viewer::ArtPlayback playback;
  viewer::StartValues start;
  viewer::ViewerStartUp control;
  PlaybackHost host;
};

}  // namespace

TEST(ArtPlayback, TheOriginFollowsTheRowBeingDrawnThenTheAutomaticPassRuns) {
  std::string art;
  for (int i = 1; i <= 300; ++i) art += "\x1b[1;3" + std::to_string(i % 7 + 1) + "mline " + std::to_string(i) + "\r\n";
  ViewRig rig(baudSettings(ansi::Baud::Mode::Rate, 9600));
  rig.host.keys = {{1800, "Esc"}};
  rig.view(art, false);
  const std::vector<int>& origins = rig.host.origins;
  const std::vector<int>& rows = rig.host.cursorRows;

  // The playback: the origin shown in each frame puts the row being drawn
  // one frame before on the screen's last row (the start address is
  // latched at the retrace before the frame).
  std::size_t drawn = 1;  // the first frame of the view: the origin goes back up
  while (drawn < origins.size() && origins[drawn] >= origins[drawn - 1]) ++drawn;
  ASSERT_LT(drawn, origins.size());
  const double bytesPerFrame = 960 / kFramesPerSecond;
  EXPECT_NEAR(static_cast<double>(drawn), 255 * 16.5 / bytesPerFrame, 30) << "255 rows played";
  int rowsShown = 0;
  for (std::size_t frame = 1; frame < drawn; ++frame) {
    SCOPED_TRACE(frame);
    const int row = std::min(rows[frame - 1], 255);
    EXPECT_EQ(origins[frame], std::max(0, row - 25) * 16);
    rowsShown = std::max(rowsShown, origins[frame] / 16 + 25);
  }
  EXPECT_EQ(rowsShown, 255);

  // Then the view: the automatic pass from the top to the end and back.
  const auto passStart = std::find(origins.begin() + static_cast<long>(drawn), origins.end(), 0);
  ASSERT_NE(passStart, origins.end());
  std::vector<int> pass(passStart, passStart + 2 * 231);
  std::vector<int> expected;
  for (int i = 0; i <= 230; ++i) expected.push_back(i * 16);
  for (int i = 230; i >= 0; --i) expected.push_back(i * 16);
  EXPECT_EQ(pass, expected);
}

TEST(ArtPlayback, EscWhilePlayingLeavesForTheBrowserOrTheView) {
  const std::string art = screenOfGlyphs();
  for (const bool chosenInBrowser : {true, false}) {
    SCOPED_TRACE(chosenInBrowser ? "chosen in the browser" : "named on the command line");
    ViewRig rig(baudSettings(ansi::Baud::Mode::Rate, 2400));
    rig.host.keys = {{20, "Esc"}, {60, "Esc"}};
    rig.view(art, chosenInBrowser);
    const int frames = static_cast<int>(rig.host.glyphs.size());
    if (chosenInBrowser) {
      EXPECT_LT(frames, 30) << "back to the browser at once";
    } else {
      EXPECT_GT(frames, 60) << "the view of what was drawn, until the next Esc";
      EXPECT_LT(frames, 80);
    }
    EXPECT_LT(rig.host.glyphs.back(), 200) << "the drawing stopped";
    EXPECT_EQ(rig.host.origins.back(), 0);
  }
}
