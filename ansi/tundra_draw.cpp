#include "ansi/tundra_draw.h"

#include <algorithm>

namespace ansi {

namespace {

constexpr uint8_t kPosition = 0x01;
constexpr uint8_t kForeground = 0x02;
constexpr uint8_t kBackground = 0x04;
constexpr uint8_t kBoth = 0x06;
constexpr Rgb24 kDefaultForeground = 0xAAAAAA;
constexpr Rgb24 kDefaultBackground = 0x000000;
// Rows 0 to 65,534: the tallest canvas.
constexpr uint32_t kRowsCounted = 65535;

uint32_t big32(std::span<const uint8_t> bytes, std::size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// Walks the commands, calling `cell(row, column, character, foreground,
// background)` for each glyph.
template <typename Cell>
void walk(std::span<const uint8_t> art, std::vector<ArtProblem>& problems, const Cell& cell) {
  uint32_t row = 0;
  uint32_t column = 0;
  Rgb24 foreground = kDefaultForeground;
  Rgb24 background = kDefaultBackground;
  std::size_t at = std::min(kTundraHeaderBytes, art.size());
  while (at < art.size()) {
    const uint8_t command = art[at];
    std::size_t length = 1;
    switch (command) {
      case kPosition: length = 9; break;
      case kForeground:
      case kBackground: length = 6; break;
      case kBoth: length = 10; break;
      default: break;
    }
    if (art.size() - at < length) {
      problems.push_back({ArtProblem::Kind::StreamEndsEarly, static_cast<uint32_t>(at)});
      return;
    }
    if (command == kPosition) {
      const uint32_t toRow = big32(art, at + 1);
      const uint32_t toColumn = big32(art, at + 5);
      if (toRow >= kRowsCounted) {
        problems.push_back({ArtProblem::Kind::PositionPastRows, toRow == UINT32_MAX ? toRow : toRow + 1});
        return;
      }
      row = toRow;
      column = std::min<uint32_t>(toColumn, kTundraColumns - 1);
      at += length;
      continue;
    }
    uint8_t character = command;
    if (command == kForeground || command == kBackground || command == kBoth) {
      character = art[at + 1];
      if (command != kBackground) foreground = big32(art, at + 2) & 0xFFFFFF;
      if (command == kBackground) background = big32(art, at + 2) & 0xFFFFFF;
      if (command == kBoth) background = big32(art, at + 6) & 0xFFFFFF;
    }
    if (row >= kRowsCounted) return;
    cell(row, column, character, foreground, background);
    if (++column == kTundraColumns) {
      column = 0;
      ++row;
    }
    at += length;
  }
}

}  // namespace

TundraArt decodeTundraDraw(std::span<const uint8_t> art, CellSink& sink, uint32_t rowsHeld) {
  TundraArt result;
  ColourFit fit;
  std::vector<ArtProblem> ignored;
  walk(art, ignored, [&](uint32_t row, uint32_t, uint8_t, Rgb24 foreground, Rgb24 background) {
    if (row >= rowsHeld) return;
    fit.count(toRgb6(foreground));
    fit.count(toRgb6(background));
  });
  fit.choose();
  result.colours = fit.distinct();
  result.palette = fit.palette();
  walk(art, result.problems, [&](uint32_t row, uint32_t column, uint8_t character, Rgb24 foreground, Rgb24 background) {
    result.rows = std::max(result.rows, row + 1);
    const auto attribute =
        static_cast<uint8_t>(fit.index(toRgb6(foreground)) | fit.index(toRgb6(background)) << 4);
    sink.put(row, static_cast<uint16_t>(column), character, attribute);
  });
  return result;
}

}  // namespace ansi
