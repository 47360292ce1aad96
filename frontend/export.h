// Art files to PNG images without running the program: each file is drawn
// into the canvas exactly as the viewer draws it (the same canvas,
// interpreter and reader on a fresh emulated PC, the file named to DOS by
// its 8.3 name alone, on a drive of that machine's own mapped to the folder
// that holds the file or its pack, with the current directory where the
// file lies; the adapter set up for what the file declares by the same
// settings, but for the canvas's height: an image is no view, and it holds
// every row of the file unless --rows says otherwise), and the drawn rows
// (1 to the highest row reached, at least 25) become one palette image of 16 colours under the
// registers the machine then holds: 720 pixels wide with the VGA's ninth dot
// column, or 640 with 8-dot cells (declared, or --font-width=8; 9 or 8
// pixels a column of wide art, every column), 16 lines a row, in the
// blink-on phase (attribute bit 7 shows the foreground over background
// colours 0-7, or a bright background for iCE colours), all through the
// text scan-out. No window, no sound, no keys.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ansi/cell_store.h"
#include "ansi/settings.h"
#include "frontend/options.h"
#include "frontend/output_file.h"
#include "platform/emulated/vga/frame.h"
#include "platform/host.h"
#include "platform/pc.h"

namespace frontend {

// An allocator whose vectors grow without filling the new bytes: a drawing
// writes every byte of its image, and zero-filling a megabyte first cost as
// much as a tenth of an export.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

// A palette image of the 16 text colours, 4 bits a pixel as PNG packs them.
// The rows are kept as PNG's image data holds them before it is deflated:
// each row a filter-type byte of 0 (None) and then its pixels, so that the
// encoder compresses them where they lie, with no copy of a megabyte.
struct ArtImage {
  int width = 0;
  int height = 0;
  std::size_t rowBytes = 0;                                         // (width + 1) / 2
  std::vector<uint8_t, UninitialisedAllocator<uint8_t>> scanlines;  // height rows of 1 + rowBytes bytes
  std::array<std::array<uint8_t, 3>, 16> palette{};                 // 8-bit red, green, blue

  std::size_t stride() const { return rowBytes + 1; }
  // The pixels of row `y`, two a byte, the left one high.
  uint8_t* row(int y) { return scanlines.data() + static_cast<std::size_t>(y) * stride() + 1; }
  const uint8_t* row(int y) const { return scanlines.data() + static_cast<std::size_t>(y) * stride() + 1; }
  // `height` rows of `width` pixels, every one colour 0.
  void clear(int imageWidth, int imageHeight) {
    width = imageWidth;
    height = imageHeight;
    rowBytes = static_cast<std::size_t>(width + 1) / 2;
    scanlines.assign(stride() * static_cast<std::size_t>(height), 0);
  }

