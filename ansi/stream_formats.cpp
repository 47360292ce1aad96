#include "ansi/stream_formats.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <optional>
#include <string_view>

#include "ansi/canvas_cursor.h"

namespace ansi {

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kBlank = 0x20;
constexpr std::size_t kLongestMacro = 32;  // an "@...@" longer than this is text

std::optional<uint8_t> hexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

std::optional<uint8_t> hexByte(uint8_t high, uint8_t low) {
  const auto h = hexValue(high);
  const auto l = hexValue(low);
  if (!h || !l) return std::nullopt;
  return static_cast<uint8_t>(*h << 4 | *l);
}

// What the decoders share: glyph runs, line ends, the ANSI in the stream.
class StreamDecoder {
 public:
  StreamDecoder(std::span<const uint8_t> art, CanvasOperations& canvas, AnsiInterpreter& interpreter,
                bool lineFeedEndsLine)
      : art_(art), canvas_(canvas), interpreter_(interpreter), lineFeedEndsLine_(lineFeedEndsLine) {}

 protected:
  // Handles the byte at `at_` when it is ANSI, a tab or a line end; true
  // when it did (and moved past it).
  bool common() {
    const uint8_t c = art_[at_];
    if (interpreter_.parserState != ParserState::Ground || c == kEscape || c == kTab) {
      interpreter_.feedChar(c);
      ++at_;
      return true;
    }
    if (c == kCarriageReturn || c == kLineFeed) {
      const CursorPosition cursor = canvas_.state().cursor;
      if (c == kCarriageReturn) {
        canvas_.setCursor(1, cursor.row);
      } else {
        canvas_.setCursor(lineFeedEndsLine_ ? uint16_t{1} : cursor.column, static_cast<uint16_t>(cursor.row + 1));
      }
      ++at_;
      return true;
    }
    return false;
  }
  // The glyphs from `at_` up to the first byte `special` names, drawn.
  template <typename Special>
  void glyphs(const Special& special) {
    const std::size_t start = at_;
    while (at_ < art_.size() && !special(art_[at_]) && art_[at_] != kEscape && art_[at_] != kTab &&
           art_[at_] != kCarriageReturn && art_[at_] != kLineFeed && art_[at_] != kCtrlZ) {
      ++at_;
    }
    std::string_view run(reinterpret_cast<const char*>(art_.data()) + start, at_ - start);
    while (!run.empty()) run.remove_prefix(std::max<std::size_t>(canvas_.putRun(run), 1));
  }
  bool ended() const { return at_ >= art_.size() || (art_[at_] == kCtrlZ && interpreter_.parserState == ParserState::Ground); }
  // The text of an "@...@" macro at `at_` (without the "@"s), if one ends
  // within kLongestMacro characters on the same line.
  std::optional<std::string_view> macroAt() const {
    for (std::size_t i = at_ + 1; i < art_.size() && i <= at_ + kLongestMacro; ++i) {
      if (art_[i] == '@') return std::string_view(reinterpret_cast<const char*>(art_.data()) + at_ + 1, i - at_ - 1);
      if (art_[i] == kCarriageReturn || art_[i] == kLineFeed) break;
    }
    return std::nullopt;
  }
  // Handles what is not an "@" (PCBoard's and Wildcat's codes begin with
  // one); true when it did.
  bool notAnAtSign() {
    if (common()) return true;
    if (art_[at_] == '@') return false;
    glyphs([](uint8_t c) { return c == '@'; });
    return true;
  }
  void drawAt() {
    canvas_.putChar('@');
    ++at_;
  }

  std::span<const uint8_t> art_;
  CanvasOperations& canvas_;
  AnsiInterpreter& interpreter_;
  std::size_t at_ = 0;
  std::vector<ArtProblem> problems_;
  bool lineFeedEndsLine_;
};

class PcBoardDecoder final : StreamDecoder {
 public:
  using StreamDecoder::StreamDecoder;
  std::vector<ArtProblem> run() {
    while (!ended()) {
      if (notAnAtSign()) continue;
      if (at_ + 3 < art_.size() && (art_[at_ + 1] == 'X' || art_[at_ + 1] == 'x')) {
        if (const auto value = hexByte(art_[at_ + 2], art_[at_ + 3])) {
          colour(*value);
          at_ += 4;
          continue;
        }
      }
      if (const auto macro = macroAt(); macro && this->macro(*macro)) {
        at_ += macro->size() + 2;
        continue;
      }
      drawAt();
    }
    return problems_;
  }

