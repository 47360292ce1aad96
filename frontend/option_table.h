// The table of the platform's options: every option once, as --help shows
// it and as it is taken (its handler). Inside the options' implementation.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "frontend/options.h"

namespace frontend::option_table {

// The groups of the help, in the order it lists them.
enum class OptionGroup { FrontEnd, DrivesAndFiles, Rendering, Sound, Headless, Other };

struct GroupTitle {
  OptionGroup group;
  std::string_view title;
};

// Who says that a value is missing or not wanted: the table (an option
// shown with a value needs one, one shown without takes none), or the
// handler, which then words the missing value as any wrong one.
enum class ValueCheck { ByTable, ByHandler };

// Takes the option's value into `options`; the reason ("expected 1 to 16")
// when the value is wrong. `name` tells the options that share a handler
// apart.
using Apply = std::optional<std::string> (*)(Options& options, std::string_view name, std::string_view value);

// One option: as --help shows it, and how it is taken. A new option is one
// more line in the table with its handler; the help wraps the text itself.
struct OptionEntry {
  std::string_view name;   // "--frontend"
  std::string_view value;  // "sdl|terminal|headless"; empty for an option without one
  OptionGroup group;
  unsigned programs;           // kViewerOptions, kLogoshowOptions or both
  std::string_view text;       // what it does
  std::string_view byDefault;  // what happens without it; empty for --help and --version
  Apply apply;
  ValueCheck check = ValueCheck::ByTable;
  std::string_view shortName = {};  // "-h": the same option in one letter; empty for most
};

std::span<const GroupTitle> groupTitles();
std::span<const OptionEntry> optionEntries();
const OptionEntry* findOption(std::string_view name);
// The option whose one-letter name is `name` ("-h"), or nothing.
const OptionEntry* findShortOption(std::string_view name);

}  // namespace frontend::option_table
