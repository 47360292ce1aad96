// What the programs tell the host that runs them, beside the PC: a real PC
// has no use for any of it. What is showing (for a window's or terminal's
// title and the picture's shape), a notice for the host's own output (the
// closing banner), and hints: why a picture is not what the user may have
// expected. A hint is its cause, never words; the front end words it for
// its user and names its own options, so nothing here knows of a command
// line.
//
// None of it is ever in the picture, and nothing the host does with it
// changes what the program does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

// What the program shows now.
struct HostShowing {
  enum class Screen : uint8_t { Other, Browser, ArtFile };
  enum class Shape : uint8_t { Legacy, Square };  // 4:3 as a CRT shows it, or square pixels
  Screen screen = Screen::Other;
  std::string place;  // the browser's DOS directory ("C:\\ART"), or the art file's DOS name
  std::string title;  // from the file's SAUCE record, trailing blanks removed; may be empty
  std::string author;
  std::string group;
  Shape shape = Shape::Legacy;
  uint32_t baud = 0;  // the art file arriving at this many bits a second; 0 once drawn
  // The font the screen is drawn in, for a host that shows the screen as
  // characters of its own (a terminal) rather than as the font's glyphs:
  // which characters its codes stand for.
  enum class Glyphs : uint8_t {
    Cp437,     // the ROM fonts and anything the program does not name
    CodePage,  // a code page's font file: the characters of `codePage`
    Latin1,    // an Amiga font: ASCII and ISO 8859-1
    OwnFont,   // glyphs the art file brings itself, unknown to the host
  };
  Glyphs glyphs = Glyphs::Cp437;
  std::string codePage{};  // for CodePage: "850", "MIK"
  std::string font{};      // the font's name as the program knows it ("IBM VGA50 850"); empty for mode 3's
};

// Names in the hints are DOS's, in code page 437, as the program has them.
namespace hint {

// The file's SAUCE record declares more columns than the widest canvas.
struct WidthCut {
  std::string file;
  uint16_t declaredColumns = 0;
  uint16_t canvasColumns = 0;
  bool operator==(const WidthCut&) const = default;
};

// The file has more rows than its canvas shows.
struct RowsCut {
  enum class Limit : uint8_t {
    None,            // nothing to name
    RowsSetting,     // the program's row setting; all rows would show more
    ExtendedMemory,  // every row was asked for, extended memory held fewer
    CanvasMost,      // every row was asked for, the tallest canvas holds fewer
  };
  std::string file;
  uint32_t rowsInFile = 0;
  bool rowsBeyondCount = false;  // the file goes on past the most rows counted
  uint16_t rowsShown = 0;
  Limit limit = Limit::None;
  bool operator==(const RowsCut&) const = default;
};

// The file's lines end in a bare LF, which keeps its column on a PC.
struct BareLineFeeds {
  std::string file;
  bool operator==(const BareLineFeeds&) const = default;
};

// The file holds ANSI music, which the program draws as letters.
struct HoldsMusic {
  std::string file;
  bool operator==(const HoldsMusic&) const = default;
};

// The font the file's SAUCE names is not installed: drawn in `drawnIn`.
struct FontStandIn {
  std::string file;
  std::string font;
  std::string drawnIn;
  bool operator==(const FontStandIn&) const = default;
};

// The file's SAUCE names a font no table here knows: drawn in IBM VGA.
struct FontNotKnown {
  std::string file;
  std::string font;
  bool operator==(const FontNotKnown&) const = default;
};

// The file cannot be opened; the view shows nothing of it.
struct FileUnreadable {
  std::string file;
  uint16_t dosError = 0;
  bool operator==(const FileUnreadable&) const = default;
};

// The directory of the program's argument cannot be entered; the browser
// lists the start directory with the argument's mask.
struct ArgumentDirectoryUnreadable {
  std::string directory;
  uint16_t dosError = 0;
  std::string startDirectory;
  std::string mask;  // upper case
  bool operator==(const ArgumentDirectoryUnreadable&) const = default;
};

// The program's argument names neither a file nor a directory; the browser
// lists its directory (empty: the current one) with its mask.
struct ArgumentNotFound {
  std::string argument;
  std::string directory;
  std::string mask;  // upper case
  bool operator==(const ArgumentNotFound&) const = default;
};

// A directory, archive or drive chosen in the browser cannot be entered;
// the browser went back to the start directory.
struct CannotEnter {
  std::string name;
  bool drive = false;
  uint16_t dosError = 0;
  std::string startDirectory;
  bool operator==(const CannotEnter&) const = default;
};

// A folder with more directories and files than the browser lists: how
// many the search found, and how many of them (the first found) are listed.
struct EntriesCut {
  uint32_t found = 0;
  uint32_t listed = 0;
  bool operator==(const EntriesCut&) const = default;
};

// What a file of a format with a header or commands of its own got wrong;
// what could be drawn is drawn.
struct FormatDamaged {
  enum class Kind : uint8_t {
    Truncated,         // the file ends inside its header, palette or font: a = bytes needed, b = bytes there
    WidthZero,         // the header's width is 0; drawn 80 columns wide
    FontSize,          // a = the header's font size, out of 1-32; the font is not loaded
    CellsShort,        // the cells end early: a = cells decoded, b = cells declared
    RunPastEnd,        // a run of cells goes past the end of the data: a = cells decoded then
    StreamEndsEarly,   // the stream ends inside a command that begins at byte a
    PositionPastRows,  // a position command names row a (from 1), past the tallest canvas
    Corrupt,           // the command at byte a makes no sense; skipped
  };
  std::string file;
  std::string format;  // "xbin", "idf", ...
  Kind kind = Kind::Truncated;
  uint32_t a = 0;
  uint32_t b = 0;
  bool operator==(const FormatDamaged&) const = default;
};

// The file has more distinct colours than the text mode shows at once: it
// is shown in 16 chosen for it.
struct ColoursFitted {
  std::string file;
  uint32_t colours = 0;
  bool operator==(const ColoursFitted&) const = default;
};

// The file holds 24-bit colour codes, which the program's settings leave
// without effect.
struct TrueColourCodes {
  std::string file;
  uint32_t codes = 0;
  bool operator==(const TrueColourCodes&) const = default;
};

}  // namespace hint

using HostHint = std::variant<hint::WidthCut, hint::RowsCut, hint::BareLineFeeds, hint::FileUnreadable,
                              hint::ArgumentDirectoryUnreadable, hint::ArgumentNotFound, hint::CannotEnter,
                              hint::EntriesCut, hint::HoldsMusic, hint::FormatDamaged, hint::ColoursFitted,
                              hint::TrueColourCodes, hint::FontStandIn, hint::FontNotKnown>;

class Host {
 public:
  virtual ~Host() = default;
  // A line for the host's own output (the closing banner, which the program
  // also writes on its screen).
  virtual void notice(std::string_view line) = 0;
  // A hint for the user at once (or as soon as the front end gives the
  // terminal back).
  virtual void hint(const HostHint& cause) = 0;
  // What the program shows from now on.
  virtual void showing(const HostShowing& showing) = 0;
};

// A host that takes no notice: for runs nobody watches (an export's frames).
class QuietHost final : public Host {
 public:
  void notice(std::string_view /*line*/) override {}
  void hint(const HostHint& /*cause*/) override {}
  void showing(const HostShowing& /*showing*/) override {}
};

}  // namespace platform
