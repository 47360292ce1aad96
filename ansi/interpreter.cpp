#include "ansi/interpreter.h"

#include <algorithm>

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
  platform::ColourAttribute attribute{canvas_->state().attribute};
  const char* at = parameters_.data() + parameterBegin_;
  const char* const end = parameters_.data() + parameterEnd_;
  if (at == end) attribute.applySgrCode(0);
  while (at != end) {
    int32_t value = 0;
    while (at < end && *at != ';') {
      value = std::min(value * 10 + (*at - '0'), kMaxParameterValue);
      ++at;
    }
    attribute.applySgrCode(static_cast<int16_t>(value));
    if (at == end || ++at == end) break;
  }
  parameterBegin_ = 0;
  parameterEnd_ = 0;
  canvas_->setAttribute(attribute.currentAttribute);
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
