#include "ansi/play_string.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/pc.h"

namespace ansi {

namespace {

constexpr uint8_t kMaxOctave = 6;
constexpr int kMinLength = 1;
constexpr int kMaxLength = 64;
constexpr int kMinTempo = 32;
constexpr int kMaxTempo = 255;
// A whole note lasts 4 quarters of 60 / tempo seconds.
constexpr uint64_t kWholeNoteNsAtTempo1 = 240'000'000'000;
// Dots beyond this add less than a nanosecond; more are read and ignored.
constexpr int kMostDots = 20;
// A number is read to its end; beyond this it is out of every range.
constexpr int kNumberCeiling = 1000;

// Semitones above C of the note letters A to G.
constexpr std::array<int, 7> kSemitoneOfLetter = {9, 11, 0, 2, 4, 5, 7};

constexpr std::array<bool, 256> makePlayCharacters() {
  std::array<bool, 256> table{};
  for (const char c : std::string_view("ABCDEFGLMNOPST0123456789#+-.<> ")) {
    table[static_cast<uint8_t>(c)] = true;
    if (c >= 'A' && c <= 'Z') table[static_cast<uint8_t>(c - 'A' + 'a')] = true;
  }
  return table;
}
constexpr std::array<bool, 256> kPlayCharacters = makePlayCharacters();

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Reads one PLAY string; every member function that fails says so by
// returning false, and the parse stops there.
class PlayReader {
 public:
  PlayReader(std::string_view text, PlaySettings settings) : text_(text), settings_(settings) {}

  bool read(bool afterIntroducer) {
    if (afterIntroducer && !atEnd() && std::string_view("FBNLS").find(upper(text_[0])) != std::string_view::npos) {
      if (!modeCommand()) return false;
    }
    for (skipBlanks(); !atEnd(); skipBlanks()) {
      if (!command()) return false;
    }
    return true;
  }

  std::vector<PlayNote> notes;
  PlaySettings settings() const { return settings_; }

 private:
  bool atEnd() const { return at_ >= text_.size(); }
  char peek() const { return atEnd() ? '\0' : upper(text_[at_]); }
  void skipBlanks() {
    while (!atEnd() && text_[at_] == ' ') ++at_;
  }

  // Digits after the blanks, or nothing when there are none.
  std::optional<int> number() {
    skipBlanks();
    if (peek() < '0' || peek() > '9') return std::nullopt;
    int value = 0;
    while (peek() >= '0' && peek() <= '9') {
      value = std::min(value * 10 + (peek() - '0'), kNumberCeiling);
      ++at_;
    }
    return value;
  }
  std::optional<int> numberIn(int low, int high) {
    const std::optional<int> n = number();
    if (!n || *n < low || *n > high) return std::nullopt;
    return n;
  }

  int dots() {
    int count = 0;
    for (skipBlanks(); peek() == '.'; skipBlanks()) {
      ++count;
      ++at_;
    }
    return count;
  }

  bool command() {
    const char c = peek();
    ++at_;
    switch (c) {
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G': return letterNote(c);
      case 'N': {
        const std::optional<int> n = numberIn(0, kPlayNotes);
        if (!n) return false;
        add(static_cast<uint8_t>(*n), settings_.length, dots());
        return true;
      }
      case 'O': {
        const std::optional<int> n = numberIn(0, kMaxOctave);
        if (!n) return false;
        settings_.octave = static_cast<uint8_t>(*n);
        return true;
      }
      case '>': settings_.octave = std::min<uint8_t>(settings_.octave + 1, kMaxOctave); return true;
      case '<': settings_.octave = settings_.octave == 0 ? 0 : settings_.octave - 1; return true;
      case 'L': {
        const std::optional<int> n = numberIn(kMinLength, kMaxLength);
        if (!n) return false;
        settings_.length = static_cast<uint8_t>(*n);
        return true;
      }
      case 'P': {
        const std::optional<int> n = numberIn(kMinLength, kMaxLength);
        if (!n) return false;
        add(0, *n, dots());
        return true;
      }
      case 'T': {
        const std::optional<int> n = numberIn(kMinTempo, kMaxTempo);
        if (!n) return false;
        settings_.tempo = static_cast<uint8_t>(*n);
        return true;
      }
      case 'M': skipBlanks(); return modeCommand();
      default: return false;  // a suffix without its note, a stray digit, or no PLAY command
    }
  }

