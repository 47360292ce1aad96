// The background music of the whole viewer as a user hears it: the real
// program through the headless front end, its audio written with --wav and
// measured in windows of machine time.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/art_rig.h"
#include "tests/support/golden_screen.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFramesPerSecond = 28.322e6 / (900.0 * 449.0);

struct ViewerRun {
  int exitCode = -1;
  std::string output;
  std::vector<int16_t> samples;
  uint32_t sampleRate = 0;
};

// A 16-bit mono PCM WAV as the headless front end writes it.
void readWav(const fs::path& path, ViewerRun& run) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 44u);
  ASSERT_EQ(std::string(bytes.data(), 4), "RIFF");
  auto u32 = [&](std::size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
  };
  run.sampleRate = u32(24);
  // Walk the chunks to the data chunk.
  std::size_t at = 12;
  while (at + 8 <= bytes.size() && std::string(bytes.data() + at, 4) != "data") at += 8 + u32(at + 4);
  ASSERT_LE(at + 8, bytes.size());
  const std::size_t length = std::min<std::size_t>(u32(at + 4), bytes.size() - at - 8);
  run.samples.resize(length / 2);
  for (std::size_t i = 0; i < run.samples.size(); ++i) {
    const auto lo = static_cast<uint8_t>(bytes[at + 8 + 2 * i]);
    const auto hi = static_cast<uint8_t>(bytes[at + 9 + 2 * i]);
    run.samples[i] = static_cast<int16_t>(lo | hi << 8);
  }
}

ViewerRun runViewer(const test_support::TempFolder& folder, const std::string& keys, const std::string& extra) {
  const fs::path wav = folder.path() / "out.wav";
  const fs::path out = folder.path() / "out.txt";
  const std::string command = "cd '" + folder.path().string() + "' && '" + VIEWER_BINARY +
                              "' --frontend=headless --drive=C:'" + folder.path().string() + "' '--keys=" + keys +
                              "' --wav='" + wav.string() + "' " + extra + " > '" + out.string() + "' 2>&1";
  ViewerRun run;
  const int status = std::system(command.c_str());
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  run.output = text.str();
  readWav(wav, run);
  return run;
}

// The root mean square of the samples between two moments, in seconds.
double rms(const ViewerRun& run, double from, double to) {
  const auto first = static_cast<std::size_t>(std::max(0.0, from) * run.sampleRate);
  const auto last = std::min(run.samples.size(), static_cast<std::size_t>(to * run.sampleRate));
  if (last <= first) return 0;
  double sum = 0;
  for (std::size_t i = first; i < last; ++i) sum += double(run.samples[i]) * run.samples[i];
  return std::sqrt(sum / double(last - first));
}

double seconds(const ViewerRun& run) { return double(run.samples.size()) / run.sampleRate; }

std::string artLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += "\x1b[1;3" + std::to_string(i % 7 + 1) + "mrow " + std::to_string(i) + "\r\n";
  return text;
}

constexpr double kAudible = 500;  // well above silence, well below the music's level

TEST(ViewerMusic, PlaysWhileBrowsingAndViewingThenFadesToSilence) {
  test_support::TempFolder folder;
  folder.write("ART.ANS", artLines(40));
  fs::copy_file(MUSIC_MODULE, folder.path() / "zelmuk.hsc");
  // Browse, view the first file (the folder is the root of C:, so the
  // highlight starts on the file), back, leave.
  const ViewerRun run = runViewer(folder, "@140 Enter @400 Esc @500 Esc", "--music=");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("viewer"), std::string::npos) << "the closing banner on standard output";
  ASSERT_GT(run.sampleRate, 0u);

  const double leave = 500 / kFramesPerSecond;
  EXPECT_GT(rms(run, 0.5, 140 / kFramesPerSecond), kAudible) << "while browsing";
  EXPECT_GT(rms(run, 160 / kFramesPerSecond, 390 / kFramesPerSecond), kAudible) << "while viewing";
  // The fade fills the final two seconds: loud at its start, silent at its end.
  EXPECT_GE(seconds(run), leave + 2.0);
  EXPECT_LT(seconds(run), leave + 3.0);
  const double end = seconds(run);
  EXPECT_GT(rms(run, end - 2.0, end - 1.9), rms(run, end - 0.6, end - 0.5));
  EXPECT_LT(rms(run, end - 0.2, end), 1.0) << "silent at the end";
}

