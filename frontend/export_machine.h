// The machine an export draws one file on: the drives of the settings and
// one more mapped to the file's own folder, and the checks before it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "frontend/export.h"
#include "platform/emulated/emulated_pc.h"

namespace frontend {

// The art pack that `file` is a member of (the nearest folder above it that
// is a file with a pack's name); nothing for a file on the host.
std::optional<std::filesystem::path> packHolding(const std::filesystem::path& file);

// False, with the message, when `file` is no file the export can read.
bool checkReadable(const std::filesystem::path& file, const ExportSettings& settings, std::string& error);

// A machine to draw one file on, and the name the program is given for it.
struct ExportMachine {
  std::unique_ptr<platform::emulated::EmulatedPc> pc;
  std::string dosName;
};

// The machine for `file`: the drives of the settings and one more, mapped
// to the folder that holds the file (or its art pack), with the current
// directory where the file is, so that the program is given the file's
// 8.3 name alone. No folder above that one is ever looked at, however
// deep it lies or however many entries its parents hold, and the name is
// as short as DOS names go. A member of a pack whose folder inside the
// pack is too deep for a DOS current directory cannot be named.
std::optional<ExportMachine> machineFor(const std::filesystem::path& file, const ExportSettings& settings,
                                        std::string& error);

}  // namespace frontend
