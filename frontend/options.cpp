#include "frontend/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <span>

#include "ansi/font_names.h"
#include "frontend/message_text.h"
#include "frontend/option_table.h"

namespace frontend {
namespace {

using option_table::findOption;
using option_table::OptionEntry;
using option_table::ValueCheck;

// parseConfig() looks for the words "bad option " at the start of this message, so the two must
// change together.
OptionError badValue(std::string_view argument, std::string_view why) {
  return OptionError{"bad option " + std::string(argument) + ": " + std::string(why)};
}

// The options that act on one run only: outputs and actions, which a config
// file would repeat on every later run. They belong on the command line; the
// config file holds lasting preferences (front end, drives, rendering,
// sound).
constexpr std::string_view kCommandLineOnly[] = {
    "--no-config", "--help",      "--version", "--export",     "--frames",     "--shot",
    "--dump",      "--frame-log", "--wav",     "--pacing-log", "--max-frames", "--keys",
};

// `text` in lines of at most `width` characters, each after `indent`
// spaces but the first, which goes on after `start` characters.
void wrap(std::string& out, std::string_view text, std::size_t start, std::size_t indent, std::size_t width) {
  // Breaks at single spaces and does not split words, so a word longer than the line runs over
  // `width`. `start` only sets the column count; the caller has already written the characters
  // before it.
  std::size_t column = start;
  bool lineEmpty = true;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    // On the last word `space` is npos, and substr() then takes all that is left.
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    // The 1 is the space before the word. With width 79 and column 75, a word of three characters
    // ends exactly at 79 and stays; one of four moves to the next line. The lineEmpty test keeps
    // an overlong word from causing blank lines.
    if (!lineEmpty && column + 1 + word.size() > width) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineEmpty = false;
  }
  out += '\n';
}

// The first kConfigLineQuoted characters of `text` (a character of UTF-8
// whole), and "..." when there are more: a line of a megabyte is not
// echoed whole.
std::string quotedShort(std::string_view text) {
  std::size_t end = 0;
  for (std::size_t characters = 0; end < text.size() && characters < kConfigLineQuoted; ++characters) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return end < text.size() ? std::string(text.substr(0, end)) + "..." : std::string(text);
}

// A UTF-8 byte-order mark, which some editors write at the start of a file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

namespace {

// One "--name[=value]" into `options`, by the option's entry in the table;
// an error names what is wrong. A config file line may name an option of
// the other program only: it is passed over.
std::optional<OptionError> applyOption(Options& options, std::string_view argument, unsigned programs,
                                       bool fromConfig) {
  const std::size_t equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  const bool hasValue = equals != std::string_view::npos;
  const std::string_view value = hasValue ? argument.substr(equals + 1) : std::string_view{};

  const OptionEntry* const entry = findOption(name);
  if (entry == nullptr) return OptionError{"unknown option " + std::string(argument)};
  // An option of the other program.
  if ((entry->programs & programs) == 0) {
    if (fromConfig) return std::nullopt;  // the config file serves both programs
    return OptionError{std::string(name) + " is an option of " +
                       (entry->programs == kViewerOptions ? "the viewer" : "logoshow") + " only"};
  }
  if (entry->check == ValueCheck::ByTable) {
    if (entry->value.empty() && hasValue) return badValue(argument, "takes no value");
    if (!entry->value.empty() && !hasValue) {
      return badValue(argument, "needs a value (" + std::string(name) + "=...)");
    }
  }
  if (const auto why = entry->apply(options, name, value)) return badValue(argument, *why);
  return std::nullopt;
}

}  // namespace

// Starts from the defaults, for a run without config settings.
std::variant<Options, OptionError> parseOptions(std::span<const std::string_view> arguments, unsigned programs) {
  return parseOptions(Options{}, arguments, programs);
}

std::variant<Options, OptionError> parseOptions(Options options, std::span<const std::string_view> arguments,
                                                unsigned programs) {
  bool optionsEnded = false;
  for (const std::string_view argument : arguments) {
    if (optionsEnded || !argument.starts_with("-")) {
      options.programArguments.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // One dash: "-h" and "-V" as the usual short forms; anything else
    // ("-v", "-x") would have reached the program as a mask that matches
    // nothing. A name that starts with a dash goes after "--".
    if (!argument.starts_with("--")) {
      const OptionEntry* const entry = option_table::findShortOption(argument);
      if (entry == nullptr) return OptionError{"unknown option " + std::string(argument)};
      if (auto error = applyOption(options, entry->name, programs, false)) return *error;
      continue;
    }
    if (auto error = applyOption(options, argument, programs, false)) return *error;
  }
  return options;
}

// Looks at the raw arguments without parsing them, so the answer is available before the config
// file is read. It stops at "--" as parseOptions() does, since a "--no-config" after that is an
// argument of the program.
bool skipsConfig(std::span<const std::string_view> arguments) {
  for (const std::string_view argument : arguments) {
    if (argument == "--") return false;
    if (argument == "--no-config") return true;
  }
  return false;
}

// Takes the two environment values as arguments, null for unset, and builds the path without
// looking whether the file exists.
std::optional<std::filesystem::path> configFilePath(const char* xdgConfigHome, const char* home) {
  // XDG base directories: a relative XDG_CONFIG_HOME is invalid
  // and ignored.
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
    return std::filesystem::path(xdgConfigHome) / "textmode-art" / "config";
  }
  // An empty home counts as unset, since it would otherwise give a path relative to the current
  // directory. With neither value there is no config file to read.
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".config" / "textmode-art" / "config";
  return std::nullopt;
}

ConfigOptions parseConfig(std::string_view text, unsigned programs) {
  ConfigOptions config;
  Options& options = config.options;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const auto trim = [](std::string_view part) {
      const std::size_t first = part.find_first_not_of(" \t\r");
      if (first == std::string_view::npos) return std::string_view{};
      return part.substr(first, part.find_last_not_of(" \t\r") - first + 1);
    };
    // A "#" after a blank starts a comment at the end of a line; one inside
    // a value ("D:/art#2") is part of it.
    for (std::size_t hash = line.find('#'); hash != std::string_view::npos; hash = line.find('#', hash + 1)) {
      if (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t') {
        line = line.substr(0, hash);
        break;
      }
    }
    line = trim(line);
    if (line.empty()) continue;
    // A line may be written as the command line has it: "--rows=400".
    if (line.starts_with("--")) line.remove_prefix(2);
    // A line that cannot be taken is passed over with a word, so that one
    // slip does not stop every later run, the thumbnailer's too.
    const auto failure = [&config, lineNumber](const std::string& what) {
      config.ignored.push_back(ConfigNotice{lineNumber, what});
    };
    const std::size_t equals = line.find('=');
    const std::string_view name = trim(line.substr(0, equals));
    if (name.empty() || name.starts_with("-") || name.find_first_of(" \t") != std::string_view::npos) {
      failure("expected \"name = value\" or \"name\", not \"" + quotedShort(line) + "\"");
      continue;
    }
    if (findOption("--" + std::string(name)) == nullptr) {
      failure("unknown option '" + quotedShort(name) + "'");
      continue;
    }
    std::string argument = "--" + std::string(name);
    if (std::find(std::begin(kCommandLineOnly), std::end(kCommandLineOnly), argument) != std::end(kCommandLineOnly)) {
      failure(quotedShort(name) + " belongs on the command line");
      continue;
    }
    if (equals != std::string_view::npos) argument += "=" + std::string(trim(line.substr(equals + 1)));
    // --font=list is an action, as --help is.
    if (argument == "--font=list") {
      failure("font = list belongs on the command line");
      continue;
    }
    // A handler takes nothing from a value it refuses: the lines before stand.
    if (auto error = applyOption(options, argument, programs, true)) {
      std::string what = error->message;
      // The option as the file names it, not as the command line would,
      // and cut short.
      const std::string badOption = "bad option " + argument;
      if (what.starts_with(badOption)) what = "bad value: " + quotedShort(argument) + what.substr(badOption.size());
      failure(what);
    }
  }
  return config;
}