 private:
  void colour(uint8_t value) {
    if (value == 0x00) {
      saved_ = canvas_.state().attribute;
    } else if (value == 0xFF) {
      canvas_.setAttribute(saved_);
    } else {
      canvas_.setAttribute(value);
    }
  }
  // True for the macros acted on (or dropped).
  bool macro(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "CLS") {
      canvas_.clearScreen();
    } else if (upper == "PAUSE" || upper == "MORE") {
      // A key wait on the BBS; a picture goes on at once.
    } else if (upper == "BEEP") {
      canvas_.putChar(kBell);
    } else if (upper.starts_with("POS:") && upper.size() > 4 &&
               std::all_of(upper.begin() + 4, upper.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
               upper.size() <= 8) {
      const CanvasState state = canvas_.state();
      const auto column = static_cast<uint16_t>(std::clamp(std::stoi(upper.substr(4)), 1, int{state.lastColumn}));
      canvas_.setCursor(column, state.cursor.row);
    } else {
      return false;
    }
    return true;
  }
  uint8_t saved_ = 0x07;
};

class WildcatDecoder final : StreamDecoder {
 public:
  using StreamDecoder::StreamDecoder;
  std::vector<ArtProblem> run() {
    while (!ended()) {
      if (notAnAtSign()) continue;
      if (at_ + 3 < art_.size() && art_[at_ + 3] == '@') {
        if (const auto value = hexByte(art_[at_ + 1], art_[at_ + 2])) {
          canvas_.setAttribute(*value);
          at_ += 4;
          continue;
        }
      }
      if (at_ + 4 < art_.size() && std::string_view(reinterpret_cast<const char*>(art_.data()) + at_, 5) == "@CLS@") {
        canvas_.clearScreen();
        at_ += 5;
        continue;
      }
      drawAt();
    }
    return problems_;
  }
};

class AvatarDecoder final : StreamDecoder {
 public:
  using StreamDecoder::StreamDecoder;
  std::vector<ArtProblem> run() {
    while (at_ < art_.size()) {
      const uint8_t c = art_[at_];
      if (c == kCtrlZ && interpreter_.parserState == ParserState::Ground) break;
      if (common()) continue;
      if (c == kClearScreen) {
        insert_ = false;
        canvas_.setAttribute(kClearAttribute);
        canvas_.clearScreen();
        ++at_;
      } else if (c == kRepeat) {
        if (!need(3)) break;
        for (unsigned i = 0; i < art_[at_ + 2]; ++i) glyph(art_[at_ + 1]);
        at_ += 3;
      } else if (c == kCommand) {
        if (!need(2)) break;
        if (!command()) break;
      } else {
        if (insert_) {
          glyph(c);
          ++at_;
        } else {
          glyphs([](uint8_t b) { return b == kClearScreen || b == kRepeat || b == kCommand; });
        }
      }
    }
    return problems_;
  }

 private:
  static constexpr uint8_t kClearScreen = 0x0C;
  static constexpr uint8_t kRepeat = 0x19;
  static constexpr uint8_t kCommand = 0x16;
  static constexpr uint8_t kClearAttribute = 0x03;

