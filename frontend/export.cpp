#include "ansi/renderer.h"
#include "frontend/export.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <cerrno>
#include <fstream>
#include <iostream>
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
#include "platform/emulated/composer.h"
#include "platform/emulated/scan_out.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/png.h"
#include "platform/emulated/vga_tables.h"
#include "platform/exit_codes.h"

namespace frontend {
namespace {

namespace fs = std::filesystem;
using platform::emulated::EmulatedPc;
using platform::emulated::EmulatedPcConfig;

constexpr int kScanLines = 16;
constexpr int kMinimumRows = ansi::kScreenRows;
constexpr int kMaximumRows = ansi::kMaxExtendedRows;

// The image as a PNG file under `png`; false with the message in `error`.
bool writeArtImage(const ArtImage& image, const fs::path& png, const ExportSettings& settings,
                   std::string& error) {
  // A name the user gave is named as the option; one made in the folder as itself.
  const std::string label =
      settings.outputNaming == OutputName::FromUser ? "--export=" + png.string() : png.string();
  std::vector<uint8_t> bytes;
  bool encoded = false;
  if (settings.longSide > 0) {
    const auto [width, height] = scaledSize(image.width, image.height, settings.longSide);
    const RgbImage scaled = scaleArtImage(image, width, height);
    encoded = platform::emulated::encodeRgbPng(scaled.width, scaled.height, scaled.rgb,
                                               settings.compressionLevel, bytes);
  } else {
    encoded = platform::emulated::encodePackedIndexedPng(image.width, image.height, 4,
                                                         image.packed, image.palette,
                                                         settings.compressionLevel, bytes);
  }
  if (!encoded) {
    error = label + ": cannot write: the image could not be encoded";
    return false;
  }
  return writeOutputFile(label, png, bytes, error, settings.outputNaming);
}

}  // namespace

void drawCanvasImage(std::span<const uint8_t> textMemory, int rows,
                     const std::array<std::array<uint8_t, 3>, 256>& dac, int cellWidth,
                     ArtImage& image) {
  platform::emulated::ScannedFrame frame;
  frame.palette = dac;
  frame.nineDotCharacters = cellWidth != 8;
  drawCanvasImage(textMemory, rows, frame, image);
}

void drawCanvasImage(std::span<const uint8_t> textMemory, int rows,
                     const platform::emulated::ScannedFrame& frame, ArtImage& image) {
  rows = std::clamp(rows, 1, kMaximumRows);
  if (textMemory.size() < static_cast<std::size_t>(rows) * ansi::kRowBytes) {
    rows = static_cast<int>(textMemory.size() / ansi::kRowBytes);
  }
  const int cellWidth = frame.nineDotCharacters ? 9 : 8;
  image.width = ansi::kCanvasColumns * cellWidth;
  image.height = rows * kScanLines;
  image.rowBytes = static_cast<std::size_t>(image.width + 1) / 2;
  image.packed.resize(image.rowBytes * static_cast<std::size_t>(image.height));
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
  const unsigned cellBits = static_cast<unsigned>(cellWidth) * 4;
  const uint64_t everyNibble = cellWidth == 9 ? 0x111111111 : 0x11111111;

  struct Cell {
    const uint16_t* glyph;
    uint64_t background;  // the colour in every nibble
    uint64_t difference;  // foreground ^ background in every nibble
  };
  std::array<Cell, ansi::kCanvasColumns> cells{};
  std::array<platform::emulated::ScanCell, ansi::kCanvasColumns> scanned{};
  uint8_t* out = image.packed.data();
  const uint32_t rowPitch = uint32_t{frame.rowOffset} * 2;

  // Cells longer than the text memory are a canvas's rows one after another,
  // with no wrap at 64 Ki cells.
  const bool linear = textMemory.size() > platform::kTextMemoryBytes;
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
      // The cells' nibbles go through a bit accumulator, whole bytes out.
      uint64_t bits = 0;
      unsigned count = 0;
      for (const Cell& cell : cells) {
        const uint64_t pixels = cell.background ^ (cell.difference & masks[cell.glyph[scan]]);
        bits = bits << cellBits | pixels;
        count += cellBits;
        while (count >= 8) {
          count -= 8;
          *out++ = static_cast<uint8_t>(bits >> count);
        }
      }
      // 80 cells of 9 or 8 dots fill whole bytes.
    }
  }
}