  uint8_t pixel(int x, int y) const {
    const uint8_t both = row(y)[static_cast<std::size_t>(x) / 2];
    return (x & 1) != 0 ? both & 0x0F : both >> 4;
  }
};

// The image of canvas rows 1 to `rows` of `textMemory` (kTextMemoryBytes
// long), `columns` cells each (80 to 510), as the text scan-out shows them
// under `frame`'s registers (row r at the start address plus r times the row
// offset; colours through the attribute controller and frame.palette; 8- or
// 9-dot cells; the blink phase), without the cursor, the border or panning.
void drawCanvasImage(std::span<const uint8_t> textMemory, int rows, const platform::emulated::ScannedFrame& frame,
                     ArtImage& image, int columns = 80);
// The image of rows 1 to `rows` of a canvas's cells as `cells` keeps them
// (rows cells.rowPitch() apart, however many), under `frame`'s registers but
// its start address and row offset.
void drawCanvasImage(ansi::CellStore& cells, int rows, const platform::emulated::ScannedFrame& frame, ArtImage& image,
                     int columns = 80);
// The same under mode 3's registers, with the colours of `dac` (6-bit
// entries) and `cellWidth` 9 or 8, in the blink-on phase, and the row
// offset of a canvas `columns` wide.
void drawCanvasImage(std::span<const uint8_t> textMemory, int rows, const std::array<std::array<uint8_t, 3>, 256>& dac,
                     int cellWidth, ArtImage& image, int columns = 80);

// Draws the art file named (in DOS's form) on the PC as the program plays
// it; the frames it shows meanwhile are what --frames records.
using ArtPlayer =
    std::function<void(platform::Pc&, platform::Host&, const std::string& dosName, const ansi::Settings&)>;

struct ExportSettings {
  std::map<char, std::filesystem::path> drives;  // absolute host folders, C: included
  std::filesystem::path currentDirectory;        // where relative names start
  bool archives = true;
  int cellWidth = 0;         // 9 or 8 dots a cell whatever the file declares; 0: as it declares
  ansi::Settings art{};      // the rows, width, line ends and SAUCE flags, as the viewer takes them
  int compressionLevel = 1;  // zlib's; fast, for thumbnails of whole collections
  bool firstScreen = false;  // rows 1-25 of columns 1-80 only: the first screen the VGA shows
  // Every row of the file, as tall as the tallest canvas, whatever
  // `art.rowLimit` says (the view's height); false: `art.rowLimit` rows.
  bool wholeFile = true;
  int longSide = 0;          // above 0: the image scaled to an RGB one this long (--size)
  // How the image's name is taken: as the user gave it ("-" is standard
  // output), or made inside an output folder.
  OutputName outputNaming = OutputName::FromUser;
  // With a folder and a player: every frame of the file's playback as
  // FOLDER/<stem>.NNNNN.png, played with `art`'s rate.
  std::optional<std::filesystem::path> framesFolder = {};
  ArtPlayer playArt = {};
};

enum class ExportFailure { None, Input, Output };

// Plays `file` on a machine of its own and writes each frame it shows to
// `folder` as <stem>.00000.png, .00001.png and on; false with a message in
// `error` when the file cannot be read or a frame not written (`outcome`
// says which).
bool exportPlaybackFrames(const std::filesystem::path& file, const std::filesystem::path& folder,
                          const std::string& stem, const ExportSettings& settings, std::string& error,
                          ExportFailure* outcome = nullptr);

// Draws `file` into `image` (the palette picture, unscaled); false with a
// message in `error` when the file cannot be read.
// The hints of the drawing (a file taller than the canvas, LF line ends)
// go to `hints` when given.
bool drawArtFile(const std::filesystem::path& file, const ExportSettings& settings, ArtImage& image, std::string& error,
                 std::vector<std::string>* hints = nullptr);

// Draws `file` and writes its image to `png` (through an OutputFile), scaled
// when the settings ask; false with a message in `error` when the file cannot
// be read or the image not written, and then `outcome`, when given, says
// which. `beforeWrite`, when given, runs once the file is drawn and before
// the image is written (making its folder); false from it, with its message,
// is an output failure. A file whose drawing runs out of memory fails alone,
// as one that cannot be read, with a message that says so.
bool exportArtFile(const std::filesystem::path& file, const std::filesystem::path& png, const ExportSettings& settings,
                   std::string& error, ExportFailure* outcome = nullptr, std::vector<std::string>* hints = nullptr,
                   const std::function<bool(std::string&)>& beforeWrite = {});

// The most memory the export of `file` can hold at once under `settings`,
// worked out before it is drawn: the machine, the canvas's cells (in text
// memory, and beyond it in extended memory, at most all of it), the image
// (whole, or a band and the deflate stream), a pack member's bytes. What the
// workers of an export share out (runExport).
std::size_t exportMemoryBound(const std::filesystem::path& file, const ExportSettings& settings);

// Where the image of `file` goes for --export=`target`: a target that ends
// in "/" or names a folder gets TARGET/<file name>.png.
std::filesystem::path exportPathFor(const std::filesystem::path& file, const std::string& target);

// The images of `files` in the folder `target`: TARGET/<file name>.png,
// and for a name that an earlier file already took, <file name>-2.png,
// -3 and on, in the order of the files, so that no image overwrites
// another and the same arguments always give the same names.
std::vector<std::filesystem::path> exportPathsInFolder(const std::vector<std::string>& files,
                                                       const std::string& target);

// The --export run over the program's arguments: every file's image, a
// message on stderr for each failure. The exit code: 0; 1 when a file
// cannot be read; 2 when the arguments do not fit the target; 4 when an
// image (or the folder) cannot be written, whatever else failed.
int runExport(std::string_view programName, const ExportOptions& options, const std::vector<std::string>& files,
              ExportSettings settings);

}  // namespace frontend
