// What an art file says about itself before it is drawn, the file drawn by
// the settings with what it declares, and the hints for the user.
//
// `examineArtFile` reads the whole file once through DOS (read-only, in
// chunks, the error channel left exactly as it was): the SAUCE record it
// ends in, and how its lines end up to the first Ctrl-Z, CR LF or bare LF.
// `drawDeclaredArt` is what the viewer and the export both do to draw a
// file: examine it, resolve its display (declared_display.h), set the
// adapter up for it, set the canvas's width (canvas_width.h) and row limit
// and the reader's line ends by the file and the settings, and draw it,
// counting on past the canvas's last row to learn the file's height.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ansi/art_file.h"
#include "ansi/art_format.h"
#include "ansi/art_look.h"
#include "ansi/canvas_width.h"
#include "ansi/declared_display.h"
#include "ansi/interpreter.h"
#include "ansi/music_sequences.h"
#include "ansi/sauce_record.h"
#include "ansi/settings.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/pc.h"

namespace ansi {

struct ArtFileFacts {
  std::optional<SauceRecord> sauce;
  // With a record: the bytes before it and its comment block, the art.
  std::optional<uint32_t> artBytes;
  uint32_t crLineFeeds = 0;    // CR LF pairs before the first Ctrl-Z
  uint32_t bareLineFeeds = 0;  // LFs without a CR before them
  uint32_t fileBytes = 0;      // the whole file's size (examineArtFile)
  uint32_t tunes = 0;          // ANSI music tunes, as a viewer that plays them finds them
  // The file's first bytes, for the headers that name a format.
  std::vector<uint8_t> head;
  // Saved on Unix: more bare LFs than CR LFs.
  bool lineFeedsOnly() const { return bareLineFeeds > crLineFeeds; }
};

// Counts line ends over the bytes of a file given in pieces, up to its first
// Ctrl-Z; a CR at the end of one piece pairs with an LF at the start of the
// next.
class LineEndCounter {
 public:
  void add(std::span<const uint8_t> bytes);
  void addTo(ArtFileFacts& facts) const {
    facts.crLineFeeds = crLineFeeds_;
    facts.bareLineFeeds = bareLineFeeds_;
  }

 private:
  uint32_t crLineFeeds_ = 0;
  uint32_t bareLineFeeds_ = 0;
  bool afterCr_ = false;
  bool ended_ = false;
};

// Counts the ANSI music tunes (music_sequences.h) in the bytes of a file
// given in pieces, up to its first Ctrl-Z, as the interpreter that plays
// them recognises them when the file is drawn (form feeds, which the art
// file reader drops, are left out; a line end ends a tune that is open).
class TuneCounter {
 public:
  TuneCounter();
  void add(std::span<const uint8_t> bytes);
  void addTo(ArtFileFacts& facts) const { facts.tunes = tunes_.count; }

 private:
  class NoCanvas final : public CanvasOperations {
   public:
    std::size_t putRun(std::string_view text) override;
    void putChar(uint8_t) override {}
    CanvasState state() const override { return {{1, 1}, 80, 255, 7}; }
    void setCursor(uint16_t, uint16_t) override {}
    uint16_t rowsReached() const override { return 0; }
    void eraseToLineEnd() override {}
    void clearScreen() override {}
    void setAttribute(uint8_t) override {}
    void saveCursor() override {}
    void restoreCursor() override {}
  };
  struct Count final : MusicSequences {
    void playMusic(std::string_view) override { ++count; }
    uint32_t count = 0;
  };
  NoCanvas canvas_;
  Count tunes_;
  AnsiInterpreter interpreter_;
  bool ended_ = false;
};

// The facts of a whole file in memory.
ArtFileFacts examineArtBytes(std::span<const uint8_t> file);
// The facts of the named file through DOS; none of them when it cannot be
// read or an I/O error is pending. `pendingIoError` stays as it was. With
// `mostBytes`, the line ends are counted in that much of the file's start,
// and the record is looked for at its end all the same.
ArtFileFacts examineArtFile(platform::DosServices& dos, std::string_view name,
                            std::optional<uint32_t> mostBytes = std::nullopt);

struct DrawnArt {
  ArtFileFacts facts;
  DeclaredDisplay display;
  CanvasWidth width;             // the canvas's columns for the file
  uint32_t rowsInFile = 0;       // the whole file's, also beyond the canvas
  bool rowsBeyondCount = false;  // the file goes on past row 65,535, the most counted
  uint16_t rowsShown = 0;        // the canvas's `highestRow`
  ArtFormat format = ArtFormat::Ansi;
  ShownLook look;                      // the palette and font the format brought
  uint16_t columns = 0;                // the format's own width (block and TundraDraw files), else 0
  std::vector<ArtProblem> problems;    // what the file got wrong
  std::size_t colours = 0;             // distinct colours of a file that has more than 16
  uint32_t trueColourCodes = 0;        // ANSI 24-bit colour codes that the settings leave without effect
};

// Draws the named file through `reader` into its canvas by `settings` (and
// no more of it than the reader's `mostBytes`), with
// the adapter set up for its declared display (undo that with
// restorePlainDisplay after the view). `beforeDrawing`, when given, is told
// what the file declares once the adapter and the canvas are set up and
// before the first character is drawn (the place to show a wide canvas's
// row pitch), and may return a feed that paces the drawing.
using BeforeDrawing = std::function<ArtFeed*(const DrawnArt&)>;
DrawnArt drawDeclaredArt(platform::Pc& pc, ArtFileReader& reader, std::string_view name, const Settings& settings,
                         const BeforeDrawing& beforeDrawing = {});

// Why the picture is not the whole file, for the host: what a file of
// another format got wrong; its colours fitted to 16; 24-bit codes left
// without effect; the file is wider
// than the widest canvas; the file is taller than the canvas (with what
// limited it: the rows setting, extended memory, the tallest canvas); the
// file's lines end in bare LFs while LF keeps its column.
// After the view, before the browser: what drawDeclaredArt set up for the
// file put back (restorePlainDisplay and the DAC).
void restoreDrawnDisplay(platform::Pc& pc, const DrawnArt& drawn);

std::vector<platform::HostHint> artFileHints(std::string_view name, const Settings& settings, const DrawnArt& drawn);

}  // namespace ansi