namespace {

// The host's own words for a file that cannot be read; DOS would only draw
// nothing.
bool checkReadable(const fs::path& file, std::string& error) {
  std::error_code statusError;
  const fs::file_status status = fs::status(file, statusError);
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
  const auto tail = buildCommandTail(arguments, settings.currentDirectory, [&pc](const fs::path& p) {
    return pc.fileSystem().dosPathForHost(p);
  });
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
  if (!settings.playArt || !checkReadable(file, error)) return false;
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

bool drawArtFile(const fs::path& file, const ExportSettings& settings, ArtImage& image,
                 std::string& error, std::vector<std::string>* hints) {
  if (!checkReadable(file, error)) return false;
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
  if (dos.pendingIoError != 0) {
    error = "cannot read " + file.string() + " (DOS error " + std::to_string(dos.pendingIoError) + ")";
    return false;
  }
  if (hints != nullptr) *hints = ansi::artFileHints(file.string(), settings.art, drawn);

  // The whole canvas from its first row, under the registers the drawing
  // left: blink enable and the character width as the file declared them.
  platform::emulated::ScannedFrame frame = pc.currentRegisters();
  frame.startAddress = 0;
  frame.presetRowScan = 0;
  if (settings.cellWidth == 8 || settings.cellWidth == 9) frame.nineDotCharacters = settings.cellWidth == 9;
  const int rows = settings.firstScreen ? kMinimumRows : std::max<int>(canvas.highestRow, kMinimumRows);
  if (canvas.extended()) {
    // Every row from the canvas itself, not from the ring the scroller shows.
    std::vector<uint8_t> cells(static_cast<std::size_t>(rows) * ansi::kRowBytes);
    canvas.copyCells(0, cells);
    drawCanvasImage(cells, rows, frame, image);
    return true;
  }
  drawCanvasImage(memory, rows, frame, image);
  return true;
}

bool exportArtFile(const fs::path& file, const fs::path& png, const ExportSettings& settings,
                   std::string& error, ExportFailure* outcome, std::vector<std::string>* hints) {
  ArtImage image;
  if (outcome != nullptr) *outcome = ExportFailure::Input;
  if (!drawArtFile(file, settings, image, error, hints)) return false;
  if (outcome != nullptr) *outcome = ExportFailure::Output;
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

std::vector<fs::path> exportPathsInFolder(const std::vector<std::string>& files,
                                          const std::string& target) {
  std::vector<fs::path> paths;
  std::set<std::string> taken;
  for (const std::string& file : files) {
    const std::string name = fs::path(file).filename().string();
    std::string image = name + ".png";
    for (int number = 2; taken.contains(image); ++number) {
      image = name + "-" + std::to_string(number) + ".png";
    }
    taken.insert(image);
    paths.push_back(fs::path(target) / image);
  }
  return paths;
}

int runExport(std::string_view programName, const Options& options, ExportSettings settings) {
  const auto say = [programName](const std::string& message) {
    std::cerr << programName << ": " << message << '\n';
  };
  if (!options.exportTarget || options.exportTarget->empty()) return platform::kExitBadUsage;
  const std::string& target = *options.exportTarget;
  const std::vector<std::string>& files = options.programArguments;
  if (files.empty()) {
    say("--export needs the art files to draw");
    return platform::kExitBadUsage;
  }
  std::error_code ignored;
  const bool toFolder = target.ends_with('/') || fs::is_directory(target, ignored);
  if (files.size() > 1 && !toFolder) {
    say("several files need --export=FOLDER/ (one image each)");
    return platform::kExitBadUsage;
  }
  std::vector<fs::path> images;
  if (toFolder) {
    std::error_code made;
    fs::create_directories(target, made);
    if (made) {
      say("--export=" + target + ": cannot make the folder: " + made.message());
      return platform::kExitOutputFailed;
    }
    images = exportPathsInFolder(files, target);
    settings.outputNaming = OutputName::Generated;
  } else {
    images.push_back(exportPathFor(files[0], target));
  }
  settings.cellWidth = static_cast<int>(options.fontWidth.value_or(0));
  settings.art = options.art;
  settings.firstScreen = options.firstScreen;
  settings.longSide = static_cast<int>(options.exportSize.value_or(0));
  settings.framesFolder = options.framesFolder;
  // The frames of each file under the name its image would have in a folder.
  std::vector<std::string> frameStems;
  if (settings.framesFolder && settings.playArt) {
    std::error_code made;
    fs::create_directories(*settings.framesFolder, made);
    if (made) {
      say("--frames=" + settings.framesFolder->string() + ": cannot make the folder: " + made.message());
      return platform::kExitOutputFailed;
    }
    for (const fs::path& image : exportPathsInFolder(files, settings.framesFolder->string())) {
      frameStems.push_back(image.stem().string());
    }
  }
  // Every file on a machine of its own, so the files of a collection are
  // drawn side by side, one worker a processor; the messages come in the
  // order of the arguments.
  std::vector<std::string> errors(files.size());
  std::vector<ExportFailure> failures(files.size(), ExportFailure::None);
  std::vector<std::vector<std::string>> hints(files.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
      bool done = exportArtFile(files[i], images[i], settings, errors[i], &failures[i], &hints[i]);
      if (done && !frameStems.empty()) {
        done = exportPlaybackFrames(files[i], *settings.framesFolder, frameStems[i], settings, errors[i],
                                    &failures[i]);
      }
      if (!done && errors[i].empty()) errors[i] = "cannot draw " + files[i];
    }
  };
  const std::size_t workers =
      std::min<std::size_t>(files.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  int code = platform::kExitNormal;
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (const std::string& hint : hints[i]) say(hint);
    if (errors[i].empty()) continue;
    say(errors[i]);
    if (failures[i] == ExportFailure::Output) {
      code = platform::kExitOutputFailed;
    } else if (code == platform::kExitNormal) {
      code = platform::kExitFailure;
    }
  }
  return code;
}

}  // namespace frontend
