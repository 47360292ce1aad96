#include "frontend/export_machine.h"

#include <fstream>
#include <system_error>

#include "platform/emulated/dos/archive_reader.h"
#include "platform/emulated/dos/dos_paths.h"
#include "platform/emulated/music/music_files.h"

namespace frontend {

namespace fs = std::filesystem;
using platform::emulated::EmulatedPc;
using platform::emulated::EmulatedPcConfig;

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

}  // namespace frontend
