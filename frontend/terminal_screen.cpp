#include "frontend/terminal_screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "frontend/terminal_glyphs.h"

namespace frontend {
namespace {

constexpr int kScanLinesPerRow = 16;
constexpr uint8_t kFullBlock = 0xDB;

void appendNumber(std::string& out, unsigned value) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out.push_back(digits[--n]);
}

void appendColour(std::string& out, uint32_t rgb) {
  appendNumber(out, rgb >> 16 & 0xFF);
  out.push_back(';');
  appendNumber(out, rgb >> 8 & 0xFF);
  out.push_back(';');
  appendNumber(out, rgb & 0xFF);
}

}  // namespace

TerminalColours terminalColoursFor(const char* colorTerm, const char* term) {
  const std::string_view colour = colorTerm != nullptr ? colorTerm : "";
  if (colour == "truecolor" || colour == "24bit") return TerminalColours::Direct;
  const std::string_view name = term != nullptr ? term : "";
  // tmux takes 24-bit colour whatever its own terminal has, and turns it
  // into what that terminal shows.
  if (name.starts_with("tmux")) return TerminalColours::Direct;
  if (name.find("256color") != std::string_view::npos) return TerminalColours::Indexed256;
  return TerminalColours::Direct;
}

uint8_t nearestXtermColour(uint32_t rgb) {
  // The cube's levels are 0, 95, 135, 175, 215 and 255; the greys 8 to 238
  // in steps of 10.
  constexpr std::array<int, 6> kLevels = {0, 95, 135, 175, 215, 255};
  const int channel[3] = {static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                          static_cast<int>(rgb & 0xFF)};
  int cube[3] = {};
  int distance = 0;
  for (int c = 0; c < 3; ++c) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(kLevels[static_cast<std::size_t>(i)] - channel[c]) <
          std::abs(kLevels[static_cast<std::size_t>(best)] - channel[c])) {
        best = i;
      }
    }
    cube[c] = best;
    const int d = kLevels[static_cast<std::size_t>(best)] - channel[c];
    distance += d * d;
  }
  const int average = (channel[0] + channel[1] + channel[2]) / 3;
  const int grey = std::clamp((average - 8 + 5) / 10, 0, 23);
  const int level = 8 + grey * 10;
  int greyDistance = 0;
  for (const int value : channel) greyDistance += (level - value) * (level - value);
  if (greyDistance < distance) return static_cast<uint8_t>(232 + grey);
  return static_cast<uint8_t>(16 + 36 * cube[0] + 6 * cube[1] + cube[2]);
}

void resolveTerminalPicture(const platform::emulated::ScannedFrame& frame,
                            std::span<const uint8_t> textMemory, TerminalPicture& picture) {
  if (textMemory.size() < platform::kTextMemoryBytes) return;
  platform::emulated::TextScan scan;
  platform::emulated::scanText(frame, textMemory, scan);
  resolveTerminalPicture(scan, picture);
}

void resolveTerminalPicture(const platform::emulated::TextScan& scan, TerminalPicture& picture) {
  // The cursor's scan lines as the composer draws them.
  const int cursorLines =
      scan.cursorStart < kScanLinesPerRow
          ? std::min<int>(scan.cursorEnd, kScanLinesPerRow - 1) - scan.cursorStart + 1
          : 0;

  for (int row = 0; row < kTerminalRows; ++row) {
    // A terminal row shows the text row under its middle line, so the
    // origin moves on by a row once the preset row scan passes half of one,
    // with DAC entry 0 of that line.
    const int line = row * kScanLinesPerRow + kScanLinesPerRow / 2;
    const int beamLine = platform::emulated::kBorderLinesAbove + line;
    std::array<uint32_t, 16> rowColours{};
    for (std::size_t c = 0; c < rowColours.size(); ++c) {
      rowColours[c] = scan.rgbOnLine(scan.colourDac[c], beamLine);
    }
    const auto cells = scan.row(scan.lineRow[static_cast<std::size_t>(line)]);
    for (int column = 0; column < kTerminalColumns; ++column) {
      const platform::emulated::ScanCell& source = cells[static_cast<std::size_t>(column)];
      TerminalCell& cell = picture[static_cast<std::size_t>(row * kTerminalColumns + column)];
      cell.code = source.code;
      cell.underline = false;
      cell.foreground = rowColours[source.hidden ? source.background : source.foreground];
      cell.background = rowColours[source.background];
      if (source.cursor && cursorLines > 0) {
        // The cursor is drawn in the cell's foreground even when it blinks.
        cell.foreground = rowColours[source.foreground];
        if (cursorLines >= kScanLinesPerRow / 2) {
          cell.code = kFullBlock;
        } else {
          cell.underline = true;
        }
      }
    }
  }
}

void TerminalPainter::setOrigin(int row, int column) {
  if (row != originRow_ || column != originColumn_) valid_ = false;
  originRow_ = row;
  originColumn_ = column;
}

void TerminalPainter::paint(const TerminalPicture& picture, std::string& out) {
  const bool full = !valid_;
  if (full) out += "\x1b[0m\x1b[2J";
  // The terminal's state as this paint leaves it; unknown at the start, so
  // the first cell written sets everything.
  bool haveStyle = false;
  TerminalCell style;
  int cursorRow = -1, cursorColumn = -1;  // where the next glyph would land
  for (int row = 0; row < kTerminalRows; ++row) {
    for (int column = 0; column < kTerminalColumns; ++column) {
      const std::size_t index = static_cast<std::size_t>(row * kTerminalColumns + column);
      const TerminalCell& cell = picture[index];
      if (!full && cell == shown_[index]) continue;
      if (row != cursorRow || column != cursorColumn) {
        out += "\x1b[";
        appendNumber(out, static_cast<unsigned>(originRow_ + row));
        out.push_back(';');
        appendNumber(out, static_cast<unsigned>(originColumn_ + column));
        out.push_back('H');
      }
      if (!haveStyle || style.foreground != cell.foreground ||
          style.background != cell.background || style.underline != cell.underline) {
        out += "\x1b[";
        out += cell.underline ? "4;" : "24;";
        if (colours_ == TerminalColours::Direct) {
          out += "38;2;";
          appendColour(out, cell.foreground);
          out += ";48;2;";
          appendColour(out, cell.background);
        } else {
          out += "38;5;";
          appendNumber(out, nearestXtermColour(cell.foreground));
          out += ";48;5;";
          appendNumber(out, nearestXtermColour(cell.background));
        }
        out.push_back('m');
        haveStyle = true;
        style = cell;
      }
      appendUtf8(out, terminalGlyph(cell.code));
      cursorRow = row;
      cursorColumn = glyphWidthUncertain(cell.code) ? -1 : column + 1;
    }
  }
  shown_ = picture;
  valid_ = true;
}

}  // namespace frontend