  // True when `bytes` bytes from `at_` are there; else says so.
  bool need(std::size_t bytes) {
    if (art_.size() - at_ >= bytes) return true;
    problems_.push_back({ArtProblem::Kind::StreamEndsEarly, static_cast<uint32_t>(at_)});
    return false;
  }
  void glyph(uint8_t c) {
    if (insert_) {
      // The rest of the line moves one cell right; its last cell falls off.
      const CanvasState state = canvas_.state();
      for (uint16_t column = state.lastColumn; column > state.cursor.column; --column) {
        canvas_.putCellAt(column, state.cursor.row, canvas_.cellAt(static_cast<uint16_t>(column - 1), state.cursor.row));
      }
    }
    canvas_.putChar(c);
  }
  void moveBy(int columns, int rows) {
    const CanvasState state = canvas_.state();
    canvas_.setCursor(static_cast<uint16_t>(std::clamp(state.cursor.column + columns, 1, int{state.lastColumn})),
                      static_cast<uint16_t>(std::clamp(state.cursor.row + rows, 1, int{state.lastRow})));
  }
  void blankArea(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, CanvasOperations::Cell cell) {
    for (uint16_t row = top; row <= bottom; ++row) {
      for (uint16_t column = left; column <= right; ++column) canvas_.putCellAt(column, row, cell);
    }
  }
  // Rows top-bottom, columns left-right moved `lines` rows up (down when
  // negative); rows moved in are blanks.
  void scrollArea(int lines, uint16_t top, uint16_t left, uint16_t bottom, uint16_t right) {
    const CanvasOperations::Cell blank{kBlank, canvas_.state().attribute};
    const int height = bottom - top + 1;
    if (lines == 0 || std::abs(lines) >= height) {
      blankArea(top, left, bottom, right, blank);
      return;
    }
    for (int i = 0; i < height; ++i) {
      const int row = lines > 0 ? top + i : bottom - i;
      const int from = row + lines;
      for (uint16_t column = left; column <= right; ++column) {
        const bool inside = from >= top && from <= bottom;
        canvas_.putCellAt(column, static_cast<uint16_t>(row),
                          inside ? canvas_.cellAt(column, static_cast<uint16_t>(from)) : blank);
      }
    }
  }
  // The ^V command at `at_`; false when the stream ends inside it.
  bool command() {
    const uint8_t code = art_[at_ + 1];
    const CanvasState state = canvas_.state();
    if (code != 0x19) insert_ = false;
    const auto lastColumn = state.lastColumn;
    switch (code) {
      case 0x01:  // ^V^A attribute
        if (!need(3)) return false;
        canvas_.setAttribute(art_[at_ + 2]);
        at_ += 3;
        return true;
      case 0x02: canvas_.setAttribute(static_cast<uint8_t>(state.attribute | 0x80)); break;  // ^V^B blink
      case 0x03: moveBy(0, -1); break;                                                       // ^V^C up
      case 0x04: moveBy(0, 1); break;                                                        // ^V^D down
      case 0x05: moveBy(-1, 0); break;                                                       // ^V^E left
      case 0x06: moveBy(1, 0); break;                                                        // ^V^F right
      case 0x07: canvas_.eraseToLineEnd(); break;                                            // ^V^G
      case 0x08:  // ^V^H row column
        if (!need(4)) return false;
        canvas_.setCursor(static_cast<uint16_t>(std::clamp<int>(art_[at_ + 3], 1, lastColumn)),
                          static_cast<uint16_t>(std::clamp<int>(art_[at_ + 2], 1, state.lastRow)));
        at_ += 4;
        return true;
      case 0x09: insert_ = true; break;  // ^V^I insert mode
      case 0x0A:                         // ^V^J scroll area up
      case 0x0B: {                       // ^V^K scroll area down
        if (!need(7)) return false;
        const uint8_t lines = art_[at_ + 2];
        const auto top = static_cast<uint16_t>(std::clamp<int>(art_[at_ + 3], 1, state.lastRow));
        const auto left = static_cast<uint16_t>(std::clamp<int>(art_[at_ + 4], 1, lastColumn));
        const auto bottom = static_cast<uint16_t>(std::clamp<int>(art_[at_ + 5], top, state.lastRow));
        const auto right = static_cast<uint16_t>(std::clamp<int>(art_[at_ + 6], left, lastColumn));
        scrollArea(code == 0x0A ? lines : -int{lines}, top, left, bottom, right);
        at_ += 7;
        return true;
      }
      case 0x0C:  // ^V^L attribute rows columns: blank an area
      case 0x0D: {  // ^V^M attribute character rows columns: fill it
        const std::size_t length = code == 0x0C ? 5 : 6;
        if (!need(length)) return false;
        const uint8_t attribute = art_[at_ + 2];
        const uint8_t character = code == 0x0C ? kBlank : art_[at_ + 3];
        const uint8_t rows = art_[at_ + length - 2];
        const uint8_t columns = art_[at_ + length - 1];
        canvas_.setAttribute(attribute);
        const auto bottom = static_cast<uint16_t>(std::min<int>(state.cursor.row + rows, state.lastRow));
        const auto right = static_cast<uint16_t>(std::min<int>(state.cursor.column + columns, lastColumn));
        blankArea(state.cursor.row, state.cursor.column, bottom, right, {character, attribute});
        at_ += length;
        return true;
      }
      case 0x0E:  // ^V^N delete the character under the cursor
        for (uint16_t column = state.cursor.column; column < lastColumn; ++column) {
          canvas_.putCellAt(column, state.cursor.row, canvas_.cellAt(static_cast<uint16_t>(column + 1), state.cursor.row));
        }
        canvas_.putCellAt(lastColumn, state.cursor.row, {kBlank, state.attribute});
        break;
      case 0x19: {  // ^V^Y n pattern count
        if (!need(3)) return false;
        const uint8_t length = art_[at_ + 2];
        if (!need(4 + std::size_t{length})) return false;
        const uint8_t count = art_[at_ + 3 + length];
        for (unsigned i = 0; i < count; ++i) {
          for (unsigned j = 0; j < length; ++j) glyph(art_[at_ + 3 + j]);
        }
        at_ += 4 + std::size_t{length};
        return true;
      }
      default:
        problems_.push_back({ArtProblem::Kind::Corrupt, static_cast<uint32_t>(at_)});
        break;
    }
    at_ += 2;
    return true;
  }

  bool insert_ = false;
};

}  // namespace

std::vector<ArtProblem> decodeStreamArt(ArtFormat format, std::span<const uint8_t> art, CanvasOperations& canvas,
                                        AnsiInterpreter& interpreter, bool lineFeedEndsLine) {
  switch (format) {
    case ArtFormat::PCBoard: return PcBoardDecoder(art, canvas, interpreter, lineFeedEndsLine).run();
    case ArtFormat::Wildcat: return WildcatDecoder(art, canvas, interpreter, lineFeedEndsLine).run();
    case ArtFormat::Avatar: return AvatarDecoder(art, canvas, interpreter, lineFeedEndsLine).run();
    default: return {};
  }
}

}  // namespace ansi
