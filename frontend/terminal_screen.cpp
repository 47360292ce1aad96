#include "frontend/terminal_screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "frontend/terminal_glyphs.h"
#include "platform/pc.h"

namespace frontend {
namespace {

constexpr uint8_t kFullBlock = 0xDB;

// Digits come out lowest first and are then pushed in reverse. The loop body runs before its test
// so that 0 gives "0", and ten places hold the largest 32-bit value, 4294967295.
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
  // Has to come after the tmux test: "tmux-256color" matches both and must end up Direct. With
  // neither variable set, or a name that says nothing about colours, the result is Direct too.
  if (name.find("256color") != std::string_view::npos) return TerminalColours::Indexed256;
  return TerminalColours::Direct;
}

// Compares the nearest colour of the 6x6x6 cube with the nearest grey by squared distance. 808080h
// is 128 in each channel: the cube offers 135, distance 3 * 49 = 147, while grey step 12 is
// exactly 128, so the result is 232 + 12 = 244. FF0000h fits the cube exactly and gives 16 + 36 *
// 5 = 196. Entries 0-15 are never returned, as users often redefine them.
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
  // Adding 5 rounds to the nearest step. The clamp matters at the bright end: an average of 255
  // gives 25, but the last grey is step 23, level 238.
  const int grey = std::clamp((average - 8 + 5) / 10, 0, 23);
  const int level = 8 + grey * 10;
  int greyDistance = 0;
  for (const int value : channel) greyDistance += (level - value) * (level - value);
  if (greyDistance < distance) return static_cast<uint8_t>(232 + grey);
  return static_cast<uint8_t>(16 + 36 * cube[0] + 6 * cube[1] + cube[2]);
}

void resolveTerminalPicture(const platform::emulated::ScannedFrame& frame, std::span<const uint8_t> textMemory,
                            TerminalPicture& picture) {
  // Too little text memory leaves the picture as it was.
  if (textMemory.size() < platform::kTextMemoryBytes) return;
  platform::emulated::TextScan scan;
  platform::emulated::scanText(frame, textMemory, scan);
  resolveTerminalPicture(scan, picture);
}

int terminalRowsOf(const platform::emulated::TextScan& scan) {
  return std::clamp(scan.lines / std::max(scan.cellHeight, 1), 1, kMaxTerminalRows);
}

void resolveTerminalPicture(const platform::emulated::TextScan& scan, TerminalPicture& picture) {
  const int cellHeight = std::max(scan.cellHeight, 1);
  const int rows = terminalRowsOf(scan);
  picture.rows = rows;
  // The cursor's scan lines as the composer draws them.
  const int cursorLines =
      scan.cursorStart < cellHeight ? std::min<int>(scan.cursorEnd, cellHeight - 1) - scan.cursorStart + 1 : 0;

  for (int row = 0; row < rows; ++row) {
    // A terminal row shows the text row under its middle line, so the
    // origin moves on by a row once the preset row scan passes half of one,
    // with DAC entry 0 of that line. Rows of fewer lines than kMaxTerminalRows
    // allows are shown evenly spread over the lines.
    const int line = rows * cellHeight <= scan.lines ? row * cellHeight + cellHeight / 2
                                                      : (2 * row + 1) * scan.lines / (2 * rows);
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
      cell.text = 0;
      cell.underline = false;
      cell.foreground = rowColours[source.hidden ? source.background : source.foreground];
      cell.background = rowColours[source.background];
      if (source.cursor && cursorLines > 0) {
        // The cursor is drawn in the cell's foreground even when it blinks,
        // a full block whatever the font has at DBh.
        cell.foreground = rowColours[source.foreground];
        if (cursorLines >= cellHeight / 2) {
          cell.code = kFullBlock;
          cell.text = U'\u2588';
        } else {
          cell.underline = true;
        }
      }
    }
  }
}

