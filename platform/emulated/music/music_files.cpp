// Where the music kit's files are on the host: its AdPlug module and the
// module the programs play, beside the running program first, so that an
// installed tree can move.
#include "platform/emulated/music/music_files.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "music_paths.h"
#include "platform/emulated/music/music_kit.h"

namespace platform::emulated {

// Where libtma_adplug.so is: beside the running program (the build tree),
// then under the installed library folder of the program's prefix, then
// the configured one.
std::string engineLibraryPath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  std::vector<std::filesystem::path> candidates;
  if (!error) {
    const std::filesystem::path bin = program.parent_path();
    candidates.push_back(bin / music_paths::kEngineLibraryName);
    candidates.push_back(bin.parent_path() / music_paths::kEngineLibraryUnderPrefix);
  }
  candidates.push_back(music_paths::kEngineLibraryInstalled);
  for (const std::filesystem::path& candidate : candidates) {
    if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
  }
  return music_paths::kEngineLibraryInstalled;
}

std::filesystem::path defaultHscModulePath() {
  // Beside the running program first, so an installed tree can move: the
  // data folder under its prefix, then the module the build copies next to
  // the programs; then the configured data folder and the build tree.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path buildTreeModule(music_paths::kBuildTreeModule);
  const std::filesystem::path moduleName = buildTreeModule.filename();
  std::vector<std::filesystem::path> candidates;
  if (!error) {
    const std::filesystem::path bin = program.parent_path();
    candidates.push_back(bin.parent_path() / "share" / "textmode-art" / moduleName);
    candidates.push_back(bin / moduleName);
  }
  candidates.push_back(std::filesystem::path(music_paths::kInstalledDataDir) / moduleName);
  for (const std::filesystem::path& candidate : candidates) {
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return buildTreeModule;
}

std::filesystem::path programDataFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  std::vector<std::filesystem::path> candidates;
  if (!error) candidates.push_back(program.parent_path().parent_path() / "share" / "textmode-art");
  candidates.push_back(music_paths::kInstalledDataDir);
  candidates.push_back(music_paths::kBuildTreeDataDir);
  for (const std::filesystem::path& candidate : candidates) {
    if (std::filesystem::is_directory(candidate / "fonts", error)) return candidate;
  }
  return music_paths::kBuildTreeDataDir;
}

}  // namespace platform::emulated
