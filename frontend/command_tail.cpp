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

// The DOS form of a host path; a directory gets a final backslash, so that
// the program takes it as a directory to browse rather than a name to match.
std::optional<std::string> dosFormOf(const fs::path& hostPath, const DosPathForHost& dosPathForHost) {
  fs::path path = hostPath.lexically_normal();
  // "/a/b/" keeps an empty last part; the DOS form is asked for "/a/b".
  if (path.has_relative_path() && path.filename().empty()) path = path.parent_path();
  std::optional<std::string> dos = dosPathForHost(path);
  if (dos && isDirectory(path) && !dos->ends_with('\\')) dos->push_back('\\');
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
    if (hostPath || longLocalName) {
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
