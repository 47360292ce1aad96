// The DOS command tail built from the host's command-line arguments.
//
// An argument that holds a "/" is a host path: it is made absolute against
// the process's current directory and turned into its DOS form (drive letter
// and 8.3 names, wildcards in the last part kept). A folder, a path that ends
// in "/" (there or not) and an art pack that DOS opens as a directory end in
// a backslash in that form, so that the program browses inside them rather
// than taking their name as a mask. A name without a "/" passes as it stands
// (FILE.ANS, *.ANS), unless it names an existing host entry in the current
// directory that has no 8.3 name of its own ("Some Long Name.ans"), or an art
// pack there: that one gets its DOS form. The arguments are joined by single
// blanks; DOS holds at most 126 characters of tail.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace frontend {

inline constexpr std::size_t kMaxCommandTail = 126;

// The DOS form of an absolute host path, or nothing when it lies on no drive;
// it ends in a backslash when DOS takes a file for a directory (an art pack).
using DosPathForHost = std::function<std::optional<std::string>(const std::filesystem::path&)>;

struct CommandTailError {
  std::string message;
};

struct CommandTail {
  std::string tail;
  bool truncated = false;  // longer than DOS holds; cut at kMaxCommandTail
  // The host paths given in their DOS form: that form, and the path as given.
  std::vector<std::pair<std::string, std::string>> hostNames;
};

// `line` (a program's hint, code page 437) in UTF-8, with a DOS form of
// `tail`'s at its start written as the user gave it: "C:\ART\LONGNA~1.ANS:
// ..." reads "art/long name.ans: ...".
std::string hintAsGiven(std::string_view line, const CommandTail& tail);

std::variant<CommandTail, CommandTailError> buildCommandTail(std::span<const std::string> arguments,
                                                             const std::filesystem::path& currentDirectory,
                                                             const DosPathForHost& dosPathForHost);

}  // namespace frontend
