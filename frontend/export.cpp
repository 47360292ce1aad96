#include "frontend/export.h"
#include "frontend/stop_signal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <optional>
#include <system_error>

#include "ansi/art_facts.h"
#include "ansi/canvas.h"
#include "ansi/renderer.h"
#include "frontend/command_tail.h"
#include "frontend/host_channel.h"
#include "frontend/image_scaler.h"
#include "frontend/picture/glyph_pixels.h"
#include "platform/dos.h"
#include "platform/dos_error_text.h"
#include "platform/emulated/dos/archive_reader.h"
#include "frontend/picture/composer.h"
#include "platform/emulated/dos/dos_archive_folders.h"
#include "platform/emulated/emulated_pc.h"
#include "frontend/picture/png.h"
#include "platform/emulated/vga/scan_out.h"
#include "platform/exit_codes.h"

namespace frontend {
namespace {

namespace fs = std::filesystem;
using platform::emulated::EmulatedPc;
using platform::emulated::EmulatedPcConfig;

constexpr int kScanLines = 16;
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

// The image as a PNG file under `png`; false with the message in `error`.
bool writeArtImage(const ArtImage& image, const fs::path& png, const ExportSettings& settings, std::string& error) {
  // A name the user gave is named as the option; one made in the folder as itself.
  const std::string label = settings.outputNaming == OutputName::FromUser ? "--export=" + png.string() : png.string();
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
  columns = std::clamp<int>(columns, ansi::kCanvasColumns, ansi::kMaxCanvasColumns);
  frame.rowOffset = static_cast<uint8_t>(ansi::rowPitchFor(static_cast<uint16_t>(columns)) / 2);
  drawCanvasImage(textMemory, rows, frame, image, columns);
}

namespace {

// The image of `rows` canvas rows, `columns` cells each, under `frame`'s
// registers; `scanRow(row, cells)` gives the cells of row `row` (from 0).
template <typename ScanRow>
void drawRows(int rows, const platform::emulated::ScannedFrame& frame, ArtImage& image, int columns,
              const ScanRow& scanRow) {
  // A file of a format with its own width may be narrower than 80 columns.
  columns = std::clamp<int>(columns, 1, ansi::kMaxCanvasColumns);
  const int cellWidth = frame.nineDotCharacters ? 9 : 8;
  image.width = columns * cellWidth;
  image.height = rows * kScanLines;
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

  for (int row = 0; row < rows; ++row) {
    scanRow(row, scanned);
    for (std::size_t column = 0; column < cells.size(); ++column) {
      const platform::emulated::ScanCell& cell = scanned[column];
      const uint8_t foreground = platform::emulated::shownForeground(cell);
      cells[column] = Cell{cell.glyph, cellWidth == 9 ? NinePixels::colours(foreground, cell.background)
                                                      : EightPixels::colours(foreground, cell.background)};
    }
    for (int scan = 0; scan < kScanLines; ++scan) {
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
  drawRows(rows, frame, image, columns, [&](int row, std::span<platform::emulated::ScanCell> scanned) {
    const uint32_t address = frame.startAddress + static_cast<uint32_t>(row) * rowPitch;
    platform::emulated::scanTextRow(frame, textMemory, address, scanned);
  });
}

void drawCanvasImage(ansi::CellStore& cells, int rows, const platform::emulated::ScannedFrame& frame, ArtImage& image,
                     int columns) {
  // Row by row from the store, wherever it keeps them, with no wrap at 64 Ki
  // cells.
  std::vector<uint8_t> row(cells.rowBytes());
  rows = std::clamp<int>(rows, 1, ansi::kMaxExtendedRows);
  drawRows(rows, frame, image, columns, [&](int r, std::span<platform::emulated::ScanCell> scanned) {
    cells.copyCells(static_cast<uint32_t>(r) * cells.rowPitch(), row);
    platform::emulated::scanTextRow(frame, row, 0, scanned);
  });
}

namespace {

// The host's own words for a file that cannot be read; DOS would only draw
// nothing. A member of an art pack is read by DOS, which says itself when
// it cannot.
bool checkReadable(const fs::path& file, const ExportSettings& settings, std::string& error) {
  std::error_code statusError;
  const fs::file_status status = fs::status(file, statusError);
  if (statusError && settings.archives && statusError == std::errc::not_a_directory) {
    for (fs::path pack = file.parent_path(); !pack.empty() && pack != pack.parent_path(); pack = pack.parent_path()) {
      std::error_code ignored;
      if (!fs::is_regular_file(pack, ignored)) continue;
      if (platform::emulated::archive::hasArchiveName(pack.filename().string())) return true;
      break;
    }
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

EmulatedPcConfig machineFor(const ExportSettings& settings) {
  EmulatedPcConfig config;
  config.dos.drives = settings.drives;
  config.dos.startDirectory = settings.currentDirectory;
  config.dos.archivesAsDirectories = settings.archives;
  return config;
}

// The name as the viewer's command line would give it to the program.
std::optional<std::string> dosNameFor(EmulatedPc& pc, const fs::path& file, const ExportSettings& settings,
                                      std::string& error) {
  const std::vector<std::string> arguments{file.string()};
  const auto tail = buildCommandTail(arguments, settings.currentDirectory,
                                     [&pc](const fs::path& p) { return pc.fileSystem().dosPathForHost(p); });
  if (const auto* failure = std::get_if<CommandTailError>(&tail)) {
    error = failure->message;
    return std::nullopt;
  }
  return std::get<CommandTail>(tail).tail;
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
  EmulatedPc pc(machineFor(settings));
  const std::optional<std::string> dosName = dosNameFor(pc, file, settings, error);
  if (!dosName) return false;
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

// Draws `file` on a machine of its own with the settings `art`, as
// drawArtFile does; `cut`, when given, tells whether the file had rows
// beyond the canvas.
bool drawArtFileWith(const fs::path& file, const ExportSettings& settings, const ansi::Settings& art, ArtImage& image,
                     std::string& error, std::vector<std::string>* hints, bool* cut = nullptr) {
  if (!checkReadable(file, settings, error)) return false;
  EmulatedPc pc(machineFor(settings));
  const std::optional<std::string> name = dosNameFor(pc, file, settings, error);
  if (!name) return false;
  const std::string& dosName = *name;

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
  drawCanvasImage(canvas.store(), rows, frame, image, columns);
  return true;
}

}  // namespace

bool drawArtFile(const fs::path& file, const ExportSettings& settings, ArtImage& image, std::string& error,
                 std::vector<std::string>* hints) {
  if (!settings.wholeFile || settings.firstScreen) {
    return drawArtFileWith(file, settings, settings.art, image, error, hints);
  }
  // Every row of the file: first on the canvas that text memory holds (819
  // rows of 80 columns), which nearly every file fits; a file it cuts is
  // drawn again on the tallest canvas, in extended memory.
  ansi::Settings art = settings.art;
  art.rowLimit = ansi::kMaxCanvasRows;
  bool cut = false;
  if (!drawArtFileWith(file, settings, art, image, error, hints, &cut)) return false;
  if (!cut) return true;
  art.rowLimit = ansi::kAllRows;
  return drawArtFileWith(file, settings, art, image, error, hints);
}

bool exportArtFile(const fs::path& file, const fs::path& png, const ExportSettings& settings, std::string& error,
                   ExportFailure* outcome, std::vector<std::string>* hints,
                   const std::function<bool(std::string&)>& beforeWrite) {
  // Kept by each thread: the next image of the same size reuses its pages.
  thread_local ArtImage image;
  if (outcome != nullptr) *outcome = ExportFailure::Input;
  if (!drawArtFile(file, settings, image, error, hints)) return false;
  if (outcome != nullptr) *outcome = ExportFailure::Output;
  if (beforeWrite && !beforeWrite(error)) return false;
  if (!writeArtImage(image, png, settings, error)) return false;
  if (outcome != nullptr) *outcome = ExportFailure::None;
  return true;
}

}  // namespace frontend