std::variant<Options, OptionError> parseOptionsWithConfig(std::span<const std::string_view> arguments,
                                                          unsigned programs,
                                                          const std::optional<std::string>& configText,
                                                          std::vector<ConfigNotice>* ignored) {
  if (!configText) return parseOptions(arguments, programs);
  ConfigOptions fromConfig = parseConfig(*configText, programs);
  if (ignored != nullptr) *ignored = std::move(fromConfig.ignored);
  return parseOptions(std::move(fromConfig.options), arguments, programs);
}

std::string optionsHelp(unsigned programs) {
  constexpr std::size_t kTextColumn = 23;
  constexpr std::size_t kWidth = 79;
  std::string out = "Options (before the program's arguments; \"--\" ends them):\n";
  for (const option_table::GroupTitle& group : option_table::groupTitles()) {
    bool titled = false;
    for (const OptionEntry& entry : option_table::optionEntries()) {
      if (entry.group != group.group || (entry.programs & programs) == 0) continue;
      if (!titled) {
        out += '\n';
        out += group.title;
        out += ":\n";
        titled = true;
      }
      std::string label = "  " + std::string(entry.name);
      if (!entry.value.empty()) label += "=" + std::string(entry.value);
      if (!entry.shortName.empty()) label += ", " + std::string(entry.shortName);
      out += label;
      std::size_t column = label.size();
      if (column + 1 > kTextColumn) {
        out += '\n';
        column = 0;
      }
      out.append(kTextColumn - column, ' ');
      std::string text(entry.text);
      if (!entry.byDefault.empty()) text += " (default: " + std::string(entry.byDefault) + ")";
      wrap(out, text, kTextColumn, kTextColumn, kWidth);
    }
  }
  out += "\nFrame 0 is the first frame shown after the program starts.\n";
  return out;
}