void TerminalPainter::setViewport(int row, int column, int rows, int columns) {
  rows = std::clamp(rows, 0, kMaxTerminalRows);
  columns = std::clamp(columns, 0, kTerminalColumns);
  if (row != originRow_ || column != originColumn_ || rows != rows_ || columns != columns_) {
    valid_ = false;
  }
  originRow_ = row;
  originColumn_ = column;
  rows_ = rows;
  columns_ = columns;
}

namespace {

// A hash of a row's first `columns` cells, to rule out most row pairs at once.
uint64_t rowHash(const TerminalPicture& picture, int row, int columns) {
  uint64_t hash = 14695981039346656037u;
  for (int column = 0; column < columns; ++column) {
    const TerminalCell& cell = picture[static_cast<std::size_t>(row * kTerminalColumns + column)];
    for (const uint64_t value : {uint64_t{cell.code} | uint64_t{cell.underline} << 8 | uint64_t{cell.text} << 16,
                                 uint64_t{cell.foreground}, uint64_t{cell.background}}) {
      hash = (hash ^ value) * 1099511628211u;
    }
  }
  return hash;
}

}  // namespace

// Relies on the hashes `findScroll` has just computed for both pictures. Equal hashes are
// confirmed cell by cell, so a collision can't produce a wrong scroll. A row of unknown content
// matches nothing.
bool TerminalPainter::rowShows(const TerminalPicture& picture, int row, int shownRow) const {
  if (rowUnknown_[static_cast<std::size_t>(shownRow)] ||
      pictureHashes_[static_cast<std::size_t>(row)] != shownHashes_[static_cast<std::size_t>(shownRow)]) {
    return false;
  }
  const auto start = [](int r) { return static_cast<std::ptrdiff_t>(r * kTerminalColumns); };
  return std::equal(picture.begin() + start(row), picture.begin() + start(row) + columns_,
                    shown_.begin() + start(shownRow));
}

std::optional<TerminalPainter::Scroll> TerminalPainter::findScroll(const TerminalPicture& picture) {
  for (int row = 0; row < rowsPainted_; ++row) {
    pictureHashes_[static_cast<std::size_t>(row)] = rowHash(picture, row, columns_);
    shownHashes_[static_cast<std::size_t>(row)] = rowHash(shown_, row, columns_);
  }
  std::array<bool, kMaxTerminalRows> inPlace{};
  for (int row = 0; row < rowsPainted_; ++row) {
    inPlace[static_cast<std::size_t>(row)] = rowShows(picture, row, row);
  }
  // Each shift, up and down: the longest band of rows that shows the band
  // `by` rows below (above) it. Scrolling it costs the rows it brings in
  // that were right where they were, and saves the band's rows that were
  // not already in place.
  std::optional<Scroll> best;
  int bestGain = 2;  // a scroll must save more rows than this
  for (int by = 1 - rowsPainted_; by < rowsPainted_; ++by) {
    if (by == 0) continue;
    const int first = std::max(0, -by), last = std::min(rowsPainted_, rowsPainted_ - by) - 1;
    int bandStart = first;
    for (int row = first; row <= last + 1; ++row) {
      if (row <= last && rowShows(picture, row, row + by)) continue;
      if (row > bandStart) {
        const int bandEnd = row - 1;
        Scroll scroll{by > 0 ? bandStart : bandStart + by, by > 0 ? bandEnd + by : bandEnd, by};
        int gain = 0;
        for (int r = bandStart; r <= bandEnd; ++r) gain += inPlace[static_cast<std::size_t>(r)] ? 0 : 1;
        const int inFirst = by > 0 ? bandEnd + 1 : scroll.top;
        for (int r = inFirst; r < inFirst + std::abs(by); ++r) {
          gain -= inPlace[static_cast<std::size_t>(r)] ? 1 : 0;
        }
        if (gain > bestGain) {
          bestGain = gain;
          best = scroll;
        }
      }
      bandStart = row + 1;
    }
  }
  return best;
}

