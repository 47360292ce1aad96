// The art file reader: draws one art file into the canvas.
//
// The file is read as text through the DOS run-time's 128-byte text reader
// and cut into chunks of at most 255 characters, at every space, every "m",
// every line end and whenever a chunk is full; each chunk goes to the escape
// interpreter. At a CR line end the reader itself moves the cursor to column
// 1 of the next row, so the interpreter never sees that CR LF. In a file saved
// on Unix (`lineFeedEndsLine`) a bare LF is such a line end too, so the file
// draws as it would with CR LF line ends; elsewhere a bare LF goes to the
// interpreter and the canvas's LF rule applies. Form feeds are
// dropped, the first Ctrl-Z (1Ah) ends the file, and reading stops at the
// first chunk boundary at which the canvas's last row (255 unless the
// settings give another, fewer for wide art whose rows fill text memory
// sooner) has been reached.
//
// Asked to (`countRowsBeyond`), the reader goes on through a file that the
// canvas cut, over a pass that only counts rows (row_counter.h), to learn
// how many rows the whole file has; the canvas, its cursor, the attribute
// and the saved position stay as the cut left them.
//
// Every file starts with the interpreter in its ground state, so a sequence
// left open at the end of one file cannot swallow the start of the next; the
// saved cursor position carries over, as it always did.
#pragma once

#include <optional>
#include <string_view>

#include "ansi/canvas.h"
#include "ansi/canvas_operations.h"
#include "ansi/interpreter.h"
#include "platform/dos.h"

namespace ansi {

// Where the reader's text goes. Without one every chunk reaches the
// interpreter at once; the viewer's playback hands it over at a modem's
// pace instead. The same bytes reach the interpreter in the same order
// either way, so what is drawn is the same.
class ArtFeed {
 public:
  virtual ~ArtFeed() = default;
  // The next chunk, which stands for `fileBytes` bytes of the file (its
  // characters and the form feeds dropped from it), for `interpreter`.
  // False ends the reading there.
  virtual bool feed(AnsiInterpreter& interpreter, std::string_view chunk, std::size_t fileBytes) = 0;
  // The reader has moved past a line end of `fileBytes` bytes (CR, CR LF,
  // or a bare LF where it ends lines) and puts the cursor on the next row
  // once this returns. False ends the reading there.
  virtual bool lineEnd(std::size_t fileBytes) = 0;
};

class ArtFileReader {
 public:
  static constexpr std::size_t kChunkLength = 255;

  ArtFileReader(platform::DosServices& dos, TextCanvas& canvas, AnsiInterpreter& interpreter);

  // Draws the named file (relative to the current directory). A file that
  // cannot be opened, or an I/O error already pending, draws nothing; the
  // error stays in `pendingIoError`.
  // With a `feed`, the chunks go through it.
  void renderArtFile(std::string_view name, ArtFeed* feed = nullptr);

  TextCanvas& canvas() { return canvas_; }
  platform::DosServices& dos() { return dos_; }
  AnsiInterpreter& interpreter() { return interpreter_; }

  bool countRowsBeyond = false;
  // The file's lines end in LF alone: a bare LF ends its line as CR LF does
  // (column 1 of the next row, the attribute kept), and the interpreter
  // never sees it.
  bool lineFeedEndsLine = false;
  // The file's art ends after this many bytes, as at a Ctrl-Z (the SAUCE
  // record behind it is no art); none: at the first Ctrl-Z or the file's end.
  std::optional<uint32_t> artBytes;
  // After renderArtFile: the rows the whole file reaches, `highestRow` when
  // it was not cut or counting was not asked for.
  uint32_t rowsInFile = 0;
  // The file goes on past the 65,535th row, the most a count reaches.
  bool rowsBeyondCount = false;

 private:
  // Draws chunks until the end of the file or the row limit; false when the
  // feed stopped the reading.
  bool drawChunks(platform::DosServices::TextFile& file, AnsiInterpreter& interpreter, CanvasOperations& canvas,
                  ArtFeed* feed);

  platform::DosServices& dos_;
  TextCanvas& canvas_;
  AnsiInterpreter& interpreter_;
};

}  // namespace ansi
