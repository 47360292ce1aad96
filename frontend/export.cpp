#include "frontend/export.h"
#include "frontend/stop_signal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include "ansi/art_facts.h"
#include "ansi/canvas.h"
#include "ansi/renderer.h"
#include "frontend/host_channel.h"
#include "frontend/image_scaler.h"
#include "frontend/picture/glyph_pixels.h"
#include "platform/dos.h"
#include "platform/dos_error_text.h"
#include "platform/emulated/dos/archive_reader.h"
#include "frontend/picture/composer.h"
#include "platform/emulated/dos/dos_archive_folders.h"
#include "platform/emulated/dos/dos_paths.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/music/music_files.h"
#include "frontend/picture/png.h"
#include "frontend/output_file.h"
#include "platform/emulated/vga/register_fields.h"
#include "platform/emulated/vga/scan_out.h"
#include "platform/exit_codes.h"

namespace frontend {
namespace {

namespace fs = std::filesystem;
using platform::emulated::EmulatedPc;
using platform::emulated::EmulatedPcConfig;

// The most scan lines a character row has (the CRTC's maximum scan line
// holds 0-31).
constexpr int kMostScanLines = 32;

// The scan lines of a character row under `frame`: the font's height.
int scanLinesOf(const platform::emulated::ScannedFrame& frame) {
  return platform::emulated::field::MaximumScanLine::get(frame.maxScanLine) + 1;
}
// The most of a file a first screen is drawn from: the bound of an art
// pack's member, 16 MiB, far above any art file's first 25 rows, so that a
// thumbnail of a file of gigabytes reads no more than that.
constexpr uint32_t kFirstScreenBytes = static_cast<uint32_t>(platform::emulated::archive::kMemberSizeLimit);

// Whole words of pixels into the image, the leftmost pixel's nibble first.
void putBigEndian64(uint8_t* at, uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  std::memcpy(at, &value, sizeof value);
}
void putBigEndian32(uint8_t* at, uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap32(value);
  std::memcpy(at, &value, sizeof value);
}
constexpr int kMinimumRows = ansi::kScreenRows;

// An image up to this many bytes of scanlines is drawn whole and deflated
// in one call, as fast as the PNG can be made: every image of up to 255
// rows at any width, or of up to 2,900 rows of 80 columns. A taller one is
// drawn and written a band of kBandBytes at a time, so that an export's
// memory is bounded by the width of the art, never by its height.
constexpr std::size_t kWholeImageBytes = std::size_t{16} << 20;
constexpr std::size_t kBandBytes = std::size_t{1} << 20;

// How the messages name the image: a name the user gave as the option, one
// made in the folder as itself.
std::string outputLabel(const fs::path& png, const ExportSettings& settings) {
  return settings.outputNaming == OutputName::FromUser ? "--export=" + png.string() : png.string();
}

// The image as a PNG file under `png`; false with the message in `error`.
bool writeArtImage(const ArtImage& image, const fs::path& png, const ExportSettings& settings, std::string& error) {
  const std::string label = outputLabel(png, settings);
  // Kept by each thread from one image to the next.
  thread_local std::vector<uint8_t> bytes;
  bool encoded = false;
  if (settings.longSide > 0) {
    const auto [width, height] = scaledSize(image.width, image.height, settings.longSide);
    const RgbImage scaled = scaleArtImage(image, width, height);
    encoded =
        platform::emulated::encodeRgbPng(scaled.width, scaled.height, scaled.rgb, settings.compressionLevel, bytes);
  } else {
    encoded = platform::emulated::encodeIndexedScanlinesPng(image.width, image.height, 4, image.scanlines,
                                                            image.palette, settings.compressionLevel, bytes);
  }
  if (!encoded) {
    error = label + ": cannot write: the image could not be encoded";
    return false;
  }
  return writeOutputFile(label, png, bytes, error, settings.outputNaming);
}

}  // namespace

void drawCanvasImage(std::span<const uint8_t> textMemory, int rows, const std::array<std::array<uint8_t, 3>, 256>& dac,
                     int cellWidth, ArtImage& image, int columns) {
  platform::emulated::ScannedFrame frame;
  frame.palette = dac;
  frame.nineDotCharacters = cellWidth != 8;
  // A format with its own width may be narrower than 80 columns.
  columns = std::clamp<int>(columns, 1, ansi::kMaxCanvasColumns);
  frame.rowOffset = static_cast<uint8_t>(ansi::rowPitchFor(static_cast<uint16_t>(columns)) / 2);
  drawCanvasImage(textMemory, rows, frame, image, columns);
}

namespace {

// The image of `rows` canvas rows from row `firstRow` (from 0) on,
// `columns` cells each, under `frame`'s registers; `scanRow(row, cells)`
// gives the cells of row `row`.
template <typename ScanRow>
void drawRows(int firstRow, int rows, const platform::emulated::ScannedFrame& frame, ArtImage& image, int columns,
              const ScanRow& scanRow) {
  // A file of a format with its own width may be narrower than 80 columns.
  columns = std::clamp<int>(columns, 1, ansi::kMaxCanvasColumns);
  const int cellWidth = frame.nineDotCharacters ? 9 : 8;
  const int scanLines = scanLinesOf(frame);
  image.width = columns * cellWidth;
  image.height = rows * scanLines;
  image.rowBytes = static_cast<std::size_t>(image.width + 1) / 2;
  // Every byte is written below, the filter-type bytes too.
  image.scanlines.resize(image.stride() * static_cast<std::size_t>(image.height));
  const std::array<uint8_t, 16> colourDac = platform::emulated::textColourDac(frame);
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    const auto& entry = frame.palette[colourDac[i]];
    image.palette[i] = {platform::emulated::expandDacComponent(entry[0]),
                        platform::emulated::expandDacComponent(entry[1]),
                        platform::emulated::expandDacComponent(entry[2])};
  }

