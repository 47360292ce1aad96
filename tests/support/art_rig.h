// A fresh emulated PC with a private C: drive in a temporary folder, and the
// rendering objects built on it the way the viewer builds them. Header only;
// link ansi and emulated.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "ansi/renderer.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/emulated/emulated_pc.h"
#include "tests/support/temp_folder.h"

namespace test_support {

inline platform::emulated::EmulatedPcConfig privateDriveConfig(const std::filesystem::path& folder,
                                                               std::string commandTail = {}) {
  platform::emulated::EmulatedPcConfig config;
  config.dos.drives = {{'C', folder}};
  config.dos.startDirectory = folder;
  config.commandTail = std::move(commandTail);
  return config;
}

struct ArtRig {
  explicit ArtRig(std::string commandTail = {})
      : pc(privateDriveConfig(folder.path(), std::move(commandTail))), renderer(pc) {}

  // Character and attribute of a 1-based canvas cell.
  uint8_t character(int column, int row) { return pc.textMemory()[offset(column, row)]; }
  uint8_t attribute(int column, int row) { return pc.textMemory()[offset(column, row) + 1]; }
  static std::size_t offset(int column, int row) {
    return static_cast<std::size_t>(row - 1) * 160 + static_cast<std::size_t>(column - 1) * 2;
  }
  void clearVideoMemory() {
    for (uint8_t& b : pc.textMemory()) b = 0;
  }
  // Writes the file and draws it on a cleared canvas.
  void render(std::string_view bytes, const std::string& name = "ART.ANS") {
    folder.write(name, bytes);
    clearVideoMemory();
    reader.renderArtFile(name);
  }

  TempFolder folder;
  platform::emulated::EmulatedPc pc;
  ansi::ArtRenderer renderer;
  platform::Console& console = renderer.console;
  platform::DosServices& dos = renderer.dos;
  ansi::TextCanvas& canvas = renderer.canvas;
  ansi::AnsiInterpreter& interpreter = renderer.interpreter;
  ansi::ArtFileReader& reader = renderer.reader;
};

}  // namespace test_support