// AdPlug is in a module of its own that the kit opens when it loads a
// module: a run that plays nothing never maps it (nor AdPlug, nor the C++
// runtime it brings), one that plays does.
TEST(ViewerMusic, TheAdplugModuleIsMappedOnlyWhenAModuleIsLoaded) {
  test_support::TempFolder folder;
  folder.write("ART.ANS", artLines(10));
  test_support::TempFolder withMusic;
  withMusic.write("ART.ANS", artLines(10));
  fs::copy_file(MUSIC_MODULE, withMusic.path() / "zelmuk.hsc");
  struct Case {
    const char* name;
    const test_support::TempFolder& folder;
    std::string arguments;
    bool mapped;
  };
  const std::string headless = "--frontend=headless --keys='@30 Esc' --max-frames=200 --music= ";
  const Case cases[] = {
      {"--version", folder, "--version", false},
      {"--export", folder, "--export=out.png ART.ANS", false},
      {"headless without a module", folder, headless + "ART.ANS", false},
      {"headless with zelmuk.hsc in the folder", withMusic, headless + "--drive=C:. ART.ANS", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path errors = c.folder.path() / "loader.txt";
    const std::string command = "cd '" + c.folder.path().string() + "' && LD_DEBUG=files '" + VIEWER_BINARY + "' " +
                                c.arguments + " > /dev/null 2> '" + errors.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::stringstream text;
    text << std::ifstream(errors).rdbuf();
    const std::string loader = text.str();
    EXPECT_NE(loader.find("libc.so"), std::string::npos) << "LD_DEBUG said nothing";
    EXPECT_EQ(loader.find("libtma_adplug.so") != std::string::npos, c.mapped);
    EXPECT_EQ(loader.find("libadplug") != std::string::npos, c.mapped);
  }
}

// A program moved away from its AdPlug module plays no music and says why,
// once; the rest of the run is as it would be.
TEST(ViewerMusic, WithoutItsAdplugModuleTheProgramSaysTheMusicIsOff) {
  test_support::TempFolder folder;
  folder.write("ART.ANS", artLines(10));
  fs::copy_file(MUSIC_MODULE, folder.path() / "zelmuk.hsc");
  fs::copy_file(VIEWER_BINARY, folder.path() / "viewer");
  fs::permissions(folder.path() / "viewer", fs::perms::owner_exec, fs::perm_options::add);
  const fs::path errors = folder.path() / "errors.txt";
  const std::string command = "cd '" + folder.path().string() +
                              "' && ./viewer --frontend=headless --keys='@30 Esc' --max-frames=200 --drive=C:. "
                              "ART.ANS > /dev/null 2> '" +
                              errors.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::stringstream text;
  text << std::ifstream(errors).rdbuf();
  const std::string said = text.str();
  if (said.empty()) GTEST_SKIP() << "an installed AdPlug module was found";
  EXPECT_EQ(said.rfind("viewer: the music is off: ", 0), 0u) << said;
  EXPECT_NE(said.find("libtma_adplug.so"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST(ViewerMusic, WithoutAModuleTheRunIsSilentAndStillWaitsTwoSeconds) {
  test_support::TempFolder folder;
  folder.write("ART.ANS", artLines(10));
  const ViewerRun run = runViewer(folder, "@60 Esc", "--music=");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(rms(run, 0, seconds(run)), 0.0);
  EXPECT_GE(seconds(run), 60 / kFramesPerSecond + 2.0);
}

TEST(ViewerMusic, CtrlBreakEndsWith255AndStopsTheMusic) {
  test_support::TempFolder folder;
  fs::copy_file(MUSIC_MODULE, folder.path() / "zelmuk.hsc");
  const ViewerRun run = runViewer(folder, "@80 Ctrl-Break", "--music=");
  EXPECT_EQ(run.exitCode, 255) << run.output;
  EXPECT_GT(rms(run, 0.3, 1.0), kAudible);
  // Nothing plays after the break: the run ends right after it.
  EXPECT_LT(seconds(run), 80 / kFramesPerSecond + 0.5);
}

// --volume scales the samples: half the amplitude at 50, nothing at 0, the
// same music at 100 as without it.
TEST(ViewerMusic, VolumeScalesTheSamples) {
  test_support::TempFolder folder;
  fs::copy_file(MUSIC_MODULE, folder.path() / "zelmuk.hsc");
  const std::string keys = "@200 Esc";
  const ViewerRun full = runViewer(folder, keys, "--music=");
  ASSERT_EQ(full.exitCode, 0) << full.output;
  const double fullRms = rms(full, 0, seconds(full));
  ASSERT_GT(fullRms, kAudible);
  EXPECT_EQ(runViewer(folder, keys, "--music= --volume=100").samples, full.samples);

  const ViewerRun half = runViewer(folder, keys, "--music= --volume=50");
  ASSERT_EQ(half.exitCode, 0) << half.output;
  ASSERT_EQ(half.samples.size(), full.samples.size());
  EXPECT_NEAR(rms(half, 0, seconds(half)) / fullRms, 0.5, 0.001);

  const ViewerRun muted = runViewer(folder, keys, "--music= --volume=0");
  ASSERT_EQ(muted.exitCode, 0) << muted.output;
  EXPECT_EQ(muted.samples.size(), full.samples.size()) << "the run itself is the same";
  EXPECT_TRUE(std::all_of(muted.samples.begin(), muted.samples.end(), [](int16_t s) { return s == 0; }));
}

// ---------------------------------------------------------------------------
// ANSI music: tunes on the PC speaker, heard in the WAV.
// ---------------------------------------------------------------------------

// A stretch of sound: where the samples are not silent, in 5 ms windows.
struct Sounding {
  double from = 0;
  double to = 0;
};

std::vector<Sounding> soundings(const ViewerRun& run, double threshold) {
  const std::size_t window = run.sampleRate / 200;
  std::vector<Sounding> found;
  bool on = false;
  for (std::size_t at = 0; at + window <= run.samples.size(); at += window) {
    const double from = double(at) / run.sampleRate;
    const bool loud = rms(run, from, from + double(window) / run.sampleRate) > threshold;
    if (loud && !on) found.push_back({from, from});
    if (loud) found.back().to = from + double(window) / run.sampleRate;
    on = loud;
  }
  return found;
}

// The frequency of a square wave between two moments, from its first and
// last rising zero crossings (interpolated between samples) and the whole
// periods between them.
double frequency(const ViewerRun& run, double from, double to) {
  const auto first = static_cast<std::size_t>(from * run.sampleRate);
  const auto last = std::min(run.samples.size(), static_cast<std::size_t>(to * run.sampleRate));
  double firstCrossing = -1;
  double lastCrossing = -1;
  int periods = -1;
  for (std::size_t i = first + 1; i < last; ++i) {
    const double a = run.samples[i - 1];
    const double b = run.samples[i];
    if (a < 0 && b >= 0) {
      const double at = double(i - 1) + (-a) / (b - a);
      if (firstCrossing < 0) firstCrossing = at;
      lastCrossing = at;
      ++periods;
    }
  }
  if (periods <= 0) return 0;
  return periods * double(run.sampleRate) / (lastCrossing - firstCrossing);
}

std::vector<uint8_t> readDump(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()};
}

// The characters of the text memory's first rows, attributes left out.
std::string screenCharacters(const std::vector<uint8_t>& memory, int rows) {
  std::string text;
  for (std::size_t at = 0; at < std::min<std::size_t>(memory.size(), std::size_t(rows) * 160); at += 2) {
    text += static_cast<char>(memory[at]);
  }
  return text;
}

constexpr double kSpeakerHeard = 1000;  // the speaker's square wave is 4096 high

TEST(ViewerAnsiMusic, ATunePlaysOnTheSpeakerInTimeWithTheMusicQuietMeanwhile) {
  test_support::TempFolder folder;
  folder.write("TUNE.ANS", "Tune:\x1b[MF T120 L4 O4 C D E\x0e done\r\n");
  fs::copy_file(MUSIC_MODULE, folder.path() / "zelmuk.hsc");
  const fs::path dump = folder.path() / "tune.mem";
  const ViewerRun run =
      runViewer(folder, "@260 Esc", "--music= --ansi-music=on --dump=40:'" + dump.string() + "' -- TUNE.ANS");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("ANSI music"), std::string::npos) << "no hint when the tunes play";

  // The tune's notes come first, each 7/8 of half a second (MN), half a
  // second apart; the background music is quiet around them.
  const std::vector<Sounding> heard = soundings(run, kSpeakerHeard);
  ASSERT_GE(heard.size(), 3u);
  const double expected[] = {261.63, 293.66, 329.63};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("note " + std::to_string(i));
    EXPECT_NEAR(heard[i].from, heard[0].from + 0.5 * double(i), 0.02);
    EXPECT_NEAR(heard[i].to - heard[i].from, 0.4375, 0.02);
    EXPECT_NEAR(frequency(run, heard[i].from + 0.02, heard[i].to - 0.02), expected[i], 0.5);
  }
  EXPECT_LT(heard[0].from, 0.05) << "the file is drawn at once, the tune starts with it";
  EXPECT_EQ(rms(run, heard[0].to + 0.01, heard[1].from - 0.01), 0.0) << "silence between notes, no music";
  EXPECT_EQ(rms(run, heard[2].to + 0.01, heard[2].to + 0.04), 0.0) << "the music comes back a moment later";
  EXPECT_GT(rms(run, 2.0, 3.5), kAudible) << "the music is back after the tune";

  const std::string screen = screenCharacters(readDump(dump), 25);
  EXPECT_EQ(screen.substr(0, 10), "Tune: done");
  EXPECT_EQ(screen.find("T120"), std::string::npos) << "none of the tune is drawn";
}

TEST(ViewerAnsiMusic, EscEndsTheTuneWithTheView) {
  test_support::TempFolder folder;
  folder.write("LONG.ANS", "\x1b[MF T60 L1 C C C C\x0e\r\n");
  const ViewerRun run = runViewer(folder, "@70 Esc", "--music= --ansi-music=on -- LONG.ANS");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_GT(rms(run, 0.1, 0.9), kSpeakerHeard) << "the tune plays until Esc";
  EXPECT_EQ(rms(run, 70 / kFramesPerSecond + 0.1, seconds(run)), 0.0) << "and not after it";
}

TEST(ViewerAnsiMusic, AtAModemsSpeedTheTuneStartsWhenTheDrawingReachesIt) {
  test_support::TempFolder folder;
  // 300 characters before the tune at 2400 baud: 1.25 seconds.
  folder.write("LATE.ANS", std::string(300, 'x') + "\x1b[MF T120 L4 C\x0e\r\n");
  const ViewerRun run = runViewer(folder, "@300 Esc", "--music= --ansi-music=on --baud=2400 -- LATE.ANS");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<Sounding> heard = soundings(run, kSpeakerHeard);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_NEAR(heard[0].from, 1.25, 0.05);
  EXPECT_NEAR(heard[0].to - heard[0].from, 0.4375, 0.02);
}

// The corpus's ANSI music files: with the tunes off they draw exactly as
// they always have (their golden screens, made before the tunes were known)
// and the user hears of the tunes once; with them on the speaker plays them
// and the screen is the one without their strings (golden too).
TEST(ViewerAnsiMusic, TheCorpusTunesPlayWhenOnAndDrawAsEverWhenOff) {
  const fs::path corpus = fs::path("..") / "shared" / "corpus" / "formats";
  for (const char* file : {"ghostbst.ams", "RICKR2.ANS", "bumblbee.mus"}) {
    SCOPED_TRACE(file);
    if (!fs::exists(corpus / file)) GTEST_SKIP() << "no corpus at " << corpus;
    test_support::TempFolder folder;
    fs::copy_file(corpus / file, folder.path() / file);
    const std::string name = file;
    const fs::path offDump = folder.path() / "off.mem";
    const fs::path onDump = folder.path() / "on.mem";
    const ViewerRun off = runViewer(folder, "@100 Esc", "--music= --dump=60:'" + offDump.string() + "' -- " + name);
    ASSERT_EQ(off.exitCode, 0) << off.output;
    EXPECT_EQ(rms(off, 0, seconds(off)), 0.0);
    EXPECT_NE(off.output.find(name + ": holds ANSI music; --ansi-music=on plays it"), std::string::npos) << off.output;
    test_support::expectGoldenScreen(test_support::screenText(readDump(offDump), 1, 50),
                                     "tests/e2e/golden/ansi-music-off-" + name + ".txt");

    const ViewerRun on =
        runViewer(folder, "@100 Esc", "--music= --ansi-music=on --dump=60:'" + onDump.string() + "' -- " + name);
    ASSERT_EQ(on.exitCode, 0) << on.output;
    EXPECT_EQ(on.output.find("ANSI music"), std::string::npos) << on.output;
    EXPECT_GT(rms(on, 0.05, 100 / kFramesPerSecond), kSpeakerHeard / 2) << "the speaker plays";
    test_support::expectGoldenScreen(test_support::screenText(readDump(onDump), 1, 50),
                                     "tests/e2e/golden/ansi-music-on-" + name + ".txt");
  }
}

}  // namespace

TEST(ViewerMusic, PlaysOnWhileAFileIsDrawnAtAModemsSpeed) {
  test_support::TempFolder folder;
  folder.write("ART.ANS", artLines(120));
  fs::copy_file(MUSIC_MODULE, folder.path() / "zelmuk.hsc");
  // 120 short lines at 2400 baud take about 5 seconds to draw.
  const ViewerRun run = runViewer(folder, "@700 Esc @720 Esc", "--music= --baud=2400 -- ART.ANS");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_GT(run.sampleRate, 0u);
  for (double from = 0.5; from + 0.25 < 650 / kFramesPerSecond; from += 0.25) {
    SCOPED_TRACE(from);
    EXPECT_GT(rms(run, from, from + 0.25), kAudible) << "no gap in the music";
  }
}
