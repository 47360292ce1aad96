#include "ansi/art_file.h"

#include <array>

namespace ansi {

namespace {

constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kLetterM = 'm';

}  // namespace

ArtFileReader::ArtFileReader(platform::DosServices& dos, TextCanvas& canvas, AnsiInterpreter& interpreter)
    : dos_(dos), canvas_(canvas), interpreter_(interpreter) {}

void ArtFileReader::renderArtFile(std::string_view name) {
  platform::DosServices::TextFile file(dos_);
  file.open(name);
  interpreter_.resetParser();
  platform::ColourAttribute& attribute = canvas_.attribute();
  attribute.setForeground(7);
  attribute.setBackground(0);
  canvas_.resetHighestRow();
  canvas_.setCursor(1, 1);

  std::array<char, kChunkLength> chunk{};
  while (!file.endOfFile() && canvas_.highestRow < canvas_.rows()) {
    std::size_t length = 0;
    for (;;) {
      const uint8_t c = file.readChar();
      if (c != kFormFeed) chunk[length++] = static_cast<char>(c);
      // A full chunk is handed on and reading goes on with a new one, so no
      // character but a form feed is ever lost.
      if (length == kChunkLength || c == kSpace || c == kLetterM || file.endOfLine()) break;
    }
    interpreter_.feedText({chunk.data(), length});
    if (file.endOfLine() && !file.endOfFile()) {
      file.skipLine();
      canvas_.startNextRow();
    }
  }
  // Asked only when the rows are full, so a file that ends sooner is read
  // exactly as before.
  cutShort = canvas_.highestRow >= canvas_.rows() && file.isOpen() && !file.endOfFile();
  file.close();
}

}  // namespace ansi
