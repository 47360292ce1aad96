// PLAY strings against the notes they give: the note (and so its
// frequency), when it starts, how long it sounds and how long it lasts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ansi/interpreter.h"
#include "ansi/play_string.h"
#include "tests/ansi/recording_canvas.h"

namespace {

using ansi::PlayNote;
using ansi::PlaySettings;

// A note as the table writes it: note number (0 a rest), start, sounding
// time and length, in milliseconds from the string's start.
struct Timed {
  int note;
  // PlayNote carries no start time, so the test adds up the lengths of the notes before this one.
  double startMs;
  // Sounding time is the part of the length that is heard, and is 0 for a rest.
  double soundMs;
  double lengthMs;
};

struct Case {
  const char* name;
  const char* text;
  std::vector<Timed> notes;
};

// Notes are numbered from 1 at the C of octave 0, twelve to an octave: octave * 12 + semitone + 1.
// Middle C is 4 * 12 + 0 + 1 = 49 and the A above it 4 * 12 + 9 + 1 = 58.
constexpr int C4 = ansi::kPlayMiddleC;  // 49
constexpr int D4 = C4 + 2;
constexpr int E4 = C4 + 4;
constexpr int A4 = ansi::kPlayA440;  // 58

TEST(PlayString, GivesTheNotesOfEachCommand) {
  // A whole note lasts 240000 / tempo milliseconds, and a length L divides that: T160 E16 gives
  // 1500 / 16 = 93.75, of which 7/8, or 82.03125, sounds. Dots lengthen before the articulation is
  // applied: "C.." is 500 + 250 + 125 = 875, sounding 765.625.
  const Case cases[] = {
      {"quarters at 120, 7/8 sounding", "T120 L4 O4 C D E",
       {{C4, 0, 437.5, 500}, {D4, 500, 437.5, 500}, {E4, 1000, 437.5, 500}}},
      {"the defaults are T120 L4 O4 MN", "C", {{C4, 0, 437.5, 500}}},
      {"legato sounds all of it", "ML C D", {{C4, 0, 500, 500}, {D4, 500, 500, 500}}},
      {"staccato three quarters", "MS C", {{C4, 0, 375, 500}}},
      {"normal again", "MS MN C", {{C4, 0, 437.5, 500}}},
      {"a dot adds half", "C.", {{C4, 0, 656.25, 750}}},
      {"two dots add a half and a quarter", "C..", {{C4, 0, 765.625, 875}}},
      {"a length after a note is for it alone", "C8 D", {{C4, 0, 218.75, 250}, {D4, 250, 437.5, 500}}},
      {"a dotted length after a note", "C8.", {{C4, 0, 328.125, 375}}},
      {"L sets the length that follows", "L16 C D", {{C4, 0, 109.375, 125}, {D4, 125, 109.375, 125}}},
      {"the whole note", "L1 C", {{C4, 0, 1750, 2000}}},
      {"tempo doubles", "T240 C", {{C4, 0, 218.75, 250}}},
      {"slowest tempo", "T32 L1 C", {{C4, 0, 6562.5, 7500}}},
      {"a tempo change mid-string", "C T60 C", {{C4, 0, 437.5, 500}, {C4, 500, 875, 1000}}},
      {"octave steps", "O2 C > C < < C", {{25, 0, 437.5, 500}, {37, 500, 437.5, 500}, {13, 1000, 437.5, 500}}},
      {"> stops at octave 6", "O6 > B", {{84, 0, 437.5, 500}}},
      {"< stops at octave 0", "O0 < C", {{1, 0, 437.5, 500}}},
      {"A above middle C", "A", {{A4, 0, 437.5, 500}}},
      {"sharps and flats", "C# C+ D- B-", {{C4 + 1, 0, 437.5, 500}, {C4 + 1, 500, 437.5, 500},
                                            {C4 + 1, 1000, 437.5, 500}, {C4 + 10, 1500, 437.5, 500}}},
      {"a flat C is the B below", "C-", {{C4 - 1, 0, 437.5, 500}}},
      {"no note below N1 or above N84", "O0 C- O6 B#", {{1, 0, 437.5, 500}, {84, 500, 437.5, 500}}},
      {"N by number, N0 a rest", "N49 N0 N84", {{C4, 0, 437.5, 500}, {0, 500, 0, 500}, {84, 1000, 437.5, 500}}},
      {"N takes dots", "N58.", {{A4, 0, 656.25, 750}}},
      {"pauses by length", "P4 P8 P2. C", {{0, 0, 0, 500}, {0, 500, 0, 250}, {0, 750, 0, 1500}, {C4, 2250, 437.5, 500}}},
      {"a pause leaves the length", "L8 P2 C", {{0, 0, 0, 1000}, {C4, 1000, 218.75, 250}}},
      {"MF and MB change nothing here", "MF C MB D", {{C4, 0, 437.5, 500}, {D4, 500, 437.5, 500}}},
      {"lower case and no blanks", "t120l8o4cmlc", {{C4, 0, 218.75, 250}, {C4, 250, 250, 250}}},
      {"blanks between a command and its number", "L 8 C", {{C4, 0, 218.75, 250}}},
      {"a 1/16 at 160, the bumble bee's", "T160 E16", {{E4, 0, 82.03125, 93.75}}},
      {"nothing at all", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Settings start from the defaults for every row, since parsing changes them and a tempo or
    // octave would otherwise leak into the next one.
    PlaySettings settings;
    const auto notes = ansi::parsePlayString(c.text, settings);
    ASSERT_TRUE(notes.has_value());
    // The count has to match before the loop, which indexes the parsed notes by the table's size.
    ASSERT_EQ(notes->size(), c.notes.size());
    double start = 0;
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      SCOPED_TRACE("note " + std::to_string(i));
      const PlayNote& got = (*notes)[i];
      EXPECT_EQ(got.note, c.notes[i].note);
      EXPECT_DOUBLE_EQ(start, c.notes[i].startMs);
      EXPECT_NEAR(static_cast<double>(got.soundNs) / 1e6, c.notes[i].soundMs, 1e-6);
      EXPECT_NEAR(static_cast<double>(got.lengthNs) / 1e6, c.notes[i].lengthMs, 1e-6);
      // The start grows by the parsed length, not the table's, and by the whole length including
      // the silent part, so a rest moves the next note too.
      start += static_cast<double>(got.lengthNs) / 1e6;
    }
  }
}

// One bad command refuses the whole string, even after good notes, as in "C;D". The rows sit just
// outside the accepted ranges: octaves to 6, notes to N84, lengths and pauses 1 to 64, tempos 32
// to 255. Commands without their number and numbers without a command are refused as well.
TEST(PlayString, RefusesMalformedStringsWhole) {
  const struct {
    const char* text;
  } cases[] = {
      {"O7 C"}, {"O C"},  {"N85"},  {"N"},     {"L0 C"}, {"L65 C"}, {"L C"}, {"T31 C"},  {"T256 C"},
      {"T C"},  {"P0"},   {"P65"},  {"P"},     {"MX C"}, {"M"},     {"#C"},  {"C#-"},    {"C0"},
      {"C65"},  {"X"},    {"C=4"},  {"3 C"},   {"T120."}, {"C;D"},  {"H"},   {"C\rD"},   {"T99999 C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    PlaySettings settings;
    // Octave 2 differs from the default 4, so a refused string that put the settings back to their
    // defaults would be noticed.
    settings.octave = 2;
    EXPECT_FALSE(ansi::parsePlayString(c.text, settings).has_value());
    EXPECT_EQ(settings.octave, 2) << "a malformed string leaves the settings";
  }
}

TEST(PlayString, SettingsCarryToTheNextString) {
  PlaySettings settings;
  ASSERT_TRUE(ansi::parsePlayString("T100 L8 O2 MS A.", settings));
  // The dot on the A belongs to that note alone: the length carried over is a plain 8.
  EXPECT_EQ(settings, (PlaySettings{2, 8, 100, PlaySettings::Articulation::Staccato}));
  const auto notes = ansi::parsePlayString("A", settings);
  ASSERT_TRUE(notes && notes->size() == 1);
  // Octave 2 makes A number 34. At T100 a whole note is 2400 ms, an eighth 300 ms, and staccato
  // sounds three quarters of it, 225 ms. A dot carried over would have given 450 ms.
  EXPECT_EQ((*notes)[0], (PlayNote{2 * 12 + 9 + 1, 225'000'000, 300'000'000}));
}

// With the third argument true, a first letter that fits is read as if M stood before it. The note
// count tells the two readings apart where the articulation cannot: "F C" gives one note as MF
// then C, but two when a blank comes first.
TEST(PlayString, AnIntroducersLetterIsTheMCommands) {
  const struct {
    const char* text;
    std::size_t notes;
    PlaySettings::Articulation articulation;
  } cases[] = {
      {"F C", 1, PlaySettings::Articulation::Normal},    // MF, then C
      {"B C", 1, PlaySettings::Articulation::Normal},    // MB
      {"L C", 1, PlaySettings::Articulation::Legato},    // ML
      {"S C", 1, PlaySettings::Articulation::Staccato},  // MS
      {"N C", 1, PlaySettings::Articulation::Normal},    // MN
      {" F C", 2, PlaySettings::Articulation::Normal},   // after a blank: the notes F and C
      {"C F", 2, PlaySettings::Articulation::Normal},
      {"L8 C", 1, PlaySettings::Articulation::Normal},  // ML 8 is malformed: L8 then C
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    PlaySettings settings;
    const auto notes = ansi::parsePlayString(c.text, settings, true);
    ASSERT_TRUE(notes.has_value());
    EXPECT_EQ(notes->size(), c.notes);
    EXPECT_EQ(settings.articulation, c.articulation);
  }
}

// Each semitone multiplies the frequency by the twelfth root of two, counted from A440. The
// divisor is the PC timer's 1193182 Hz over that frequency, rounded: 1193182 / 440 = 2711.8, so
// 2712.
TEST(PlayString, FrequenciesAreEqualTemperedFromA440) {
  const struct {
    int note;
    double hertz;
    // Needs more than 16 bits, because the largest divisor is 65536.
    uint32_t divisor;
  } cases[] = {
      {C4, 261.63, 4561}, {D4, 293.66, 4063}, {E4, 329.63, 3620}, {A4, 440.0, 2712},
      {A4 + 12, 880.0, 1356}, {84, 1975.53, 604},
      {1, 16.35, 65536},  // below the 16-bit counter's 18.2 Hz: its lowest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_NEAR(ansi::playNoteHertz(static_cast<uint8_t>(c.note)), c.hertz, 0.01);
    EXPECT_EQ(ansi::playNoteDivisor(static_cast<uint8_t>(c.note)), c.divisor);
  }
}

// The interpreter keeps at most 255 characters of a tune: with its 0Eh as
// the 256th it is a tune, with one more character it is drawn.
TEST(PlayString, ATuneHoldsAtMost255Characters) {
  struct Tunes final : ansi::MusicSequences {
    // Copies the characters into a string of its own, as a string_view does not keep the text it
    // points to alive after the call.
    void playMusic(std::string_view tune) override { played.emplace_back(tune); }
    std::vector<std::string> played;
  };
  // One length below the limit, the limit itself and one above it, so a check that is off by one
  // in either direction fails.
  for (const std::size_t length : {std::size_t{254}, std::size_t{255}, std::size_t{256}}) {
    SCOPED_TRACE(length);
    test_support::RecordingCanvas canvas;
    ansi::AnsiInterpreter interpreter(canvas);
    Tunes tunes;
    // Has to come before the feed: tunes are recognised only once a player is set.
    interpreter.setMusicPlayer(&tunes);
    const std::string tune(length, 'C');
    interpreter.feedText("\x1b[M" + tune + "\x0e");
    if (length <= ansi::kMaxPlayString) {
      EXPECT_EQ(tunes.played, std::vector<std::string>{tune});
      EXPECT_TRUE(canvas.take().empty());
    } else {
      EXPECT_TRUE(tunes.played.empty());
      // A tune that is too long loses no character: all 256 and the closing 0Eh are drawn as
      // glyphs, and only the introducer ESC [ M is left out.
      EXPECT_EQ(canvas.take(), std::vector<std::string>{"glyphs \"" + tune + "\\x0E\""});
    }
  }
}

}  // namespace
