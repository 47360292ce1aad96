#include "ansi/interpreter.h"

#include <algorithm>
#include <array>

#include "ansi/canvas_cursor.h"
#include "platform/attribute.h"

namespace ansi {

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kMusicEnd = 0x0E;  // Ctrl-N
constexpr int32_t kMaxParameterValue = 32767;

uint16_t clampTo(int32_t value, int32_t low, int32_t high) {
  return static_cast<uint16_t>(std::clamp(value, low, high));
}

// The sixteen text colours as the BIOS loads them into the DAC, as 24-bit
// colours, for the codes that name them when every colour goes through
// TrueColours.
constexpr std::array<uint32_t, 16> kTextColours{0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// ANSI's colour order (red before blue) to the text colours'.
constexpr std::array<uint8_t, 8> kAnsiToText{0, 4, 2, 6, 1, 5, 3, 7};

// Colour n of the 256 that 38;5;n names (xterm's): the sixteen, a 6x6x6
// cube, 24 greys.
uint32_t colour256(int n) {
  n = std::clamp(n, 0, 255);
  if (n < 16) return kTextColours[kAnsiToText[n & 7] + (n >= 8 ? 8 : 0)];
  if (n >= 232) {
    const auto grey = static_cast<uint32_t>(8 + 10 * (n - 232));
    return grey << 16 | grey << 8 | grey;
  }
  constexpr std::array<uint32_t, 6> kLevels{0, 95, 135, 175, 215, 255};
  const int cube = n - 16;
  return kLevels[static_cast<std::size_t>(cube / 36)] << 16 | kLevels[static_cast<std::size_t>(cube / 6 % 6)] << 8 |
         kLevels[static_cast<std::size_t>(cube % 6)];
}

uint32_t rgbOf(int32_t red, int32_t green, int32_t blue) {
  return static_cast<uint32_t>(std::clamp(red, 0, 255)) << 16 | static_cast<uint32_t>(std::clamp(green, 0, 255)) << 8 |
         static_cast<uint32_t>(std::clamp(blue, 0, 255));
}

}  // namespace

void AnsiInterpreter::feedText(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  // A tune left open by the last text goes on first; one that begins in
  // this text is collected where it begins, so the loop never sees the state.
  if (parserState == ParserState::MusicString) [[unlikely]] at = collectMusic(at, end);
  while (at < end) {
    switch (parserState) {
      case ParserState::Ground:
        // Glyphs and control codes go to the canvas up to the next ESC or
        // tab; one sequence often follows another straight away, with no
        // run between them to hand on.
        if (*at != '\x1b' && *at != '\t') at += canvas_->putRun({at, static_cast<std::size_t>(end - at)});
        if (at == end) return;
        if (static_cast<uint8_t>(*at++) == kEscape) {
          parserState = ParserState::Escape;
        } else {
          HT();
        }
        break;
      case ParserState::Escape:
        if (*at++ == '[') {
          parameterBegin_ = 0;
          parameterEnd_ = 0;
          parserState = ParserState::ControlSequence;
        } else {
          parserState = ParserState::Ground;  // ESC and this character are dropped
        }
        break;
      case ParserState::ControlSequence: {
        at = collectParameters(at, end);
        if (at == end) return;
        runCommand(static_cast<uint8_t>(*at++));  // an unknown final is dropped there
        if (parserState == ParserState::MusicString) [[unlikely]] at = collectMusic(at, end);
        break;
      }
      case ParserState::MusicString: break;  // collected above
    }
  }
}

const char* AnsiInterpreter::collectParameters(const char* at, const char* end) {
  // Digits and ";" are kept (up to the buffer's size), "?" dropped; any
  // other character ends the sequence as its final.
  for (; at < end; ++at) {
    const auto c = static_cast<uint8_t>(*at);
    if ((c >= '0' && c <= '9') || c == ';') {
      if (parameterEnd_ < kMaxParameterText) parameters_[parameterEnd_++] = static_cast<char>(c);
    } else if (c != '?') {
      break;
    }
  }
  return at;
}

[[gnu::cold, gnu::noinline]] const char* AnsiInterpreter::collectMusic(const char* at, const char* end) {
  for (; at < end; ++at) {
    const auto c = static_cast<uint8_t>(*at);
    if (c == kMusicEnd) {
      const std::string_view text(musicText_.data(), musicLength_);
      PlaySettings settings;
      if (!parsePlayString(text, settings, true)) break;  // the 0Eh goes on as a glyph
      parserState = ParserState::Ground;
      music_->playMusic(text);
      return at + 1;
    }
    if (!isPlayCharacter(c) || musicLength_ == musicText_.size()) break;
    musicText_[musicLength_++] = static_cast<char>(c);
  }
  if (at < end) abandonMusicString();
  return at;
}

void AnsiInterpreter::abandonMusicString() {
  // The ESC [ M has ended without effect; what followed it is drawn. It
  // holds neither ESC nor tab, so the canvas takes it as one run.
  parserState = ParserState::Ground;
  const std::string_view text(musicText_.data(), musicLength_);
  musicLength_ = 0;
  if (!text.empty()) canvas_->putRun(text);
}

MusicSequences& AnsiInterpreter::quietMusic() {
  class Quiet final : public MusicSequences {
    void playMusic(std::string_view) override {}
  };
  static Quiet quiet;
  return quiet;
}

int16_t AnsiInterpreter::nextParameter() {
  int32_t value = 0;
  std::size_t position = parameterBegin_;
  while (position < parameterEnd_ && parameters_[position] != ';') {
    value = std::min(value * 10 + (parameters_[position] - '0'), kMaxParameterValue);
    ++position;
  }
  // Past the ";" that ended the number; a text of digits alone is used up.
  parameterBegin_ = position < parameterEnd_ ? position + 1 : parameterEnd_;
  if (parameterBegin_ == parameterEnd_) {
    parameterBegin_ = 0;
    parameterEnd_ = 0;
  }
  return static_cast<int16_t>(value);
}

int16_t AnsiInterpreter::countParameter() {
  const int16_t n = nextParameter();
  return n == 0 ? int16_t{1} : n;
}

void AnsiInterpreter::runCommand(uint8_t final) {
  switch (final) {
    case 'A': CUU(); break;
    case 'B': CUD(); break;
    case 'C': CUF(); break;
    case 'D': CUB(); break;
    case 'H':
    case 'f': CUP(); break;
    case 'J': ED(); break;
    case 'K': EL(); break;
    case 'm': SGR(); break;
    case 's': SCOSC(); break;
    case 'u': SCORC(); break;
    case 'M':
    case 'N':
      // Not a command: with no parameters, and a player, a tune may begin.
      if (music_ != nullptr && parameterEnd_ == 0) {
        musicLength_ = 0;
        parserState = ParserState::MusicString;
        return;
      }
      break;
    case 't': PabloDrawColour(); break;
    default: break;  // not a command: the character is dropped
  }
  resetParser();
}

// The cursor commands work in 32 bits, clamped to the canvas: with
// parameters of at most 32,767 no sum can wrap.

// CUU - Cursor Up: stops at row 1.
void AnsiInterpreter::CUU() {
  const CanvasState at = canvas_->state();
  canvas_->setCursor(clampTo(at.cursor.column, 1, at.lastColumn),
                     clampTo(at.cursor.row - countParameter(), 1, at.lastRow));
}

// CUD - Cursor Down: stops at row 25, the first screen's last, so it moves
// a cursor below the first screen up to it.
void AnsiInterpreter::CUD() {
  const CanvasState at = canvas_->state();
  canvas_->setCursor(clampTo(at.cursor.column, 1, at.lastColumn),
                     clampTo(at.cursor.row + countParameter(), 1, kScreenRows));
}

// CUF - Cursor Forward: stops at the line's last column.
void AnsiInterpreter::CUF() {
  const CanvasState at = canvas_->state();
  canvas_->setCursor(clampTo(at.cursor.column + countParameter(), 1, at.lastColumn),
                     clampTo(at.cursor.row, 1, at.lastRow));
}

// CUB - Cursor Backward: stops at column 1.
void AnsiInterpreter::CUB() {
  const CanvasState at = canvas_->state();
  canvas_->setCursor(clampTo(at.cursor.column - countParameter(), 1, at.lastColumn),
                     clampTo(at.cursor.row, 1, at.lastRow));
}

// CUP - Cursor Position (and HVP - Horizontal and Vertical Position, the
// same): row, then column; 0 or missing counts as 1; on the first screen.
void AnsiInterpreter::CUP() {
  const int32_t row = std::max<int32_t>(nextParameter(), 1);
  const int32_t column = std::max<int32_t>(nextParameter(), 1);
  canvas_->setCursor(clampTo(column, 1, canvas_->state().lastColumn), clampTo(row, 1, kScreenRows));
}

// ED - Erase in Display: every form clears the first screen and homes.
void AnsiInterpreter::ED() { canvas_->clearScreen(); }

// EL - Erase in Line: every form erases to the end of the line.
void AnsiInterpreter::EL() { canvas_->eraseToLineEnd(); }

// SGR - Select Graphic Rendition: each parameter in turn, an empty one as
// code 0 and no further one after a trailing ";"; no parameters apply code 0
// once. The codes are read in one pass, as nextParameter() would give them,
// and the attribute they make is set once.
void AnsiInterpreter::SGR() {
  // The codes as the old loop read them: an empty one is 0, a trailing ";"
  // adds none, no parameters are one 0. A text of 255 ";" is 256 empty
  // codes. The plain path applies each code as it is read; the 24-bit path
  // needs them all at once (its colours take the codes after 38 and 48).
  const char* at = parameters_.data() + parameterBegin_;
  const char* const end = parameters_.data() + parameterEnd_;
  parameterBegin_ = 0;
  parameterEnd_ = 0;
  std::array<int16_t, kMaxParameterText + 1> codes;  // filled up to `count` before any is read
  std::size_t count = 0;
  const bool collect = trueColours_ != nullptr;
  platform::ColourAttribute attribute{collect ? uint8_t{0} : canvas_->currentAttribute()};
  int16_t previous = -1;
  const auto take = [&](int16_t code) {
    if ((previous == 38 || previous == 48) && (code == 2 || code == 5)) ++trueColourCodes;
    previous = code;
    if (collect) {
      codes[count++] = code;
    } else {
      attribute.applySgrCode(code);
    }
  };
  if (at == end) take(0);
  while (at != end) {
    int32_t value = 0;
    while (at < end && *at != ';') {
      value = std::min(value * 10 + (*at - '0'), kMaxParameterValue);
      ++at;
    }
    take(static_cast<int16_t>(value));
    if (at == end || ++at == end) break;
  }
  canvas_->setAttribute(collect ? trueColourSgr(codes.data(), count) : attribute.currentAttribute);
}

uint8_t AnsiInterpreter::trueColourSgr(const int16_t* codes, std::size_t count) {
  platform::ColourAttribute attribute{classic_};
  for (std::size_t i = 0; i < count; ++i) {
    const int16_t code = codes[i];
    if ((code == 38 || code == 48) && i + 1 < count && (codes[i + 1] == 2 || codes[i + 1] == 5)) {
      uint32_t rgb = 0;
      if (codes[i + 1] == 5) {
        rgb = colour256(i + 2 < count ? codes[i + 2] : 0);
        i += 2;
      } else {
        rgb = rgbOf(i + 2 < count ? codes[i + 2] : 0, i + 3 < count ? codes[i + 3] : 0,
                    i + 4 < count ? codes[i + 4] : 0);
        i += 4;
      }
      (code == 38 ? foregroundRgb_ : backgroundRgb_) = rgb;
      continue;
    }
    attribute.applySgrCode(code);
    if (code == 0 || code == 1 || code == 7 || (code >= 30 && code <= 39)) foregroundRgb_ = kNoRgb;
    if (code == 0 || code == 5 || code == 7 || (code >= 40 && code <= 49)) backgroundRgb_ = kNoRgb;
  }
  classic_ = attribute.currentAttribute;
  return shownAttribute();
}

uint8_t AnsiInterpreter::shownAttribute() {
  const uint32_t foreground = foregroundRgb_ != kNoRgb ? foregroundRgb_ : kTextColours[classic_ & 0x0F];
  const uint32_t background = backgroundRgb_ != kNoRgb ? backgroundRgb_ : kTextColours[classic_ >> 4 & 0x0F];
  return static_cast<uint8_t>((trueColours_->colourFor(foreground) & 0x0F) |
                              (trueColours_->colourFor(background) & 0x0F) << 4);
}

// PabloDraw's 24-bit colour: ESC[0;R;G;Bt the background, ESC[1;R;G;Bt the
// foreground. Without TrueColours it ends without effect.
void AnsiInterpreter::PabloDrawColour() {
  const int16_t which = nextParameter();
  const int16_t red = nextParameter();
  const int16_t green = nextParameter();
  const int16_t blue = nextParameter();
  parameterBegin_ = 0;
  parameterEnd_ = 0;
  if (which != 0 && which != 1) return;
  ++trueColourCodes;
  if (trueColours_ == nullptr) return;
  (which == 1 ? foregroundRgb_ : backgroundRgb_) = rgbOf(red, green, blue);
  canvas_->setAttribute(shownAttribute());
}

// SCOSC - Save Current Cursor Position.
void AnsiInterpreter::SCOSC() { canvas_->saveCursor(); }

// SCORC - Restore Saved Cursor Position.
void AnsiInterpreter::SCORC() { canvas_->restoreCursor(); }

// HT - Character Tabulation: to the next stop of the row; the stops are
// every eighth column and the last (column 80 is both; a wide canvas of 132
// columns stops at 128, then 132). The stop after the last column is column
// 1 of the next row.
void AnsiInterpreter::HT() {
  const CanvasState at = canvas_->state();
  const uint16_t column = at.cursor.column;
  if (column >= at.lastColumn) {
    canvas_->setCursor(1, static_cast<uint16_t>(at.cursor.row + 1));
    return;
  }
  canvas_->setCursor(std::min(static_cast<uint16_t>(8 * (column / 8 + 1)), at.lastColumn), at.cursor.row);
}

}  // namespace ansi
