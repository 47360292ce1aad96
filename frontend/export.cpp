#include "frontend/export.h"
#include "ansi/renderer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "ansi/art_facts.h"
#include "ansi/art_file.h"
#include "ansi/canvas.h"
#include "ansi/interpreter.h"
#include "frontend/command_tail.h"
#include "frontend/image_scaler.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/dos_error_text.h"
#include "platform/emulated/archive_reader.h"
#include "platform/emulated/composer.h"
#include "platform/emulated/dos_archive_folders.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/png.h"
#include "platform/emulated/scan_out.h"
#include "platform/emulated/vga_tables.h"
#include "platform/exit_codes.h"

namespace frontend {
namespace {

namespace fs = std::filesystem;
using platform::emulated::EmulatedPc;
using platform::emulated::EmulatedPcConfig;

constexpr int kScanLines = 16;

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

void drawCanvasImage(std::span<const uint8_t> textMemory, int rows, const platform::emulated::ScannedFrame& frame,
                     ArtImage& image, int columns) {
  columns = std::clamp<int>(columns, ansi::kCanvasColumns, ansi::kMaxCanvasColumns);
  const std::size_t rowBytes = std::max<std::size_t>(std::size_t{frame.rowOffset} * 4, 2);
  // Cells longer than the text memory are a canvas's rows one after another
  // (from extended memory), with no wrap at 64 Ki cells.
  const bool linear = textMemory.size() > platform::kTextMemoryBytes;
  rows = std::clamp(
      rows, 1,
      static_cast<int>(linear ? ansi::kMaxExtendedRows : ansi::rowsThatFit(static_cast<uint16_t>(rowBytes / 2))));
  if (textMemory.size() < static_cast<std::size_t>(rows) * rowBytes) {
    rows = static_cast<int>(textMemory.size() / rowBytes);
  }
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

  // Each glyph row as the nibbles of its pixels (Fh for a set dot, 0 for
  // a clear one), the leftmost pixel in the highest nibble: 9 nibbles for
  // 9-dot cells, 8 for 8-dot ones.
  struct NibbleMasks {
    std::array<uint64_t, 512> nine{};
    std::array<uint64_t, 512> eight{};
    NibbleMasks() {
      for (unsigned dots = 0; dots < 512; ++dots) {
        for (unsigned dot = 0; dot < 9; ++dot) {
          if ((dots >> (8 - dot) & 1) == 0) continue;
          nine[dots] |= uint64_t{0xF} << (4 * (8 - dot));
          if (dot < 8) eight[dots] |= uint64_t{0xF} << (4 * (7 - dot));
        }
      }
    }
  };
  static const NibbleMasks kMasks;
  const std::array<uint64_t, 512>& masks = cellWidth == 9 ? kMasks.nine : kMasks.eight;
  const uint64_t everyNibble = cellWidth == 9 ? 0x111111111 : 0x11111111;

  struct Cell {
    const uint16_t* glyph;
    uint64_t background;  // the colour in every nibble
    uint64_t difference;  // foreground ^ background in every nibble
  };
  std::array<Cell, ansi::kMaxCanvasColumns> cellRow{};
  std::array<platform::emulated::ScanCell, ansi::kMaxCanvasColumns> scannedRow{};
  const auto width = static_cast<std::size_t>(columns);
  const std::span<Cell> cells = std::span(cellRow).first(width);
  const std::span<platform::emulated::ScanCell> scanned = std::span(scannedRow).first(width);
  uint8_t* out = image.scanlines.data();
  const uint32_t rowPitch = uint32_t{frame.rowOffset} * 2;

  for (int row = 0; row < rows; ++row) {
    const uint32_t address = frame.startAddress + static_cast<uint32_t>(row) * rowPitch;
    if (linear) {
      platform::emulated::scanTextRow(frame, textMemory.subspan(std::size_t{address} * 2), 0, scanned);
    } else {
      platform::emulated::scanTextRow(frame, textMemory, address, scanned);
    }
    for (std::size_t column = 0; column < cells.size(); ++column) {
      const platform::emulated::ScanCell& cell = scanned[column];
      const uint8_t foreground = cell.hidden ? cell.background : cell.foreground;
      cells[column] = Cell{cell.glyph, cell.background * everyNibble,
                           static_cast<uint64_t>(foreground ^ cell.background) * everyNibble};
    }
    for (int scan = 0; scan < kScanLines; ++scan) {
      *out++ = 0;  // PNG's filter type None
      const auto pixelsOf = [&masks, scan](const Cell& cell) {
        return cell.background ^ (cell.difference & masks[cell.glyph[scan]]);
      };
      if (cellWidth == 9) {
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
          putBigEndian32(out, static_cast<uint32_t>(pixelsOf(cell)));
          out += 4;
        }
      }
    }
  }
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
class FrameWriter final : public platform::emulated::Host {
 public:
  FrameWriter(const fs::path& folder, const std::string& stem) : folder_(folder), stem_(stem) {}

