#include "frontend/options.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace frontend {
namespace {

template <typename Integer>
std::optional<Integer> parseUnsigned(std::string_view digits) {
  if (digits.empty() || digits[0] == '+' || digits[0] == '-') return std::nullopt;
  Integer value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

OptionError badValue(std::string_view argument, std::string_view why) {
  return OptionError{"bad option " + std::string(argument) + ": " + std::string(why)};
}

// "FRAME:FILE".
std::optional<FrameFile> parseFrameFile(std::string_view value) {
  const std::size_t colon = value.find(':');
  if (colon == std::string_view::npos || colon + 1 == value.size()) return std::nullopt;
  const auto frame = parseUnsigned<uint64_t>(value.substr(0, colon));
  if (!frame) return std::nullopt;
  return FrameFile{*frame, std::filesystem::path(std::string(value.substr(colon + 1)))};
}

}  // namespace

namespace {

// The groups of the help, in the order it lists them.
enum class OptionGroup { FrontEnd, DrivesAndFiles, Rendering, Sound, Headless, Other };

struct GroupTitle {
  OptionGroup group;
  std::string_view title;
};
constexpr GroupTitle kGroupTitles[] = {
    {OptionGroup::FrontEnd, "Front end"},
    {OptionGroup::DrivesAndFiles, "Drives and files"},
    {OptionGroup::Rendering, "Rendering"},
    {OptionGroup::Sound, "Sound"},
    {OptionGroup::Headless, "Headless outputs (with --frontend=headless)"},
    {OptionGroup::Other, "Other"},
};

// One option as --help shows it. A new option is one more line here (and
// its handling in parseOptions); the help wraps the text itself.
struct OptionEntry {
  std::string_view name;       // "--frontend"
  std::string_view value;      // "sdl|terminal|headless"; empty for an option without one
  OptionGroup group;
  unsigned programs;           // kViewerOptions, kLogoshowOptions or both
  std::string_view text;       // what it does
  std::string_view byDefault;  // what happens without it; empty for --help and --version
};

constexpr OptionEntry kOptionEntries[] = {
    {"--frontend", "sdl|terminal|headless", OptionGroup::FrontEnd, kAllOptions,
     "how the PC is shown: a window, the terminal, or no device", "sdl with a display, else terminal"},
    {"--scale", "N", OptionGroup::FrontEnd, kAllOptions,
     "sdl: window size as a multiple of 738x560 (720x540 without the border), 1 to 16", "1"},
    {"--fullscreen", "", OptionGroup::FrontEnd, kAllOptions,
     "sdl: start in full screen (Alt+Enter or F11 toggles)", "a window"},
    {"--no-border", "", OptionGroup::FrontEnd, kAllOptions,
     "sdl: the text area alone, without the overscan border around it", "the border shows"},
    {"--pacing-log", "FILE", OptionGroup::FrontEnd, kAllOptions,
     "sdl: a line per presented frame: its time (steady clock, nanoseconds) and the machine "
     "frame number", "none"},
    {"--port-cost", "NS", OptionGroup::FrontEnd, kAllOptions,
     "machine time of one port access, in nanoseconds", "1000"},
    {"--drive", "X:PATH", OptionGroup::DrivesAndFiles, kViewerOptions,
     "map DOS drive X (C to Z) to a host folder; repeatable", "C: is /, no other drives"},
    {"--no-archives", "", OptionGroup::DrivesAndFiles, kViewerOptions,
     "show zip, 7z, rar, lha and tar packs as plain files, not as directories",
     "packs browse as directories"},
    {"--width", "N", OptionGroup::Rendering, kViewerOptions,
     "draw every file N columns wide, 80 to 510; wider than 80, Left and Right pan the view "
     "sideways; --width=80 keeps every file at 80 columns",
     "the SAUCE width of an ANSi or ASCII file (81 to 510 columns), else 80"},
    {"--export", "OUT.png", OptionGroup::Rendering, kViewerOptions,
     "draw the art file into a PNG image instead of showing it; with several files, "
     "--export=DIR/ writes one image each (ART.ANS to DIR/ART.ANS.png; a second ART.ANS to "
     "DIR/ART.ANS-2.png, and on); --export=- writes the image to standard output", "show the art"},
    {"--font-width", "8|9", OptionGroup::Rendering, kViewerOptions,
     "--export: 9-dot cells (720 wide, as the VGA shows them) or 8-dot cells (640 wide)", "9"},
    {"--size", "N", OptionGroup::Rendering, kViewerOptions,
     "--export: scale the picture smoothly to an RGB image whose longer side is N pixels "
     "(thumbnails)", "the exact picture, one pixel a dot"},
    {"--first-screen", "", OptionGroup::Rendering, kViewerOptions,
     "--export: draw the first screen only, rows 1-25", "every row the art reaches"},
    {"--music", "FILE", OptionGroup::Sound, kViewerOptions,
     "the music module played when the current directory has no zelmuk.hsc; --music= plays "
     "none", "the installed zelmuk.hsc"},
    {"--keys", "SCRIPT", OptionGroup::Headless, kAllOptions,
     "keys to type; tokens @N (at frame N), +N (N frames later), Esc Enter Space Tab "
     "Backspace Up Down Left Right PgUp PgDn Home End Ins Del F1..F12 Shift Ctrl Alt "
     "Ctrl-Break, or one printable character", "none"},
    {"--shot", "FRAME:FILE", OptionGroup::Headless, kAllOptions,
     "the picture of frame FRAME as PNG (- for standard output); repeatable", "none"},
    {"--border", "", OptionGroup::Headless, kAllOptions,
     "screenshots with the overscan border around the text (738x415 for 720x400)",
     "the text area alone"},
    {"--dump", "FRAME:FILE", OptionGroup::Headless, kAllOptions,
     "the 131072 bytes of text memory at frame FRAME (- for standard output); repeatable", "none"},
    {"--frame-log", "FILE", OptionGroup::Headless, kAllOptions,
     "per frame, its number, start address, preset row scan, DAC colour 0 (red green blue), "
     "horizontal pixel panning and row offset; - for standard output",
     "none"},
    {"--wav", "FILE", OptionGroup::Headless, kAllOptions,
     "the sound as 16-bit mono 48000 Hz WAV (- for standard output)", "none"},
    {"--max-frames", "N", OptionGroup::Headless, kAllOptions,
     "stop with exit code 3 after N frames, or when the program waits for a key the script "
     "does not hold", "200000"},
    {"--help", "", OptionGroup::Other, kAllOptions, "show this help and exit", ""},
    {"--version", "", OptionGroup::Other, kAllOptions, "show the program's version and exit", ""},
};

const OptionEntry* findOption(std::string_view name) {
  for (const OptionEntry& entry : kOptionEntries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// `text` in lines of at most `width` characters, each after `indent`
// spaces but the first, which goes on after `start` characters.
void wrap(std::string& out, std::string_view text, std::size_t start, std::size_t indent,
          std::size_t width) {
  std::size_t column = start;
  bool lineEmpty = true;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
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

}  // namespace

std::variant<Options, OptionError> parseOptions(std::span<const std::string_view> arguments,
                                                unsigned programs) {
  Options options;
  bool optionsEnded = false;
  for (const std::string_view argument : arguments) {
    if (optionsEnded || !argument.starts_with("--")) {
      options.programArguments.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const bool hasValue = equals != std::string_view::npos;
    const std::string_view value = hasValue ? argument.substr(equals + 1) : std::string_view{};

    // An option of the other program.
    if (const OptionEntry* entry = findOption(name); entry && (entry->programs & programs) == 0) {
      return OptionError{std::string(name) + " is an option of " +
                         (entry->programs == kViewerOptions ? "the viewer" : "logoshow") +
                         " only"};
    }
    if (name == "--first-screen") {
      if (hasValue) return badValue(argument, "takes no value");
      options.firstScreen = true;
      continue;
    }
    if (name == "--width") {
      // 510 columns are a row pitch of 255 words, the most the CRT
      // controller's offset register holds.
      const auto columns = hasValue ? parseUnsigned<uint16_t>(value) : std::nullopt;
      if (!columns || *columns < 80 || *columns > 510) return badValue(argument, "expected 80 to 510 columns");
      options.art.width = *columns;
      continue;
    }
    if (name == "--size") {
      // Thumbnails are 128 to 1024 pixels; 4096 is room enough for a poster.
      const auto size = hasValue ? parseUnsigned<unsigned>(value) : std::nullopt;
      if (!size || *size < 1 || *size > 4096) return badValue(argument, "expected 1 to 4096 pixels");
      options.exportSize = *size;
      continue;
    }

    // Options without a value.
    if (name == "--help" || name == "--version" || name == "--no-archives" ||
        name == "--fullscreen" || name == "--border" || name == "--no-border") {
      if (hasValue) return badValue(argument, "takes no value");
      if (name == "--help") options.help = true;
      if (name == "--version") options.version = true;
      if (name == "--no-archives") options.archives = false;
      if (name == "--fullscreen") options.fullscreen = true;
      if (name == "--border" || name == "--no-border") options.border = name == "--border";
      continue;
    }

    const bool known = name == "--frontend" || name == "--keys" || name == "--shot" ||
                       name == "--dump" || name == "--frame-log" || name == "--wav" ||
                       name == "--max-frames" || name == "--drive" || name == "--scale" ||
                       name == "--port-cost" || name == "--export" || name == "--font-width" ||
                       name == "--pacing-log" || name == "--music";
    if (!known) return OptionError{"unknown option " + std::string(argument)};
    if (!hasValue) return badValue(argument, "needs a value (" + std::string(name) + "=...)");
    if (name == "--music") {
      options.musicModule = std::filesystem::path(std::string(value));
      continue;
    }

    if (name == "--frontend") {
      if (value == "sdl") {
        options.frontend = FrontendKind::Sdl;
      } else if (value == "terminal") {
        options.frontend = FrontendKind::Terminal;
      } else if (value == "headless") {
        options.frontend = FrontendKind::Headless;
      } else {
        return badValue(argument, "expected sdl, terminal or headless");
      }
    } else if (name == "--keys") {
      auto parsed = parseKeyScript(value);
      if (auto* error = std::get_if<KeyScriptError>(&parsed)) {
        return badValue(argument, error->message);
      }
      options.keyScript = std::string(value);
      options.keys = std::move(std::get<std::vector<ScriptedKey>>(parsed));
    } else if (name == "--shot" || name == "--dump") {
      const auto frameFile = parseFrameFile(value);
      if (!frameFile) return badValue(argument, "expected FRAME:FILE");
      (name == "--shot" ? options.shots : options.dumps).push_back(*frameFile);
    } else if (name == "--frame-log" || name == "--wav") {
      if (value.empty()) return badValue(argument, "needs a file name");
      (name == "--wav" ? options.wav : options.frameLog) = std::filesystem::path(std::string(value));
    } else if (name == "--pacing-log") {
      if (value.empty()) return badValue(argument, "needs a file name");
      options.pacingLog = std::filesystem::path(std::string(value));
    } else if (name == "--max-frames") {
      const auto count = parseUnsigned<uint64_t>(value);
      if (!count || *count == 0) return badValue(argument, "expected a frame count of 1 or more");
      options.maxFrames = *count;
    } else if (name == "--drive") {
      // X:PATH, X from C to Z (A: and B: are floppy drives that are never ready).
      if (value.size() < 3 || value[1] != ':' ||
          !std::isalpha(static_cast<unsigned char>(value[0]))) {
        return badValue(argument, "expected X:PATH");
      }
      const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
      if (letter < 'C' || letter > 'Z') return badValue(argument, "drive letter must be C to Z");
      options.drives[letter] = std::filesystem::path(std::string(value.substr(2)));
    } else if (name == "--scale") {
      const auto scale = parseUnsigned<unsigned>(value);
      if (!scale || *scale < 1 || *scale > 16) return badValue(argument, "expected 1 to 16");
      options.scale = *scale;
    } else if (name == "--export") {
      if (value.empty()) return badValue(argument, "needs an image file or a folder ending in /");
      options.exportTarget = std::string(value);
    } else if (name == "--font-width") {
      const auto width = parseUnsigned<unsigned>(value);
      if (!width || (*width != 8 && *width != 9)) return badValue(argument, "expected 8 or 9");
      options.fontWidth = *width;
    } else if (name == "--port-cost") {
      // A cost of 0 would let a loop on the status port stand still in time.
      const auto cost = parseUnsigned<uint32_t>(value);
      if (!cost || *cost == 0) return badValue(argument, "expected nanoseconds, 1 or more");
      options.portCostNs = *cost;
    }
  }
  return options;
}

std::string optionsHelp(unsigned programs) {
  constexpr std::size_t kTextColumn = 23;
  constexpr std::size_t kWidth = 79;
  std::string out = "Options (before the program's arguments; \"--\" ends them):\n";
  for (const GroupTitle& group : kGroupTitles) {
    bool titled = false;
    for (const OptionEntry& entry : kOptionEntries) {
      if (entry.group != group.group || (entry.programs & programs) == 0) continue;
      if (!titled) {
        out += '\n';
        out += group.title;
        out += ":\n";
        titled = true;
      }
      std::string label = "  " + std::string(entry.name);
      if (!entry.value.empty()) label += "=" + std::string(entry.value);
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
  for (const OptionEntry& entry : kOptionEntries) {
    if ((entry.programs & programs) != 0) names.push_back(entry.name);
  }
  return names;
}

}  // namespace frontend