  // Each glyph row as the nibbles of its pixels, the leftmost pixel in the
  // highest nibble: 9 nibbles for 9-dot cells, 8 for 8-dot ones.
  using NinePixels = platform::emulated::GlyphPixels<uint64_t, 4, 9>;
  using EightPixels = platform::emulated::GlyphPixels<uint64_t, 4, 8>;
  struct Cell {
    const uint16_t* glyph;
    platform::emulated::CellColours<uint64_t> colours;
  };
  std::array<Cell, ansi::kMaxCanvasColumns> cellRow{};
  std::array<platform::emulated::ScanCell, ansi::kMaxCanvasColumns> scannedRow{};
  const auto width = static_cast<std::size_t>(columns);
  const std::span<Cell> cells = std::span(cellRow).first(width);
  const std::span<platform::emulated::ScanCell> scanned = std::span(scannedRow).first(width);
  uint8_t* out = image.scanlines.data();

  for (int row = firstRow; row < firstRow + rows; ++row) {
    scanRow(row, scanned);
    for (std::size_t column = 0; column < cells.size(); ++column) {
      const platform::emulated::ScanCell& cell = scanned[column];
      const uint8_t foreground = platform::emulated::shownForeground(cell);
      cells[column] = Cell{cell.glyph, cellWidth == 9 ? NinePixels::colours(foreground, cell.background)
                                                      : EightPixels::colours(foreground, cell.background)};
    }
    for (int scan = 0; scan < scanLines; ++scan) {
      *out++ = 0;  // PNG's filter type None
      if (cellWidth == 9) {
        const auto pixelsOf = [scan](const Cell& cell) {
          uint64_t pixels;
          NinePixels::draw(cell.glyph[scan], cell.colours, &pixels);
          return pixels;
        };
        // Two cells of 36 bits are nine whole bytes; an odd last cell
        // leaves the row's last pixel in the high nibble of a byte.
        std::size_t column = 0;
        for (; column + 2 <= cells.size(); column += 2) {
          const uint64_t left = pixelsOf(cells[column]);
          const uint64_t right = pixelsOf(cells[column + 1]);
          putBigEndian64(out, left << 28 | right >> 8);
          out[8] = static_cast<uint8_t>(right);
          out += 9;
        }
        if (column < cells.size()) {
          const uint64_t last = pixelsOf(cells[column]);
          putBigEndian32(out, static_cast<uint32_t>(last >> 4));
          out[4] = static_cast<uint8_t>(last << 4);
          out += 5;
        }
      } else {
        for (const Cell& cell : cells) {
          uint64_t pixels;
          EightPixels::draw(cell.glyph[scan], cell.colours, &pixels);
          putBigEndian32(out, static_cast<uint32_t>(pixels));
          out += 4;
        }
      }
    }
  }
}

}  // namespace