  void frameScannedOut(EmulatedPc& pc, const platform::emulated::ScannedFrame& frame) override {
    std::string number = std::to_string(frames_++);
    if (number.size() < 5) number.insert(0, 5 - number.size(), '0');
    const fs::path path = folder_ / (stem_ + "." + number + ".png");
    platform::emulated::composeFrame(frame, pc.textMemory(), image_);
    std::string message;
    if (!platform::emulated::encodePng(image_, png_)) {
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
  try {
    settings.playArt(pc, *dosName, settings.art);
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

bool drawArtFile(const fs::path& file, const ExportSettings& settings, ArtImage& image, std::string& error,
                 std::vector<std::string>* hints) {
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
  try {
    drawn = ansi::drawDeclaredArt(pc, reader, dosName, settings.art);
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
  if (hints != nullptr) {
    // The first screen shows its 25 rows whatever the canvas holds.
    if (settings.firstScreen) drawn.rowsInFile = drawn.rowsShown;
    *hints = ansi::artFileHints(file.string(), settings.art, drawn);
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
  const int rows = settings.firstScreen ? kMinimumRows : std::max<int>(canvas.highestRow, kMinimumRows);
  if (canvas.extended()) {
    // Every row from the canvas itself, not from the ring the scroller shows.
    std::vector<uint8_t> cells(static_cast<std::size_t>(rows) * canvas.rowPitch() * 2);
    canvas.copyCells(0, cells);
    drawCanvasImage(cells, rows, frame, image, canvas.columns());
    return true;
  }
  drawCanvasImage(memory, rows, frame, image, canvas.columns());
  return true;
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

fs::path exportPathFor(const fs::path& file, const std::string& target) {
  std::error_code ignored;
  if (target.ends_with('/') || fs::is_directory(target, ignored)) {
    return fs::path(target) / (file.filename().string() + ".png");
  }
  return fs::path(target);
}

namespace {

// The name a folder or pack walked through takes in the output folder: its
// last component as the user named it, or as its absolute path ends ("."
// and "..").
std::string walkedName(const std::string& argument) {
  fs::path path = fs::absolute(argument).lexically_normal();
  if (path.filename().empty()) path = path.parent_path();
  const std::string name = path.filename().string();
  return name.empty() ? "root" : name;
}

// The names the arguments take in the output folder: <name>.png for a
// file, <name> for a folder or pack walked through; a name an earlier
// argument took gets -2, -3 and on (before the ".png").
std::vector<std::string> namesInFolder(const std::vector<std::string>& arguments, const std::vector<bool>& walked) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const bool folder = i < walked.size() && walked[i];
    const std::string name = folder ? walkedName(arguments[i]) : fs::path(arguments[i]).filename().string();
    const std::string suffix = folder ? "" : ".png";
    std::string image = name + suffix;
    for (int number = 2; taken.contains(image); ++number) {
      image = name + "-" + std::to_string(number) + suffix;
    }
    taken.insert(image);
    names.push_back(image);
  }
  return names;
}

// One file to draw and where its image goes; a file that a walk could not
// reach comes with its message instead.
struct ExportJob {
  fs::path file;
  fs::path image;
  std::string error;
  std::string notice = {};  // a word for the user in the files' order, with no file to draw
};

// Walks folders and art packs in a fixed order (names sorted, packs as their
// folders list them), handing each file to `emit`: what is held at any time
// is the listings of the folders on the way down and of one pack, however
// many files there are. Hidden names (DOS never shows them), links to
// folders, devices, FIFOs and sockets are passed over, and so is the output
// folder itself.
class ExportWalk {
 public:
  ExportWalk(bool archives, const fs::path& outputFolder, std::function<void(ExportJob)> emit)
      : archives_(archives), emit_(std::move(emit)) {
    struct stat info {};
    if (::stat(outputFolder.c_str(), &info) == 0) output_ = {info.st_dev, info.st_ino};
  }

  void folder(const fs::path& folder, const fs::path& images) {
    std::error_code error;
    std::vector<std::pair<std::string, fs::directory_entry>> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (!name.starts_with('.')) entries.emplace_back(name, *it);
    }
    if (error) {
      emit_({folder, {}, "cannot read " + folder.string() + ": " + error.message()});
      return;
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, entry] : entries) {
      std::error_code ignored;
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
        if (!isOutputFolder(entry.path())) this->folder(entry.path(), images / name);
      } else if (entry.is_regular_file(ignored)) {
        file(entry.path(), images, name);
      }
    }
  }

  // A file found in a walk or named by the user: a pack is walked, any
  // other file drawn.
  void file(const fs::path& file, const fs::path& images, const std::string& name) {
    if (archives_ && platform::emulated::archive::hasArchiveName(name)) {
      pack(file, images / name);
    } else {
      emit_({file, images / (name + ".png"), {}});
    }
  }

  void pack(const fs::path& pack, const fs::path& images) {
    namespace archive = platform::emulated::archive;
    const auto listing = archive::readListing(archive::Source::fromFile(pack));
    if (!listing) {
      emit_({pack, {}, "cannot read " + pack.string() + ": not an art pack that can be opened"});
      return;
    }
    const archive::Folders folders = archive::buildFolders(listing->members);
    packFolder(folders, "", pack, images);
  }

  static bool isWalked(const std::string& argument, bool archives) {
    std::error_code ignored;
    if (fs::is_directory(argument, ignored)) return true;
    return archives && fs::is_regular_file(argument, ignored) &&
           platform::emulated::archive::hasArchiveName(fs::path(argument).filename().string());
  }

 private:
  void packFolder(const platform::emulated::archive::Folders& folders, const std::string& key, const fs::path& file,
                  const fs::path& images) {
    const auto found = folders.find(key);
    if (found == folders.end()) return;
    std::vector<platform::emulated::archive::Child> children = found->second;
    std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& child : children) {
      if (child.directory) {
        packFolder(folders, key.empty() ? child.name : key + "/" + child.name, file / child.name, images / child.name);
      } else {
        emit_({file / child.name, images / (child.name + ".png"), {}});
      }
    }
  }

  bool isOutputFolder(const fs::path& folder) const {
    struct stat info {};
    return output_ && ::stat(folder.c_str(), &info) == 0 && std::pair{info.st_dev, info.st_ino} == *output_;
  }

  bool archives_;
  std::function<void(ExportJob)> emit_;
  std::optional<std::pair<dev_t, ino_t>> output_;
};

// The count of files done on standard error, when it is a terminal and the
// export has taken more than a second; rewritten in place a few times a
// second and cleared before any other message and at the end.
class ExportProgress {
 public:
  explicit ExportProgress(std::string_view program)
      : program_(program), enabled_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

  void update(std::size_t done, std::size_t found, bool walkDone) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100)) {
      return;
    }
    last_ = now;
    std::cerr << '\r' << program_ << ": " << done << " of " << found << (walkDone ? "" : "+") << " files exported\x1b[K"
              << std::flush;
    shown_ = true;
  }

