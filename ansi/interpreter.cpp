#include "ansi/interpreter.h"

#include <algorithm>

namespace ansi {

namespace {

constexpr int32_t kMaxParameterValue = 32767;

uint16_t clampTo(int32_t value, int32_t low, int32_t high) {
  return static_cast<uint16_t>(std::clamp(value, low, high));
}

}  // namespace

AnsiInterpreter::AnsiInterpreter(TextCanvas& canvas) : canvas_(canvas), attribute_(canvas.attribute()) {}

void AnsiInterpreter::feedText(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    switch (parserState) {
      case ParserState::Ground: {
        // Glyphs and control codes go to the canvas up to the next ESC or tab.
        at = canvas_.putRun(at, end);
        if (at == end) return;
        if (static_cast<uint8_t>(*at++) == kEscape) {
          parserState = ParserState::Escape;
        } else {
          tab();
        }
        break;
      }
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
        if (at == end) return;
        runCommand(static_cast<uint8_t>(*at++));  // an unknown final is dropped there
        resetParser();
        break;
      }
    }
  }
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

void AnsiInterpreter::tab() {
  const uint16_t lastColumn = canvas_.lineColumns();
  if (canvas_.cursorColumn >= lastColumn) {
    // The stop after the last column is column 1 of the next row.
    canvas_.cursorColumn = 1;
    ++canvas_.cursorRow;
    return;
  }
  // The stops are every eighth column and the last (column 80 is both; a
  // wide canvas of 132 columns stops at 128, then 132).
  canvas_.cursorColumn = std::min(static_cast<uint16_t>(8 * (canvas_.cursorColumn / 8 + 1)), lastColumn);
}

void AnsiInterpreter::applyColours() {
  // What nextParameter() gives, read in one pass: the numbers between the
  // ";"s, each saturating at 32,767, an empty one counting 0, and no further
  // parameter after a trailing ";". An empty text applies code 0 once.
  const char* at = parameters_.data() + parameterBegin_;
  const char* const end = parameters_.data() + parameterEnd_;
  if (at == end) {
    attribute_.applySgrCode(0);
    return;
  }
  for (;;) {
    int32_t value = 0;
    while (at < end && *at != ';') {
      value = std::min(value * 10 + (*at - '0'), kMaxParameterValue);
      ++at;
    }
    attribute_.applySgrCode(static_cast<int16_t>(value));
    if (at == end || ++at == end) break;
  }
  parameterBegin_ = 0;
  parameterEnd_ = 0;
}

void AnsiInterpreter::runCommand(uint8_t final) {
  // Cursor arithmetic in 32 bits, clamped to the canvas: with parameters of
  // at most 32,767 no sum can wrap.
  const int32_t column = canvas_.cursorColumn;
  const int32_t row = canvas_.cursorRow;
  const int32_t lastColumn = canvas_.lineColumns();
  const int32_t lastRow = canvas_.rowLimit();
  switch (final) {
    case 'A': canvas_.setCursor(clampTo(column, 1, lastColumn), clampTo(row - countParameter(), 1, lastRow)); break;
    case 'B': canvas_.setCursor(clampTo(column, 1, lastColumn), clampTo(row + countParameter(), 1, kScreenRows)); break;
    case 'C': canvas_.setCursor(clampTo(column + countParameter(), 1, lastColumn), clampTo(row, 1, lastRow)); break;
    case 'D': canvas_.setCursor(clampTo(column - countParameter(), 1, lastColumn), clampTo(row, 1, lastRow)); break;
    case 'H':
    case 'f': {
      const int32_t newRow = std::max<int32_t>(nextParameter(), 1);
      const int32_t newColumn = std::max<int32_t>(nextParameter(), 1);
      canvas_.setCursor(clampTo(newColumn, 1, lastColumn), clampTo(newRow, 1, kScreenRows));
      break;
    }
    case 'J': canvas_.clearScreen(); break;
    case 'K': canvas_.eraseToLineEnd(); break;
    case 'm': applyColours(); break;
    case 's':
      // The column whole: a wide canvas has columns past 255.
      savedColumn = canvas_.cursorColumn;
      savedRow = static_cast<uint8_t>(canvas_.cursorRow);
      savedRowOnTallCanvas_ = canvas_.cursorRow;
      break;
    case 'u':
      // Before any save the position is (0, 0), outside the canvas: go home.
      // A canvas taller than 255 rows keeps the whole row; the plain one its
      // low 8 bits. A column saved in a wider file stops at this canvas's last.
      if (canvas_.rowLimit() > kCanvasRows && savedColumn != 0) {
        canvas_.setCursor(clampTo(savedColumn, 1, lastColumn), clampTo(savedRowOnTallCanvas_, 1, lastRow));
        break;
      }
      canvas_.setCursor(savedColumn == 0 ? 1 : clampTo(savedColumn, 1, lastColumn), savedRow == 0 ? 1 : savedRow);
      break;
    default: break;  // not a command: the character is dropped
  }
}

}  // namespace ansi
