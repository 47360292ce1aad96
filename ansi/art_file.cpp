#include "ansi/art_file.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "ansi/row_counter.h"

namespace ansi {

namespace {

constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kLetterM = 'm';

}  // namespace

ArtFileReader::ArtFileReader(platform::DosServices& dos, TextCanvas& canvas, AnsiInterpreter& interpreter)
    : dos_(dos), canvas_(canvas), interpreter_(interpreter) {}

void ArtFileReader::renderArtFile(std::string_view name, ArtFeed* feed) {
  platform::DosServices::TextFile file(dos_);
  file.open(name);
  if (artBytes || mostBytes) {
    file.setEnd(std::min(artBytes.value_or(UINT32_MAX), mostBytes.value_or(UINT32_MAX)));
  }
  interpreter_.resetParser();
  platform::ColourAttribute& attribute = canvas_.attribute();
  attribute.setForeground(7);
  attribute.setBackground(0);
  canvas_.resetHighestRow();
  canvas_.setCursor(1, 1);

  const bool stopped = !drawChunks(file, interpreter_, canvas_, feed);
  // A tune that the file leaves open is none: its characters are drawn.
  interpreter_.endMusicString();
  rowsInFile = canvas_.highestRow;
  rowsBeyondCount = false;
  if (countRowsBeyond && !stopped && !file.endOfFile() && canvas_.highestRow >= kMaxExtendedRows) {
    rowsBeyondCount = true;
  } else if (countRowsBeyond && !stopped && !file.endOfFile()) {
    RowCounter counter(canvas_);
    AnsiInterpreter counting(interpreter_, counter);
    drawChunks(file, counting, counter, nullptr);
    counting.endMusicString();
    rowsInFile = counter.highestRow;
    rowsBeyondCount = !file.endOfFile();
  }
  file.close();
}

bool ArtFileReader::drawChunks(platform::DosServices::TextFile& file, AnsiInterpreter& interpreter,
                               CanvasOperations& canvas, ArtFeed* feed) {
  std::array<char, kChunkLength> chunk{};
  const uint16_t lastRow = canvas.state().lastRow;
  // A line end: the next character is a CR, or a bare LF in a file whose
  // lines end so.
  const auto endOfLine = [&] { return file.endOfLine() || (lineFeedEndsLine && file.nextIs(kLineFeed)); };
  while (!file.endOfFile() && canvas.rowsReached() < lastRow) {
    const std::size_t chunkStart = file.charactersRead();
    std::size_t length = 0;
    for (;;) {
      const uint8_t c = file.readChar();
      if (c != kFormFeed) chunk[length++] = static_cast<char>(c);
      // A full chunk is handed on and reading goes on with a new one, so no
      // character but a form feed is ever lost.
      if (length == kChunkLength || c == kSpace || c == kLetterM || endOfLine()) break;
    }
    const std::string_view text(chunk.data(), length);
    if (feed == nullptr) {
      interpreter.feedText(text);
    } else if (!feed->feed(interpreter, text, file.charactersRead() - chunkStart)) {
      return false;
    }
    if (endOfLine() && !file.endOfFile()) {
      // No tune goes on past a line end.
      interpreter.endMusicString();
      const std::size_t lineStart = file.charactersRead();
      if (file.nextIs(kLineFeed)) {
        file.readChar();
      } else {
        file.skipLine();
      }
      if (feed != nullptr && !feed->lineEnd(file.charactersRead() - lineStart)) return false;
      // Column 1 of the next row; `highestRow` and the attribute stay.
      const CursorPosition at = canvas.state().cursor;
      canvas.setCursor(1, static_cast<uint16_t>(at.row + 1));
    }
  }
  return true;
}

}  // namespace ansi