void drawCanvasImage(std::span<const uint8_t> textMemory, int rows, const platform::emulated::ScannedFrame& frame,
                     ArtImage& image, int columns) {
  const uint32_t rowPitch = std::max<uint32_t>(uint32_t{frame.rowOffset} * 2, 1);
  rows = std::clamp(rows, 1, static_cast<int>(ansi::rowsThatFit(static_cast<uint16_t>(rowPitch))));
  if (textMemory.size() < static_cast<std::size_t>(rows) * rowPitch * 2) {
    rows = static_cast<int>(textMemory.size() / (rowPitch * 2));
  }
  drawRows(0, rows, frame, image, columns, [&](int row, std::span<platform::emulated::ScanCell> scanned) {
    const uint32_t address = frame.startAddress + static_cast<uint32_t>(row) * rowPitch;
    platform::emulated::scanTextRow(frame, textMemory, address, scanned);
  });
}

namespace {

// Rows `firstRow` (from 0) to firstRow + rows - 1 of a canvas's cells, row
// by row from the store, wherever it keeps them, with no wrap at 64 Ki
// cells.
void drawCanvasRows(ansi::CellStore& cells, int firstRow, int rows, const platform::emulated::ScannedFrame& frame,
                    ArtImage& image, int columns) {
  std::vector<uint8_t> row(cells.rowBytes());
  drawRows(firstRow, rows, frame, image, columns, [&](int r, std::span<platform::emulated::ScanCell> scanned) {
    cells.copyCells(static_cast<uint32_t>(r) * cells.rowPitch(), row);
    platform::emulated::scanTextRow(frame, row, 0, scanned);
  });
}

}  // namespace

void drawCanvasImage(ansi::CellStore& cells, int rows, const platform::emulated::ScannedFrame& frame, ArtImage& image,
                     int columns) {
  drawCanvasRows(cells, 0, std::clamp<int>(rows, 1, ansi::kMaxExtendedRows), frame, image, columns);
}