  void clear() {
    if (!shown_) return;
    std::cerr << "\r\x1b[K" << std::flush;
    shown_ = false;
  }

 private:
  std::string program_;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

std::vector<fs::path> exportPathsInFolder(const std::vector<std::string>& files, const std::string& target) {
  std::vector<fs::path> paths;
  for (const std::string& name : namesInFolder(files, {})) paths.push_back(fs::path(target) / name);
  return paths;
}

int runExport(std::string_view programName, const Options& options, ExportSettings settings) {
  const auto say = [programName](const std::string& message) { std::cerr << programName << ": " << message << '\n'; };
  if (!options.exportTarget || options.exportTarget->empty()) return platform::kExitBadUsage;
  const std::string& target = *options.exportTarget;
  const std::vector<std::string>& files = options.programArguments;
  if (files.empty()) {
    say("--export needs the art files to draw");
    return platform::kExitBadUsage;
  }
  std::error_code ignored;
  const bool toFolder = target.ends_with('/') || fs::is_directory(target, ignored);
  std::vector<bool> walked(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) walked[i] = ExportWalk::isWalked(files[i], settings.archives);
  if (!toFolder && (files.size() > 1 || walked[0])) {
    say(files.size() > 1 ? "several files need --export=FOLDER/ (one image each)"
                         : "a folder or an art pack needs --export=FOLDER/ (one image a file)");
    return platform::kExitBadUsage;
  }
  if (toFolder) {
    std::error_code made;
    fs::create_directories(target, made);
    if (made) {
      say("--export=" + target + ": cannot make the folder: " + made.message());
      return platform::kExitOutputFailed;
    }
    settings.outputNaming = OutputName::Generated;
  }
  settings.cellWidth = static_cast<int>(options.fontWidth.value_or(0));
  settings.art = options.art;
  settings.firstScreen = options.firstScreen;
  settings.longSide = static_cast<int>(options.exportSize.value_or(0));
  settings.framesFolder = options.framesFolder;
  // The frames of each file go under the name its image has (in a folder).
  const bool frames = settings.framesFolder && settings.playArt;
  const std::string folderPrefix = (fs::path(target) / "").string();
  if (frames) {
    std::error_code made;
    fs::create_directories(*settings.framesFolder, made);
    if (made) {
      say("--frames=" + settings.framesFolder->string() + ": cannot make the folder: " + made.message());
      return platform::kExitOutputFailed;
    }
  }
  const std::size_t jobs = options.exportJobs.value_or(std::max(1u, std::thread::hardware_concurrency()));

  // The files go through a queue to the workers, every file on a machine of
  // its own, so that the images are those of a run one file at a time. The
  // messages come in the order the files were found; the walk waits while
  // kWindow files are found and not yet reported, so memory stays bounded
  // however large the collection.
  const std::size_t kWindow = 64 + 8 * jobs;
  struct Outcome {
    std::string error;
    ExportFailure failure = ExportFailure::None;
    std::vector<std::string> hints;  // why the image shows cut or askew
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<std::size_t, ExportJob>> queue;
  std::map<std::size_t, Outcome> finished;
  std::size_t found = 0;
  std::size_t reported = 0;
  bool walkDone = false;
  int code = platform::kExitNormal;
  ExportProgress progress(programName);

  // Under the lock: the messages of the files done, in order.
  const auto report = [&] {
    for (auto it = finished.begin(); it != finished.end() && it->first == reported;
         it = finished.erase(it), ++reported) {
      if (!it->second.hints.empty()) progress.clear();
      for (const std::string& hint : it->second.hints) say(hint);
      if (it->second.error.empty()) continue;
      progress.clear();
      say(it->second.error);
      if (it->second.failure == ExportFailure::Output) {
        code = platform::kExitOutputFailed;
      } else if (code == platform::kExitNormal) {
        code = platform::kExitFailure;
      }
    }
    progress.update(reported, found, walkDone);
  };
  const auto work = [&] {
    std::unique_lock lock(mutex);
    fs::path madeFolder = target;
    for (;;) {
      changed.wait(lock, [&] { return !queue.empty() || walkDone; });
      if (queue.empty()) return;
      auto [index, job] = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      Outcome outcome;
      if (!job.notice.empty()) {
        outcome.hints.push_back(std::move(job.notice));
      } else if (!job.error.empty()) {
        outcome = {std::move(job.error), ExportFailure::Input, {}};
      } else {
        // The folders of a walk are made as their first image is written,
        // so a pack or folder none of whose files can be read leaves none.
        const fs::path folder = job.image.parent_path();
        const auto makeFolder = [&](std::string& error) {
          if (!toFolder || folder == madeFolder) return true;
          std::error_code made;
          fs::create_directories(folder, made);
          if (made) {
            error = job.image.string() + ": cannot make the folder: " + made.message();
            return false;
          }
          madeFolder = folder;
          return true;
        };
        bool done =
            exportArtFile(job.file, job.image, settings, outcome.error, &outcome.failure, &outcome.hints, makeFolder);
        if (done && frames) {
          // FRAMES/<the image's path in the output folder, without ".png">.NNNNN.png
          const std::string image = job.image.string();
          const fs::path name = toFolder && image.starts_with(folderPrefix)
                                    ? fs::path(image.substr(folderPrefix.size()))
                                    : fs::path(job.file.filename().string() + ".png");
          const fs::path frameFolder = *settings.framesFolder / name.parent_path();
          std::error_code madeFrames;
          fs::create_directories(frameFolder, madeFrames);
          done = exportPlaybackFrames(job.file, frameFolder, name.stem().string(), settings, outcome.error,
                                      &outcome.failure);
        }
        if (!done && outcome.error.empty()) outcome.error = "cannot draw " + job.file.string();
      }
      lock.lock();
      finished.emplace(index, std::move(outcome));
      report();
      changed.notify_all();
    }
  };

  std::vector<std::thread> workers;
  std::size_t emitted = 0;  // counted by the walk's thread alone
  const auto emit = [&](ExportJob job) {
    ++emitted;
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return found - reported < kWindow; });
    queue.emplace_back(found++, std::move(job));
    // A worker more while there are files waiting and room for one.
    if (queue.size() > 1 && workers.size() < jobs) workers.emplace_back(work);
    changed.notify_all();
  };
  if (!toFolder) {
    emit({files[0], exportPathFor(files[0], target), {}});
  } else {
    ExportWalk walk(settings.archives, target, emit);
    const std::vector<std::string> names = namesInFolder(files, walked);
    for (std::size_t i = 0; i < files.size(); ++i) {
      const fs::path images = fs::path(target) / names[i];
      const std::size_t before = emitted;
      if (!walked[i]) {
        emit({files[i], images, {}});
      } else if (fs::is_directory(files[i], ignored)) {
        walk.folder(files[i], images);
      } else {
        walk.pack(files[i], images);
      }
      if (emitted == before) emit({{}, {}, {}, files[i] + ": nothing found to export"});
    }
  }
  {
    std::lock_guard lock(mutex);
    walkDone = true;
  }
  changed.notify_all();
  // The walk is over: this thread draws too, within the number of jobs (a
  // single file is drawn here alone, with no thread started).
  if (workers.size() < jobs) work();
  for (std::thread& worker : workers) worker.join();
  std::lock_guard lock(mutex);
  report();
  progress.clear();
  return code;
}

}  // namespace frontend
