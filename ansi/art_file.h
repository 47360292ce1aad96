// The art file reader: draws one art file into the canvas.
//
// The file is read as text through the DOS run-time's 128-byte text reader
// and cut into chunks of at most 255 characters, at every space, every "m",
// every line end and whenever a chunk is full; each chunk goes to the escape
// interpreter. At a CR line end the reader itself moves the cursor to column
// 1 of the next row, so the interpreter never sees that CR LF. Form feeds are
// dropped, the first Ctrl-Z (1Ah) ends the file, and reading stops at the
// first chunk boundary at which the canvas's rows (255, fewer for wide art)
// have been reached.
//
// Every file starts with the interpreter in its ground state, so a sequence
// left open at the end of one file cannot swallow the start of the next; the
// saved cursor position carries over, as it always did.
#pragma once

#include <string_view>

#include "ansi/canvas.h"
#include "ansi/interpreter.h"
#include "platform/dos.h"

namespace ansi {

class ArtFileReader {
 public:
  static constexpr std::size_t kChunkLength = 255;

  ArtFileReader(platform::DosServices& dos, TextCanvas& canvas, AnsiInterpreter& interpreter);

  // Draws the named file (relative to the current directory). A file that
  // cannot be opened, or an I/O error already pending, draws nothing; the
  // error stays in `pendingIoError`.
  void renderArtFile(std::string_view name);

  TextCanvas& canvas() { return canvas_; }

  // True when the last file drawn had more to it than the canvas's rows.
  bool cutShort = false;

 private:
  platform::DosServices& dos_;
  TextCanvas& canvas_;
  AnsiInterpreter& interpreter_;
};

}  // namespace ansi