namespace {

// The art pack that `file` is a member of (the nearest folder above it that
// is a file with a pack's name); nothing for a file on the host.
std::optional<fs::path> packHolding(const fs::path& file) {
  for (fs::path pack = file.parent_path(); !pack.empty() && pack != pack.parent_path(); pack = pack.parent_path()) {
    std::error_code ignored;
    if (!fs::is_regular_file(pack, ignored)) continue;
    if (platform::emulated::archive::hasArchiveName(pack.filename().string())) return pack;
    break;
  }
  return std::nullopt;
}

// The host's own words for a file that cannot be read; DOS would only draw
// nothing. A member of an art pack is read by DOS, which says itself when
// it cannot.
bool checkReadable(const fs::path& file, const ExportSettings& settings, std::string& error) {
  std::error_code statusError;
  const fs::file_status status = fs::status(file, statusError);
  if (statusError && settings.archives && statusError == std::errc::not_a_directory && packHolding(file)) {
    return true;
  }
  if (statusError) {
    error = "cannot read " + file.string() + ": " + statusError.message();
    return false;
  }
  if (!fs::is_regular_file(status)) {
    error = "cannot read " + file.string() + ": not a regular file";
    return false;
  }
  if (!std::ifstream(file, std::ios::binary)) {
    error = "cannot read " + file.string() + ": " + std::error_code(errno, std::generic_category()).message();
    return false;
  }
  return true;
}

// A machine to draw one file on, and the name the program is given for it.
struct ExportMachine {
  std::unique_ptr<EmulatedPc> pc;
  std::string dosName;
};

// The machine for `file`: the drives of the settings and one more, mapped
// to the folder that holds the file (or its art pack), with the current
// directory where the file is, so that the program is given the file's
// 8.3 name alone. No folder above that one is ever looked at, however
// deep it lies or however many entries its parents hold, and the name is
// as short as DOS names go. A member of a pack whose folder inside the
// pack is too deep for a DOS current directory cannot be named.
std::optional<ExportMachine> machineFor(const fs::path& file, const ExportSettings& settings, std::string& error) {
  const fs::path absolute = (file.is_absolute() ? file : settings.currentDirectory / file).lexically_normal();
  const std::optional<fs::path> pack = settings.archives ? packHolding(absolute) : std::nullopt;
  const fs::path folder = pack ? pack->parent_path() : absolute.parent_path();
  // The first letter the settings leave free; Z: when they map every one.
  char letter = 'Z';
  for (char c = 'C'; c <= 'Z'; ++c) {
    if (!settings.drives.contains(c)) {
      letter = c;
      break;
    }
  }
  EmulatedPcConfig config;
  config.dos.drives = settings.drives;
  config.dos.drives[letter] = folder;
  config.dos.startDirectory = absolute.parent_path();
  config.dos.archivesAsDirectories = settings.archives;
  config.dos.programFolder = platform::emulated::programDataFolder();
  ExportMachine machine{std::make_unique<EmulatedPc>(config), {}};
  platform::emulated::DosFileSystem& dos = machine.pc->fileSystem();
  const std::optional<std::string> path = dos.dosPathForHost(absolute);
  std::string current;
  if (!path || dos.getCurrentDirectory(0, current) != 0) {
    error = "cannot read " + file.string() + ": it lies on no DOS drive";
    return std::nullopt;
  }
  // The drive (X:\), the folders inside the pack, the file's own name.
  const std::size_t lastSeparator = path->rfind('\\');
  const std::string directory = lastSeparator > 3 ? path->substr(3, lastSeparator - 3) : std::string();
  if (current == directory) {
    machine.dosName = path->substr(lastSeparator + 1);
  } else if (directory.size() > platform::emulated::dos_fs::kCurrentPathMax) {
    error = "cannot read " + file.string() + ": the path is longer than DOS can name (its folder in the pack takes " +
            std::to_string(directory.size() + 3) + " characters, a DOS path at most " +
            std::to_string(platform::emulated::dos_fs::kCurrentPathMax + 3) + ")";
    return std::nullopt;
  } else {
    // A folder that could not be entered (a pack that cannot be read): the
    // whole path, and DOS says why it does not open.
    machine.dosName = *path;
  }
  return machine;
}

// Writes every frame the machine scans out as FOLDER/<stem>.NNNNN.png; a
// frame that cannot be written ends the run.
// A digest of a picture's size and pixels (a 64-bit multiply-and-rotate hash
// of each pixel; two different pictures give the same digest with odds of
// about one in 2^64).
uint64_t pictureDigest(const platform::emulated::FrameImage& image) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (uint64_t(uint32_t(image.width)) << 32 | uint32_t(image.height));
  for (const uint32_t pixel : image.pixels) {
    h = (h ^ pixel) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  return h;
}

class FrameWriter final : public platform::emulated::Host {
 public:
  FrameWriter(const fs::path& folder, const std::string& stem) : folder_(folder), stem_(stem) {}