  // The letter after M.
  bool modeCommand() {
    const char c = peek();
    ++at_;
    switch (c) {
      case 'N': settings_.articulation = PlaySettings::Articulation::Normal; return true;
      case 'L': settings_.articulation = PlaySettings::Articulation::Legato; return true;
      case 'S': settings_.articulation = PlaySettings::Articulation::Staccato; return true;
      case 'F':
      case 'B': return true;  // foreground or background: the viewer draws on either way
      default: return false;
    }
  }

  bool letterNote(char letter) {
    int note = settings_.octave * 12 + kSemitoneOfLetter[static_cast<std::size_t>(letter - 'A')] + 1;
    skipBlanks();
    if (peek() == '#' || peek() == '+') {
      ++note;
      ++at_;
    } else if (peek() == '-') {
      --note;
      ++at_;
    }
    int length = settings_.length;
    skipBlanks();
    if (peek() >= '0' && peek() <= '9') {
      const std::optional<int> n = numberIn(kMinLength, kMaxLength);
      if (!n) return false;
      length = *n;
    }
    add(static_cast<uint8_t>(std::clamp<int>(note, 1, kPlayNotes)), length, dots());
    return true;
  }

  // A note (0: a pause) of 1/length of a whole note, lengthened by its dots:
  // with d dots it lasts (2^(d+1) - 1) / 2^d of that.
  void add(uint8_t note, int length, int dotCount) {
    const int d = std::min(dotCount, kMostDots);
    const uint64_t numerator = kWholeNoteNsAtTempo1 * ((uint64_t{2} << d) - 1);
    const uint64_t denominator = uint64_t(length) * settings_.tempo << d;
    const uint64_t lengthNs = (numerator + denominator / 2) / denominator;
    uint64_t soundNs = 0;
    if (note != 0) {
      switch (settings_.articulation) {
        case PlaySettings::Articulation::Normal: soundNs = lengthNs * 7 / 8; break;
        case PlaySettings::Articulation::Legato: soundNs = lengthNs; break;
        case PlaySettings::Articulation::Staccato: soundNs = lengthNs * 3 / 4; break;
      }
    }
    notes.push_back({note, soundNs, lengthNs});
  }

  std::string_view text_;
  std::size_t at_ = 0;
  PlaySettings settings_;
};

}  // namespace

bool isPlayCharacter(uint8_t c) { return kPlayCharacters[c]; }

std::optional<std::vector<PlayNote>> parsePlayString(std::string_view text, PlaySettings& settings,
                                                     bool afterIntroducer) {
  // After an introducer the first letter is taken for the M command's
  // (ESC [ ML), unless the string is malformed so and well-formed as it
  // stands (ESC [ NL8 C).
  PlayReader reader(text, settings);
  if (!reader.read(afterIntroducer)) {
    if (!afterIntroducer) return std::nullopt;
    reader = PlayReader(text, settings);
    if (!reader.read(false)) return std::nullopt;
  }
  settings = reader.settings();
  return std::move(reader.notes);
}

double playNoteHertz(uint8_t note) { return 440.0 * std::exp2((static_cast<int>(note) - kPlayA440) / 12.0); }

uint32_t playNoteDivisor(uint8_t note) {
  const double divisor = std::round(platform::kPitClockHz / playNoteHertz(note));
  return static_cast<uint32_t>(std::clamp(divisor, 1.0, 65536.0));
}

}  // namespace ansi
