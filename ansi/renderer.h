// The rendering objects that drawing an art file needs, built once on a PC
// and wired together: the console (set up as at program start, and holding
// `currentAttribute`), the DOS run-time, the canvas in the text memory, the
// escape interpreter that draws into it and the art file reader that feeds
// it. The viewer, the exporter, the tests and the benchmarks all draw
// through one of these, so a file shows the same everywhere.
#pragma once

#include "ansi/art_file.h"
#include "ansi/canvas.h"
#include "ansi/interpreter.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/pc.h"

namespace ansi {

struct ArtRenderer {
  explicit ArtRenderer(platform::Pc& pc)
      : console(pc), dos(pc), canvas(pc, console), interpreter(canvas), reader(dos, canvas, interpreter) {
    console.initialise();
  }
  ArtRenderer(const ArtRenderer&) = delete;
  ArtRenderer& operator=(const ArtRenderer&) = delete;

  platform::Console console;
  platform::DosServices dos;
  TextCanvas canvas;
  AnsiInterpreter interpreter;
  ArtFileReader reader;
};

}  // namespace ansi