  void frameScannedOut(EmulatedPc& pc, const platform::emulated::ScannedFrame& frame) override {
    std::string number = std::to_string(frames_++);
    if (number.size() < 5) number.insert(0, 5 - number.size(), '0');
    const fs::path path = folder_ / (stem_ + "." + number + ".png");
    if (stopRequested()) throw platform::emulated::MachineStop{stopExitCode(), path.string() + ": interrupted"};
    platform::emulated::composeFrame(frame, pc.textMemory(), image_);
    // A frame that shows nothing new is not written again: its number is
    // missing from the names, and the file of the same picture before it
    // stands for it. The pictures compared are the last kRemembered
    // written, by a 64-bit digest of their size and pixels, so the phases of
    // the blinking cursor and of blinking cells, and an animation that
    // loops through a few pictures, make a file each once; a long stretch of
    // a file that draws nothing makes none.
    const uint64_t digest = pictureDigest(image_);
    if (std::find(written_.begin(), written_.end(), digest) != written_.end()) return;
    if (written_.size() == kRemembered) written_.pop_front();
    written_.push_back(digest);
    const platform::emulated::FrameImage& slot = image_;
    std::string message;
    if (!platform::emulated::encodePng(slot, png_)) {
      message = path.string() + ": cannot write: the image could not be encoded";
    } else if (writeOutputFile(path.string(), path, png_, message, OutputName::Generated)) {
      return;
    }
    throw platform::emulated::MachineStop{platform::kExitOutputFailed, message};
  }

 private:
  fs::path folder_;
  std::string stem_;
  uint64_t frames_ = 0;
  platform::emulated::FrameImage image_;
  static constexpr std::size_t kRemembered = 256;
  std::deque<uint64_t> written_;  // the digests of the last pictures written, oldest first
  std::vector<uint8_t> png_;
};

}  // namespace

bool exportPlaybackFrames(const fs::path& file, const fs::path& folder, const std::string& stem,
                          const ExportSettings& settings, std::string& error, ExportFailure* outcome) {
  if (outcome != nullptr) *outcome = ExportFailure::Input;
  if (!settings.playArt || !checkReadable(file, settings, error)) return false;
  std::optional<ExportMachine> machine = machineFor(file, settings, error);
  if (!machine) return false;
  EmulatedPc& pc = *machine->pc;
  const std::string* dosName = &machine->dosName;
  FrameWriter writer(folder, stem);
  pc.setHost(&writer);
  platform::QuietHost host;  // the frames are the whole output
  try {
    settings.playArt(pc, host, *dosName, settings.art);
  } catch (const platform::emulated::MachineStop& stop) {
    pc.setHost(nullptr);
    if (outcome != nullptr) *outcome = ExportFailure::Output;
    error = stop.message;
    return false;
  } catch (const platform::ProgramExit&) {
    // Nothing the drawing does ends the program; drawn is drawn.
  }
  pc.setHost(nullptr);
  if (outcome != nullptr) *outcome = ExportFailure::None;
  return true;
}