void TerminalPainter::applyScroll(const Scroll& scroll, std::string& out) {
  // The rows scrolled in are erased in the default colours (SGR 0 first), as
  // the margins beside the picture are.
  out += "\x1b[0m\x1b[";
  // Setting the scroll region limits the movement to these rows, and it is reset afterwards. Both
  // sequences move the cursor, so `paint` must position it before writing anything.
  appendNumber(out, static_cast<unsigned>(originRow_ + scroll.top));
  out.push_back(';');
  appendNumber(out, static_cast<unsigned>(originRow_ + scroll.bottom));
  out += "r\x1b[";
  appendNumber(out, static_cast<unsigned>(std::abs(scroll.by)));
  out += scroll.by > 0 ? "S" : "T";
  out += "\x1b[r";
  const auto rowAt = [this](int r) { return shown_.begin() + static_cast<std::ptrdiff_t>(r * kTerminalColumns); };
  // Rows that survive the scroll. For region 3-12 and `by` 2 these are 8: rows 5-12 move to 3-10,
  // and 11-12 become unknown so that `paint` writes them whole.
  const int span = scroll.bottom - scroll.top + 1 - std::abs(scroll.by);
  if (scroll.by > 0) {
    std::copy(rowAt(scroll.top + scroll.by), rowAt(scroll.top + scroll.by + span), rowAt(scroll.top));
    std::copy(rowUnknown_.begin() + scroll.top + scroll.by, rowUnknown_.begin() + scroll.top + scroll.by + span,
              rowUnknown_.begin() + scroll.top);
    std::fill(rowUnknown_.begin() + scroll.top + span, rowUnknown_.begin() + scroll.bottom + 1, true);
  } else {
    // Moving down overlaps towards higher rows, so the copy runs from the end to avoid overwriting
    // rows not yet moved.
    std::copy_backward(rowAt(scroll.top), rowAt(scroll.top + span), rowAt(scroll.bottom + 1));
    std::copy_backward(rowUnknown_.begin() + scroll.top, rowUnknown_.begin() + scroll.top + span,
                       rowUnknown_.begin() + scroll.bottom + 1);
    std::fill(rowUnknown_.begin() + scroll.top, rowUnknown_.begin() + scroll.top - scroll.by, true);
  }
}

void TerminalPainter::paint(const TerminalPicture& picture, std::string& out) {
  if (picture.rows != shown_.rows) valid_ = false;
  rowsPainted_ = std::min(rows_, picture.rows);
  const bool full = !valid_;
  if (full) {
    out += "\x1b[0m\x1b[2J";
  } else if (const auto scroll = findScroll(picture)) {
    applyScroll(*scroll, out);
  }
  // The terminal's state as this paint leaves it; unknown at the start, so
  // the first cell written sets everything.
  bool haveStyle = false;
  TerminalCell style;
  int cursorRow = -1, cursorColumn = -1;  // where the next glyph would land
  for (int row = 0; row < rowsPainted_; ++row) {
    const bool rowKnown = !full && !rowUnknown_[static_cast<std::size_t>(row)];
    for (int column = 0; column < columns_; ++column) {
      const std::size_t index = static_cast<std::size_t>(row * kTerminalColumns + column);
      const TerminalCell& cell = picture[index];
      if (rowKnown && cell == shown_[index]) continue;
      if (row != cursorRow || column != cursorColumn) {
        out += "\x1b[";
        appendNumber(out, static_cast<unsigned>(originRow_ + row));
        out.push_back(';');
        appendNumber(out, static_cast<unsigned>(originColumn_ + column));
        out.push_back('H');
      }
      if (!haveStyle || style.foreground != cell.foreground || style.background != cell.background ||
          style.underline != cell.underline) {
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
      appendUtf8(out, cell.text != 0 ? cell.text : glyphs_[cell.code]);
      cursorRow = row;
      cursorColumn = glyphWidthUncertain(cell.code) ? -1 : column + 1;
    }
  }
  shown_ = picture;
  rowUnknown_.fill(false);
  valid_ = true;
}

}  // namespace frontend