std::vector<std::string_view> optionNames(unsigned programs) {
  std::vector<std::string_view> names;
  for (const OptionEntry& entry : option_table::optionEntries()) {
    if ((entry.programs & programs) != 0) names.push_back(entry.name);
  }
  return names;
}

// The config file, unless the command line says --no-config; a missing one
// is no error, an unreadable one is (false, with the message said).
bool readConfigFile(std::string_view program, std::span<const std::string_view> arguments,
                    std::optional<std::filesystem::path>& configPath, std::optional<std::string>& configText) {
  namespace fs = std::filesystem;
  const auto say = [program](const std::string& message) { writeMessage(std::cerr, program, message); };
  if (!skipsConfig(arguments)) configPath = configFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (!configPath) return true;
  std::error_code statusError;
  const fs::file_status status = fs::status(*configPath, statusError);
  if (!fs::exists(status)) return true;
  // Only a plain file is opened: a FIFO there would never end.
  std::ifstream in;
  if (fs::is_regular_file(status)) in.open(*configPath, std::ios::binary);
  // One byte beyond the bound, to tell a file of the most a config file
  // holds from a larger one (also one that grows while it is read).
  std::string text(kMaxConfigBytes + 1, '\0');
  if (in.is_open()) in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (!in.is_open() || in.bad()) {
    say("config: cannot read " + configPath->string());
    return false;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxConfigBytes) {
    say("config: " + configPath->string() + " is larger than " + std::to_string(kMaxConfigBytes / 1024) +
                     " KiB, too large for a config file; not read (--no-config runs without it)");
    return false;
  }
  configText = std::move(text);
  return true;
}

// --font=list: a line a font, its name (as --font and SAUCE spell it),
// then where its glyphs come from, and the face a stand-in is drawn in.
void printFontList(std::ostream& out) {
  std::size_t width = 0;
  for (const ansi::FontChoice& font : ansi::knownFonts()) width = std::max(width, font.name.size());
  for (const ansi::FontChoice& font : ansi::knownFonts()) {
    out << font.name << std::string(width + 2 - font.name.size(), ' ') << std::setw(2) << font.cellHeight
              << " lines, " << font.rows << " rows at " << font.scanLines << ": ";
    if (font.standIn) {
      out << "not installed, drawn in " << font.drawnIn << " (" << font.source << ")\n";
    } else {
      out << font.source << '\n';
    }
  }
}

}  // namespace frontend
