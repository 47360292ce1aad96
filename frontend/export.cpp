#include "frontend/export.h"
#include "frontend/export_image.h"
#include "frontend/export_machine.h"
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

// The most of a file a first screen is drawn from: the bound of an art
// pack's member, 16 MiB, far above any art file's first 25 rows, so that a
// thumbnail of a file of gigabytes reads no more than that.
constexpr uint32_t kFirstScreenBytes = static_cast<uint32_t>(platform::emulated::archive::kMemberSizeLimit);

constexpr int kMinimumRows = ansi::kScreenRows;

// An image up to this many bytes of scanlines is drawn whole and deflated
// in one call, as fast as the PNG can be made: every image of up to 255
// rows at any width, or of up to 2,900 rows of 80 columns. A taller one is
// drawn and written a band of kBandBytes at a time, so that an export's
// memory is bounded by the width of the art, never by its height.
// The most scan lines a character row has (the CRTC's maximum scan line
// holds 0-31).
constexpr int kMostScanLines = 32;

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

namespace {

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
  // first screen is the VGA's: the rows the mode shows (25, or 43 or 50 with
  // a font of 8 lines) of the first 80 columns, however wide the canvas.
  const bool ownSize = drawn.columns != 0;
  const int screenRows = std::max<int>(pc.biosFontRowsMinusOne() + 1, kMinimumRows);
  const int rows = settings.firstScreen ? screenRows
                   : ownSize            ? std::max<int>(canvas.highestRow, 1)
                                        : std::max<int>(canvas.highestRow, screenRows);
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

// The bands that `eachBand` gives streamed as one indexed PNG of `width` x
// `height` into `png`, deflated as they come.
bool streamIndexedPng(const std::function<bool(const std::function<bool(const ArtImage&)>&)>& eachBand, int width,
                      int height, const fs::path& png, const ExportSettings& settings, const std::string& label,
                      std::string& error) {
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
  return streamIndexedPng(eachBand, width, height, png, settings, label, error);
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