namespace {

// What is done with a drawn canvas while its machine lives: its store, the
// rows to show, the registers to show them under and the columns; false
// with the message in the error.
using CanvasReader =
    std::function<bool(ansi::CellStore&, int rows, const platform::emulated::ScannedFrame&, int columns)>;

// Draws `file` on a machine of its own with the settings `art` and hands
// the canvas to `read`; false with a message in `error` when the file
// cannot be read, or when `read` fails. `cut`, when given, tells (before
// `read` is called) whether the file had rows beyond the canvas.
bool drawArt(const fs::path& file, const ExportSettings& settings, const ansi::Settings& art, std::string& error,
             std::vector<std::string>* hints, const CanvasReader& read, bool* cut = nullptr) {
  if (!checkReadable(file, settings, error)) return false;
  std::optional<ExportMachine> machine = machineFor(file, settings, error);
  if (!machine) return false;
  EmulatedPc& pc = *machine->pc;
  const std::string& dosName = machine->dosName;

  ansi::ArtRenderer renderer(pc);
  auto& [console, dos, canvas, interpreter, reader] = renderer;
  const std::span<uint8_t> memory = pc.textMemory();
  std::fill(memory.begin(), memory.end(), uint8_t{0});
  ansi::DrawnArt drawn;
  if (settings.firstScreen) reader.mostBytes = kFirstScreenBytes;
  try {
    drawn = ansi::drawDeclaredArt(pc, reader, dosName, art);
  } catch (const platform::ProgramExit&) {
    // Nothing the reader does ends the program; drawn is drawn.
  }
  if (uint16_t code = dos.pendingIoError; code != 0) {
    // A file that never opened leaves the error of the reads after it; the
    // open's own error says why.
    if (code == platform::dos_error::kFileNotOpen) {
      dos.pendingIoError = 0;
      platform::DosServices::ByteFile probe(dos);
      probe.open(dosName, platform::kOpenRead);
      if (dos.pendingIoError != 0) code = dos.pendingIoError;
    }
    error = "cannot read " + file.string() + ": " +
            (code == platform::emulated::dos_fs::kInvalidData ? std::string("a damaged archive")
                                                              : platform::dosErrorText(code));
    return false;
  }
  if (cut != nullptr) *cut = drawn.rowsInFile > drawn.rowsShown || drawn.rowsBeyondCount;
  if (hints != nullptr) {
    // The first screen shows its 25 rows whatever the canvas holds: no row
    // is cut from it, however long the file.
    if (settings.firstScreen) {
      drawn.rowsInFile = drawn.rowsShown;
      drawn.rowsBeyondCount = false;
    }
    *hints = hintTexts(ansi::artFileHints(file.string(), art, drawn));
    if (reader.mostBytes && drawn.facts.fileBytes > *reader.mostBytes) {
      hints->push_back(file.string() + ": " + std::to_string(drawn.facts.fileBytes) +
                       " bytes; the first screen is drawn from its first " +
                       std::to_string(*reader.mostBytes >> 20) + " MiB");
    }
  }

  // The whole canvas from its first row, under the registers the drawing
  // left: blink enable and the character width as the file declared them.
  platform::emulated::ScannedFrame frame = pc.currentRegisters();
  frame.startAddress = 0;
  frame.presetRowScan = 0;
  // Every row of a wide canvas at its pitch, as the viewer's offset
  // register shows it.
  frame.rowOffset = static_cast<uint8_t>(canvas.rowPitch() / 2);
  if (settings.cellWidth == 8 || settings.cellWidth == 9) frame.nineDotCharacters = settings.cellWidth == 9;
  // A file of a format with its own width and height (XBin, BIN, ADF,
  // IDF, TundraDraw) is exactly that size; ANSI shows a screen at least. The
  // first screen is the VGA's: 25 rows of the first 80 columns, however wide
  // the canvas.
  const bool ownSize = drawn.columns != 0;
  const int rows = settings.firstScreen ? kMinimumRows
                   : ownSize            ? std::max<int>(canvas.highestRow, 1)
                                        : std::max<int>(canvas.highestRow, kMinimumRows);
  const int fullColumns = ownSize ? std::min<int>(drawn.columns, canvas.columns()) : canvas.columns();
  const int columns = settings.firstScreen ? std::min<int>(fullColumns, ansi::kCanvasColumns) : fullColumns;
  // Every row from the canvas's own store: the text memory, or the extended
  // memory rather than the ring the scroller shows.
  return read(canvas.store(), rows, frame, columns);
}

// drawArt with every row of the file when the export draws whole files:
// first on the canvas that text memory holds (819 rows of 80 columns),
// which nearly every file fits; a file it cuts is drawn again on the
// tallest canvas, in extended memory, and only that drawing is read.
bool drawWholeArt(const fs::path& file, const ExportSettings& settings, std::string& error,
                  std::vector<std::string>* hints, const CanvasReader& read) {
  if (!settings.wholeFile || settings.firstScreen) return drawArt(file, settings, settings.art, error, hints, read);
  ansi::Settings art = settings.art;
  art.rowLimit = ansi::kMaxCanvasRows;
  bool cut = false;
  const CanvasReader unlessCut = [&](ansi::CellStore& cells, int rows, const platform::emulated::ScannedFrame& frame,
                                     int columns) { return cut || read(cells, rows, frame, columns); };
  if (!drawArt(file, settings, art, error, hints, unlessCut, &cut)) return false;
  if (!cut) return true;
  art.rowLimit = ansi::kAllRows;
  return drawArt(file, settings, art, error, hints, read);
}

// The image of a drawn canvas written to `png`: drawn whole and deflated
// in one call when it is small enough, else a band of rows at a time
// straight into the output, or into the scaler. `beforeWrite` runs before
// anything is written. `image` is the caller's, kept between files.
bool writeCanvasImage(ansi::CellStore& cells, int rows, const platform::emulated::ScannedFrame& frame, int columns,
                      const fs::path& png, const ExportSettings& settings,
                      const std::function<bool(std::string&)>& beforeWrite, ArtImage& image, std::string& error) {
  rows = std::clamp<int>(rows, 1, ansi::kMaxExtendedRows);
  // A format with its own width may be narrower than 80 columns.
  columns = std::clamp<int>(columns, 1, ansi::kMaxCanvasColumns);
  const int width = columns * (frame.nineDotCharacters ? 9 : 8);
  const int height = rows * scanLinesOf(frame);
  const std::size_t textRowBytes =
      (static_cast<std::size_t>(width + 1) / 2 + 1) * static_cast<std::size_t>(scanLinesOf(frame));
  if (settings.longSide <= 0 && textRowBytes * static_cast<std::size_t>(rows) <= kWholeImageBytes) {
    drawCanvasRows(cells, 0, rows, frame, image, columns);
    if (beforeWrite && !beforeWrite(error)) return false;
    return writeArtImage(image, png, settings, error);
  }

  const std::string label = outputLabel(png, settings);
  const int bandRows = static_cast<int>(std::max<std::size_t>(1, kBandBytes / textRowBytes));
  // Each band of rows in turn into `take`; false when it refuses one or a
  // stop is asked for.
  const auto eachBand = [&](const std::function<bool(const ArtImage&)>& take) {
    for (int first = 0; first < rows; first += bandRows) {
      if (stopRequested()) {
        error = label + ": interrupted";
        return false;
      }
      drawCanvasRows(cells, first, std::min(bandRows, rows - first), frame, image, columns);
      if (!take(image)) return false;
    }
    return true;
  };

  if (settings.longSide > 0) {
    const auto [scaledWidth, scaledHeight] = scaledSize(width, height, settings.longSide);
    std::unique_ptr<ArtImageScaler> scaler;
    if (!eachBand([&](const ArtImage& band) {
          if (!scaler) {
            scaler = std::make_unique<ArtImageScaler>(width, height, band.palette, scaledWidth, scaledHeight);
          }
          scaler->add(band);
          return true;
        })) {
      return false;
    }
    const RgbImage scaled = scaler->finish();
    if (beforeWrite && !beforeWrite(error)) return false;
    thread_local std::vector<uint8_t> bytes;
    if (!platform::emulated::encodeRgbPng(scaled.width, scaled.height, scaled.rgb, settings.compressionLevel,
                                          bytes)) {
      error = label + ": cannot write: the image could not be encoded";
      return false;
    }
    return writeOutputFile(label, png, bytes, error, settings.outputNaming);
  }

  if (beforeWrite && !beforeWrite(error)) return false;
  OutputFile output;
  if (!output.open(label, png, settings.outputNaming)) {
    error = output.message();
    return false;
  }
  platform::emulated::IndexedPngStream stream;
  bool started = false;
  const bool encoded =
      eachBand([&](const ArtImage& band) {
        if (!started) {
          started = stream.begin(width, height, 4, band.palette, settings.compressionLevel,
                                 [&output](std::span<const uint8_t> bytes) { return output.write(bytes); });
          if (!started) return false;
        }
        return stream.write(band.scanlines);
      }) &&
      stream.finish();
  if (output.failed()) {
    error = output.message();
    return false;
  }
  if (!encoded) {
    if (error.empty()) error = label + ": cannot write: the image could not be encoded";
    return false;
  }
  if (!output.commit()) {
    error = output.message();
    return false;
  }
  return true;
}

// The message of a file whose drawing or image did not fit in memory.
std::string outOfMemory(const fs::path& file) { return "cannot draw " + file.string() + ": not enough memory"; }

}  // namespace

