// The tunes of ANSI music: strings in the language of BASIC's PLAY statement,
// turned into notes with their frequencies and times.
//
// The rules are those of the PLAY statement as Microsoft documented it: the
// GW-BASIC User's Guide ("PLAY Statement"), the QuickBASIC 4.5 and QBasic
// 1.1 help ("PLAY Statement (Music)", "Duration and Tempo Commands":
// hwiegman.home.xs4all.nl/qb45-man, fragglet.github.io/dos-help-files
// qbasic.hlp and advr.hlp) and the QuickBASIC 3.0 manual's "Tune Definition
// Language".
//
//   A-G     a note of the current octave; # or + after it raises it a
//           semitone, - lowers it; a length may follow (A16 is L16 A for
//           this note only), then dots
//   On      the octave, 0-6 (4 at start); > and < step it, staying in 0-6
//   Nn      note n of the 84, 0-84, 0 a rest; dots may follow
//   Ln      the length of the notes that follow, 1-64 (L4 a quarter note)
//   Pn      a pause of length n, 1-64 (P4 a quarter's); dots may follow
//   Tn      the tempo, quarter notes a minute, 32-255 (120 at start)
//   .       each dot adds half the length before it: A. 3/2, A.. 7/4
//   MN      notes sound 7/8 of their length (at start); ML all of it;
//           MS 3/4; the rest of the length is silence
//   MF MB   foreground, background: the same here, the drawing goes on
// Case does not count, and blanks between commands are skipped.
//
// Pitch: equal temperament with A at 440 Hz, and octave 4 beginning at
// middle C (O4 C is 261.63 Hz, O4 A 440 Hz, N49 middle C), as the tunes of
// the BBS era were played. (The BASIC manuals put middle C at the start of
// octave 3; the art's own tunes are written for octave 4 holding it.)
//
// Where the manuals leave it open, our choices: a sharp or flat on any note
// moves it a semitone (E# is F, C- the B below), never outside N1-N84; a
// string with a character PLAY does not know (X and its VARPTR$, "="
// variables), a number out of its range, a command without its number, or
// a suffix with no note before it is malformed as a whole, and plays
// nothing. The settings a string leaves (octave, length, tempo, how much of
// a note sounds) carry over to the next string, as they do between PLAY
// statements.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ansi {

inline constexpr uint8_t kPlayNotes = 84;          // N1 (O0 C) to N84 (O6 B)
inline constexpr uint8_t kPlayMiddleC = 49;         // O4 C
inline constexpr uint8_t kPlayA440 = 58;            // O4 A
inline constexpr std::size_t kMaxPlayString = 255;  // the most a music sequence holds

struct PlaySettings {
  enum class Articulation : uint8_t {
    Normal,    // MN: 7/8 sounds
    Legato,    // ML: all of it
    Staccato,  // MS: 3/4
  };
  uint8_t octave = 4;
  uint8_t length = 4;
  uint8_t tempo = 120;
  Articulation articulation = Articulation::Normal;
  bool operator==(const PlaySettings&) const = default;
};

// One note or pause: `note` 1-84, 0 for a rest or pause; it sounds for the
// first `soundNs` of its `lengthNs` (0 for a rest), and the next note
// begins after `lengthNs`.
struct PlayNote {
  uint8_t note = 0;
  uint64_t soundNs = 0;
  uint64_t lengthNs = 0;
  bool operator==(const PlayNote&) const = default;
};

// True for a character that can stand in a PLAY string: the letters of its
// commands, digits, # + - . < > and the blank.
bool isPlayCharacter(uint8_t c);

// The notes of `text` from `settings` on, and `settings` as the string leaves
// them; nothing, with `settings` unchanged, for a malformed string. With
// `afterIntroducer` the string follows an ANSI music introducer ESC [ M:
// a first F, B, N, L or S is the second letter of its M command (ESC [ MF),
// unless that makes it malformed and it is well-formed without (ESC [ NL8 C).
std::optional<std::vector<PlayNote>> parsePlayString(std::string_view text, PlaySettings& settings,
                                                     bool afterIntroducer = false);

// The frequency of note 1-84 in hertz.
double playNoteHertz(uint8_t note);
// The PIT divisor that comes nearest to it (1,193,182 Hz divided), within
// the 16-bit counter's 1-65536.
uint32_t playNoteDivisor(uint8_t note);

}  // namespace ansi
