// The canvas operations as a transcript, one line per operation, for the
// interpreter's tests: no machine and no drawing rules behind them.
//
//   glyphs "AB"      a run of glyphs (one line however the run was cut)
//   control 0D       a control code 07h, 08h or 0Ah-0Dh
//   cursor 10,5      setCursor (column, row)
//   erase line       eraseToLineEnd
//   erase screen     clearScreen
//   attribute 1E     setAttribute
//   save / restore   saveCursor / restoreCursor
//
// The cursor it reports is the last one set, a column on for each glyph
// (wrapping and the control codes' moves are the canvas's own rules, tested
// with the canvas); its bounds and attribute are what the test sets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ansi/canvas_operations.h"

namespace test_support {

class RecordingCanvas final : public ansi::CanvasOperations {
 public:
  std::vector<std::string> lines;
  ansi::CursorPosition position{1, 1};
  uint16_t columns = 80;
  uint16_t rows = 255;
  uint8_t attribute = 0x07;

  std::size_t putRun(std::string_view text) override {
    std::size_t at = 0;
    for (; at < text.size() && text[at] != '\x1b' && text[at] != '\t'; ++at) putChar(static_cast<uint8_t>(text[at]));
    return at;
  }
  void putChar(uint8_t c) override {
    if (c >= 0x07 && c <= 0x0D && c != 0x09) {
      add("control " + hex(c));
      return;
    }
    // Glyphs run on in one line, so that where the bytes were cut does not
    // show.
    if (!glyphRun_) add("glyphs \"\"");
    lines.back().insert(lines.back().size() - 1, quoted(c));
    glyphRun_ = true;
    ++position.column;
  }
  ansi::CanvasState state() const override { return {position, columns, rows, attribute}; }
  void setCursor(uint16_t column, uint16_t row) override {
    position = {column, row};
    add("cursor " + std::to_string(column) + "," + std::to_string(row));
  }
  uint16_t rowsReached() const override { return 0; }
  void eraseToLineEnd() override { add("erase line"); }
  void clearScreen() override { add("erase screen"); }
  void setAttribute(uint8_t value) override {
    attribute = value;
    add("attribute " + hex(value));
  }
  void saveCursor() override { add("save"); }
  void restoreCursor() override { add("restore"); }

  // The lines so far, and a fresh transcript after them.
  std::vector<std::string> take() {
    glyphRun_ = false;
    return std::exchange(lines, {});
  }

  static std::string hex(uint8_t value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
  }
  // A character as the scripts write it inside quotes.
  static std::string quoted(uint8_t c) {
    if (c == '"' || c == '\\') return std::string{'\\', static_cast<char>(c)};
    if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
    return "\\x" + hex(c);
  }

  // A line of what happened beside the canvas (a tune handed on).
  void record(std::string line) { add(std::move(line)); }

 private:
  void add(std::string line) {
    glyphRun_ = false;
    lines.push_back(std::move(line));
  }
  bool glyphRun_ = false;
};

}  // namespace test_support