bool drawArtFile(const fs::path& file, const ExportSettings& settings, ArtImage& image, std::string& error,
                 std::vector<std::string>* hints) {
  try {
    return drawWholeArt(file, settings, error, hints,
                   [&](ansi::CellStore& cells, int rows, const platform::emulated::ScannedFrame& frame, int columns) {
                     drawCanvasImage(cells, rows, frame, image, columns);
                     return true;
                   });
  } catch (const std::bad_alloc&) {
    image = ArtImage{};
    error = outOfMemory(file);
    return false;
  }
}

std::size_t exportMemoryBound(const fs::path& file, const ExportSettings& settings) {
  // The machine itself (text memory, plane 2, the BIOS and DOS state, the
  // renderer) and the listings of the folders it reads: measured at under
  // 3 MiB.
  constexpr std::size_t kMachineBytes = std::size_t{4} << 20;
  // A band, zlib's deflate state at level 9 and an IDAT chunk.
  constexpr std::size_t kStreamBytes = std::size_t{2} << 20;
  // A whole-file export may draw every row the tallest canvas holds.
  const std::size_t rowLimit = settings.wholeFile ? ansi::kAllRows : settings.art.rowLimit;
  const std::size_t rows = settings.firstScreen
                               ? std::size_t{kMinimumRows}
                               : std::clamp<std::size_t>(rowLimit, kMinimumRows, ansi::kMaxExtendedRows);
  // The widest canvas's row: its cells, and its pixels' scanlines.
  constexpr std::size_t kWidestRowBytes = std::size_t{ansi::rowPitchFor(ansi::kMaxCanvasColumns)} * 2;
  constexpr std::size_t kWidestScanlines = (std::size_t{ansi::kMaxCanvasColumns} * 9 + 1) / 2 + 1;
  // Rows beyond text memory live in an extended-memory block, which the
  // machine's extended memory bounds.
  const std::size_t extended = std::size_t{EmulatedPcConfig{}.extendedMemoryKilobytes} << 10;
  const std::size_t canvas = std::min(extended, rows * kWidestRowBytes);
  // A whole image and the buffer it is deflated into.
  const std::size_t image = 2 * std::min(kWholeImageBytes, rows * kMostScanLines * kWidestScanlines);
  const std::size_t scaled =
      settings.longSide > 0 ? std::size_t(settings.longSide) * std::size_t(settings.longSide) * 16 : 0;
  // A pack member is read whole into memory, up to the members' bound.
  const bool member = settings.archives && packHolding(file).has_value();
  const std::size_t memberBytes = member ? std::size_t{platform::emulated::archive::kMemberSizeLimit} : 0;
  return kMachineBytes + kStreamBytes + canvas + image + scaled + memberBytes;
}

bool exportArtFile(const fs::path& file, const fs::path& png, const ExportSettings& settings, std::string& error,
                   ExportFailure* outcome, std::vector<std::string>* hints,
                   const std::function<bool(std::string&)>& beforeWrite) {
  // Kept by each thread: the next image (or band) of the same size reuses
  // its pages.
  thread_local ArtImage image;
  ExportFailure failure = ExportFailure::Input;
  bool written = false;
  try {
    written = drawWholeArt(file, settings, error, hints,
                      [&](ansi::CellStore& cells, int rows, const platform::emulated::ScannedFrame& frame, int columns) {
                        failure = ExportFailure::Output;
                        return writeCanvasImage(cells, rows, frame, columns, png, settings, beforeWrite, image, error);
                      });
  } catch (const std::bad_alloc&) {
    // This file alone fails; what it held is given back for the next.
    image = ArtImage{};
    failure = ExportFailure::Input;
    error = outOfMemory(file);
  }
  if (outcome != nullptr) *outcome = written ? ExportFailure::None : failure;
  return written;
}

}  // namespace frontend
