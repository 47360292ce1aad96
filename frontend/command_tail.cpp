#include "frontend/command_tail.h"

#include <system_error>

#include "frontend/title.h"
#include "platform/emulated/dos/dos_names.h"

namespace frontend {
namespace {

namespace fs = std::filesystem;

bool isDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool hostEntryExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

bool isRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The DOS form of a host path; a directory gets a final backslash, so that
// the program takes it as a directory to browse rather than a name to match.
// A path given with a final "/" means a folder whether or not there is one:
// one that is missing is then the folder the program says it cannot enter,
// not a mask in the folder above it.
std::optional<std::string> dosFormOf(const fs::path& hostPath, const DosPathForHost& dosPathForHost) {
  fs::path path = hostPath.lexically_normal();
  // "/a/b/" keeps an empty last part; the DOS form is asked for "/a/b".
  const bool meansFolder = path.has_relative_path() && path.filename().empty();
  if (meansFolder) path = path.parent_path();
  std::optional<std::string> dos = dosPathForHost(path);
  if (dos && (meansFolder || isDirectory(path)) && !dos->ends_with('\\')) dos->push_back('\\');
  return dos;
}

}  // namespace

std::variant<CommandTail, CommandTailError> buildCommandTail(std::span<const std::string> arguments,
                                                             const fs::path& currentDirectory,
                                                             const DosPathForHost& dosPathForHost) {
  CommandTail result;
  for (const std::string& argument : arguments) {
    // DOS arguments are runs of non-blank characters; an empty one is none.
    if (argument.empty()) continue;
    std::string dosArgument = argument;
    const bool hostPath = argument.find('/') != std::string::npos;
    // A name in the current directory that DOS could not spell as it is.
    const bool longLocalName = !hostPath && !platform::emulated::dos_names::shortNameOf(argument) &&
                               hostEntryExists(currentDirectory / argument);
    // A pack in the current directory named alone is browsed as a folder
    // is; its name as it stands would be a mask beside it.
    const bool localPack = !hostPath && !longLocalName && isRegularFile(currentDirectory / argument) &&
                           dosFormOf(currentDirectory / argument, dosPathForHost).value_or("").ends_with('\\');
    if (hostPath || longLocalName || localPack) {
      const fs::path absolute = fs::path(argument).is_absolute() ? fs::path(argument) : currentDirectory / argument;
      const std::optional<std::string> dos = dosFormOf(absolute, dosPathForHost);
      if (!dos) {
        return CommandTailError{"\"" + argument + "\" lies on no DOS drive (map one with --drive=X:PATH)"};
      }
      dosArgument = *dos;
      result.hostNames.emplace_back(*dos, argument);
    }
    if (!result.tail.empty()) result.tail.push_back(' ');
    result.tail += dosArgument;
  }
  if (result.tail.size() > kMaxCommandTail) {
    result.tail.resize(kMaxCommandTail);
    result.truncated = true;
  }
  return result;
}

std::string hintAsGiven(std::string_view line, const CommandTail& tail) {
  for (const auto& [dos, given] : tail.hostNames) {
    if (line.size() > dos.size() && line.starts_with(dos) && line[dos.size()] == ':') {
      return given + utf8FromCp437(line.substr(dos.size()));
    }
  }
  return utf8FromCp437(line);
}

}  // namespace frontend
