// The ANSI escape interpreter: a stream of 8-bit characters in, canvas
// operations out.
//
// It knows ESC, control sequences ESC [ parameters final, with the finals
// A B C D H f J K m s u, and the tab; every other character is drawn by the
// canvas. It keeps its state between calls, so a sequence may be split
// anywhere between two chunks of a file. The saved cursor position lives as
// long as the interpreter, across files.
//
// Cursor commands clamp to the canvas and to the first screen the way the
// DOS programs of the time did: up and back stop at 1, down and positioning
// stop at row 25, forward and positioning stop at column 80 (the last column
// of a wide canvas). Parameters are
// read as signed 16-bit numbers that saturate at 32,767, so a huge parameter
// can never wrap around into a small one.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ansi/canvas.h"
#include "platform/attribute.h"

namespace ansi {

enum class ParserState : uint8_t { Ground = 0, Escape = 1, ControlSequence = 2 };

class AnsiInterpreter {
 public:
  static constexpr std::size_t kMaxParameterText = 255;

  explicit AnsiInterpreter(TextCanvas& canvas);

  // One step of the state machine: a text of one character, so that a
  // character fed alone and one inside a text take the same path.
  void feedChar(uint8_t c) {
    const auto character = static_cast<char>(c);
    feedText({&character, 1});
  }
  // The state machine over each character of `text` in order, with the runs
  // of glyphs and the parameter characters handled in tight loops.
  void feedText(std::string_view text);
  void resetParser() {
    parserState = ParserState::Ground;
    parameterBegin_ = 0;
    parameterEnd_ = 0;
  }
  // The next parameter off the front of the parameter text; 0 when it is
  // empty or missing. A trailing ";" adds no further parameter.
  int16_t nextParameter();

  // Digits and ";" received in this control sequence, not yet taken.
  std::string_view parameterText() const {
    return {parameters_.data() + parameterBegin_, parameterEnd_ - parameterBegin_};
  }

  // The position ESC[s stored, for a caller that must put it back.
  struct SavedPosition {
    uint16_t column = 0;
    uint8_t row = 0;
    uint16_t tallRow = 0;
  };
  SavedPosition savedPosition() const { return {savedColumn, savedRow, savedRowOnTallCanvas_}; }
  void restoreSavedPosition(const SavedPosition& saved) {
    savedColumn = saved.column;
    savedRow = saved.row;
    savedRowOnTallCanvas_ = saved.tallRow;
  }

  ParserState parserState = ParserState::Ground;
  // The position stored by ESC[s; column 0, row 0 until the first save.
  uint16_t savedColumn = 0;
  uint8_t savedRow = 0;

 private:
  static constexpr uint8_t kEscape = 0x1B;
  static constexpr uint8_t kTab = 0x09;

  void runCommand(uint8_t final);
  void applyColours();  // the final "m"
  void tab();
  int16_t countParameter();  // A-D: 0 or missing counts as 1

  TextCanvas& canvas_;
  platform::ColourAttribute& attribute_;
  std::array<char, kMaxParameterText> parameters_{};
  std::size_t parameterBegin_ = 0;
  std::size_t parameterEnd_ = 0;
  uint16_t savedRowOnTallCanvas_ = 0;  // the whole row of the last ESC[s
};

}  // namespace ansi
