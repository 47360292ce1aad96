#include "frontend/options.h"

#include <algorithm>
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

// --rows: the canvas's height in rows, or "all".
std::optional<uint32_t> parseRowLimit(std::string_view value) {
  if (value == "all") return ansi::kAllRows;
  const auto rows = parseUnsigned<uint32_t>(value);
  if (!rows || *rows < ansi::kMinRowLimit || *rows > ansi::kMaxRowLimit) return std::nullopt;
  return rows;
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
  std::string_view name;   // "--frontend"
  std::string_view value;  // "sdl|terminal|headless"; empty for an option without one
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
    {"--fullscreen", "", OptionGroup::FrontEnd, kAllOptions, "sdl: start in full screen (Alt+Enter or F11 toggles)",
     "a window"},
    {"--no-border", "", OptionGroup::FrontEnd, kAllOptions,
     "sdl: the text area alone, without the overscan border around it", "the border shows"},
    {"--pacing-log", "FILE", OptionGroup::FrontEnd, kAllOptions,
     "sdl: a line per presented frame: its time (steady clock, nanoseconds) and the machine "
     "frame number",
     "none"},
    {"--port-cost", "NS", OptionGroup::FrontEnd, kAllOptions, "machine time of one port access, in nanoseconds",
     "1000"},
    {"--drive", "X:PATH", OptionGroup::DrivesAndFiles, kViewerOptions,
     "map DOS drive X (C to Z) to a host folder; repeatable", "C: is /, no other drives"},
    {"--no-archives", "", OptionGroup::DrivesAndFiles, kViewerOptions,
     "show zip, 7z, rar, lha and tar packs as plain files, not as directories", "packs browse as directories"},
    {"--width", "N", OptionGroup::Rendering, kViewerOptions,
     "draw every file N columns wide, 80 to 510; wider than 80, Left and Right pan the view "
     "sideways; --width=80 keeps every file at 80 columns",
     "the SAUCE width of an ANSi or ASCII file (81 to 510 columns), else 80"},
    {"--export", "OUT.png", OptionGroup::Rendering, kViewerOptions,
     "draw the art file into a PNG image instead of showing it; with several files, "
     "--export=DIR/ writes one image each (ART.ANS to DIR/ART.ANS.png; a second ART.ANS to "
     "DIR/ART.ANS-2.png, and on), and a folder or an art pack among them is walked through, "
     "its images under DIR/ by its name and their paths in it (PACK.ZIP/ART.ANS to "
     "DIR/PACK.ZIP/ART.ANS.png); --export=- writes the image to standard output",
     "show the art"},
    {"--font-width", "8|9", OptionGroup::Rendering, kViewerOptions,
     "--export: 9-dot cells (720 wide, as the VGA shows them) or 8-dot cells (640 wide), "
     "whatever the file declares",
     "as its SAUCE record declares, else 9"},
    {"--size", "N", OptionGroup::Rendering, kViewerOptions,
     "--export: scale the picture smoothly to an RGB image whose longer side is N pixels "
     "(thumbnails)",
     "the exact picture, one pixel a dot"},
    {"--first-screen", "", OptionGroup::Rendering, kViewerOptions, "--export: draw the first screen only, rows 1-25",
     "every row the art reaches"},
    {"--baud", "N|off|auto", OptionGroup::Rendering, kViewerOptions,
     "draw files at a modem's speed: N bits a second, 300 to 115200, 10 bits a character; off "
     "draws every file at once; auto plays the files whose SAUCE record says ANSiMation at 14400 "
     "and draws all others at once. While a file plays, Space or Enter draws the rest, Esc stops, "
     "Up and Down halve and double the rate",
     "auto"},
    {"--frames", "DIR/", OptionGroup::Rendering, kViewerOptions,
     "--export: also write one PNG for every frame shown while the file plays at the --baud rate "
     "(ART.ANS to DIR/ART.ANS.00000.png and on), for animated previews; a file drawn at once "
     "gives one frame",
     "none"},
    {"--rows", "N|all", OptionGroup::Rendering, kViewerOptions,
     "the canvas's height: files taller than N rows are cut, with a word on standard error; "
     "25 to 65535, all for 65535; up to 819 rows live in the text memory's 65,535 cells, a "
     "taller canvas in extended memory, streamed through text memory as it scrolls",
     "255"},
    {"--line-ends", "dos|auto", OptionGroup::Rendering, kViewerOptions,
     "dos: LF moves down and keeps its column, CR returns; auto: in a file whose lines end in "
     "LF alone (more bare LFs than CR LFs) each LF ends its line as CR LF does, colours kept",
     "auto"},
    {"--sauce-flags", "on|off", OptionGroup::Rendering, kViewerOptions,
     "on: what a character file's SAUCE record declares counts: iCE colours (16 steady "
     "backgrounds, no blink), 8-dot letter spacing (640x400 at 70 Hz), its aspect; off: every "
     "file blinks and has 9-dot cells",
     "on"},
    {"--aspect", "4:3|square", OptionGroup::Rendering, kViewerOptions,
     "sdl: the picture stretched to a monitor's 4:3, or square pixels, whatever the file's "
     "SAUCE aspect flag says (screenshots and exports stay one pixel a dot)",
     "the SAUCE flag, else 4:3"},
    {"--jobs", "N", OptionGroup::Rendering, kViewerOptions,
     "--export: draw N files at once, 1 to 1024 (the images are the same whatever N)", "one a processor"},
    {"--music", "FILE", OptionGroup::Sound, kViewerOptions,
     "the music module played when the current directory has no zelmuk.hsc; --music= plays "
     "none",
     "the installed zelmuk.hsc"},
    {"--volume", "0..100", OptionGroup::Sound, kViewerOptions,
     "the sound's volume in percent, linear on the samples (50 halves them); 0 is silence and "
     "keeps the music's time without playing it. In the window, Ctrl+Alt+Up and Down (or the "
     "keyboard's volume keys) change it by 10, Ctrl+Alt+M (or Mute) mutes",
     "100"},
    {"--keys", "SCRIPT", OptionGroup::Headless, kAllOptions,
     "keys to type; tokens @N (at frame N), +N (N frames later), Esc Enter Space Tab "
     "Backspace Up Down Left Right PgUp PgDn Home End Ins Del F1..F12 Shift Ctrl Alt "
     "Ctrl-Break, or one printable character. Each key is held about 100 ms (7 frames), as a "
     "tap is, and the next follows its release: keys scripted closer together wait their turn",
     "none"},
    {"--shot", "FRAME:FILE", OptionGroup::Headless, kAllOptions,
     "the picture of frame FRAME as PNG (- for standard output); repeatable", "none"},
    {"--border", "", OptionGroup::Headless, kAllOptions,
     "screenshots with the overscan border around the text (738x415 for 720x400)", "the text area alone"},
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
     "does not hold",
     "200000"},
    {"--no-config", "", OptionGroup::Other, kAllOptions,
     "read no config file ($XDG_CONFIG_HOME/textmode-art/config, else "
     "~/.config/textmode-art/config: lines \"name = value\" or \"name\" for a long option, "
     "# comments; the command line wins; the outputs and actions of one run, export frames "
     "keys shot dump frame-log wav max-frames pacing-log help version, belong on the command line)",
     "read it when it is there"},
    {"--help", "", OptionGroup::Other, kAllOptions, "show this help and exit", ""},
    {"--version", "", OptionGroup::Other, kAllOptions, "show the program's version and exit", ""},
};

// The options that act on one run only: outputs and actions, which a config
// file would repeat on every later run. They belong on the command line; the
// config file holds lasting preferences (front end, drives, rendering,
// sound).
constexpr std::string_view kCommandLineOnly[] = {
    "--no-config", "--help",      "--version", "--export",     "--frames",     "--shot",
    "--dump",      "--frame-log", "--wav",     "--pacing-log", "--max-frames", "--keys",
};

const OptionEntry* findOption(std::string_view name) {
  for (const OptionEntry& entry : kOptionEntries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// `text` in lines of at most `width` characters, each after `indent`
// spaces but the first, which goes on after `start` characters.
void wrap(std::string& out, std::string_view text, std::size_t start, std::size_t indent, std::size_t width) {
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

namespace {

// One "--name[=value]" into `options`; an error names what is wrong. A
// config file line may name an option of the other program only: it is
// passed over.
std::optional<OptionError> applyOption(Options& options, std::string_view argument, unsigned programs,
                                       bool fromConfig) {
  const std::size_t equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  const bool hasValue = equals != std::string_view::npos;
  const std::string_view value = hasValue ? argument.substr(equals + 1) : std::string_view{};

  // The help's table knows every option and whether it takes a value.
  const OptionEntry* const entry = findOption(name);
  if (entry == nullptr) return OptionError{"unknown option " + std::string(argument)};
  // An option of the other program.
  if ((entry->programs & programs) == 0) {
    if (fromConfig) return std::nullopt;  // the config file serves both programs
    return OptionError{std::string(name) + " is an option of " +
                       (entry->programs == kViewerOptions ? "the viewer" : "logoshow") + " only"};
  }
  if (name == "--size") {
    // Thumbnails are 128 to 1024 pixels; 4096 is room enough for a poster.
    const auto size = hasValue ? parseUnsigned<unsigned>(value) : std::nullopt;
    if (!size || *size < 1 || *size > 4096) return badValue(argument, "expected 1 to 4096 pixels");
    options.exportSize = *size;
    return std::nullopt;
  }
  if (name == "--jobs") {
    const auto jobs = hasValue ? parseUnsigned<unsigned>(value) : std::nullopt;
    if (!jobs || *jobs < 1 || *jobs > 1024) return badValue(argument, "expected 1 to 1024");
    options.exportJobs = *jobs;
    return std::nullopt;
  }

  // Options without a value.
  if (entry->value.empty()) {
    if (hasValue) return badValue(argument, "takes no value");
    if (name == "--help") options.help = true;
    if (name == "--version") options.version = true;
    if (name == "--no-archives") options.archives = false;
    if (name == "--fullscreen") options.fullscreen = true;
    if (name == "--first-screen") options.firstScreen = true;
    if (name == "--border" || name == "--no-border") options.border = name == "--border";
    return std::nullopt;
  }

  if (!hasValue) return badValue(argument, "needs a value (" + std::string(name) + "=...)");
  if (name == "--music") {
    options.musicModule = std::filesystem::path(std::string(value));
    return std::nullopt;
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
    if (value.size() < 3 || value[1] != ':' || !std::isalpha(static_cast<unsigned char>(value[0]))) {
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
  } else if (name == "--baud") {
    if (value == "off" || value == "auto") {
      options.art.baud.mode = value == "off" ? ansi::Baud::Mode::Off : ansi::Baud::Mode::Auto;
    } else {
      const auto rate = parseUnsigned<uint32_t>(value);
      if (!rate || *rate < 300 || *rate > 115200) {
        return badValue(argument, "expected off, auto or 300 to 115200 bits a second");
      }
      options.art.baud = {ansi::Baud::Mode::Rate, *rate};
    }
  } else if (name == "--volume") {
    const auto volume = parseUnsigned<unsigned>(value);
    if (!volume || *volume > 100) return badValue(argument, "expected 0 to 100");
    options.volume = *volume;
  } else if (name == "--frames") {
    if (!value.ends_with('/')) return badValue(argument, "expected a folder ending in /");
    options.framesFolder = std::filesystem::path(std::string(value));
  } else if (name == "--rows") {
    const auto rows = parseRowLimit(value);
    if (!rows) {
      return badValue(argument, "expected all or " + std::to_string(ansi::kMinRowLimit) + " to " +
                                    std::to_string(ansi::kMaxRowLimit) + " rows");
    }
    options.art.rowLimit = *rows;
  } else if (name == "--width") {
    // 510 columns are a row pitch of 255 words, the most the CRT
    // controller's offset register holds.
    const auto columns = parseUnsigned<uint16_t>(value);
    if (!columns || *columns < 80 || *columns > 510) return badValue(argument, "expected 80 to 510 columns");
    options.art.width = *columns;
  } else if (name == "--line-ends") {
    if (value != "dos" && value != "auto") return badValue(argument, "expected dos or auto");
    options.art.lineEnds = value == "auto" ? ansi::LineEnds::Auto : ansi::LineEnds::Dos;
  } else if (name == "--sauce-flags") {
    if (value != "on" && value != "off") return badValue(argument, "expected on or off");
    options.art.sauceFlags = value == "on";
  } else if (name == "--aspect") {
    if (value != "4:3" && value != "square") return badValue(argument, "expected 4:3 or square");
    options.art.aspect = value == "square" ? ansi::Aspect::Square : ansi::Aspect::Legacy;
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
  return std::nullopt;
}

}  // namespace

std::variant<Options, OptionError> parseOptions(std::span<const std::string_view> arguments, unsigned programs) {
  return parseOptions(Options{}, arguments, programs);
}

std::variant<Options, OptionError> parseOptions(Options options, std::span<const std::string_view> arguments,
                                                unsigned programs) {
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
    if (auto error = applyOption(options, argument, programs, false)) return *error;
  }
  return options;
}

bool skipsConfig(std::span<const std::string_view> arguments) {
  for (const std::string_view argument : arguments) {
    if (argument == "--") return false;
    if (argument == "--no-config") return true;
  }
  return false;
}

std::optional<std::filesystem::path> configFilePath(const char* xdgConfigHome, const char* home) {
  // XDG base directories: a relative XDG_CONFIG_HOME is invalid
  // and ignored.
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
    return std::filesystem::path(xdgConfigHome) / "textmode-art" / "config";
  }
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".config" / "textmode-art" / "config";
  return std::nullopt;
}

std::variant<Options, OptionError> parseConfig(std::string_view text, unsigned programs) {
  Options options;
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
    line = trim(line);
    if (line.empty() || line.front() == '#') continue;
    const auto failure = [lineNumber](const std::string& what) {
      return OptionError{"config:" + std::to_string(lineNumber) + ": " + what};
    };
    const std::size_t equals = line.find('=');
    const std::string_view name = trim(line.substr(0, equals));
    if (name.empty() || name.starts_with("-") || name.find_first_of(" \t") != std::string_view::npos) {
      return failure("expected \"name = value\" or \"name\", not \"" + std::string(line) + "\"");
    }
    if (findOption("--" + std::string(name)) == nullptr) return failure("unknown option " + std::string(name));
    std::string argument = "--" + std::string(name);
    if (std::find(std::begin(kCommandLineOnly), std::end(kCommandLineOnly), argument) != std::end(kCommandLineOnly)) {
      return failure(std::string(name) + " belongs on the command line");
    }
    if (equals != std::string_view::npos) argument += "=" + std::string(trim(line.substr(equals + 1)));
    if (auto error = applyOption(options, argument, programs, true)) {
      std::string what = error->message;
      // The option as the file names it, not as the command line would.
      if (what.starts_with("bad option ")) what = "bad value: " + what.substr(11);
      return failure(what);
    }
  }
  return options;
}

std::variant<Options, OptionError> parseOptionsWithConfig(std::span<const std::string_view> arguments,
                                                          unsigned programs,
                                                          const std::optional<std::string>& configText) {
  if (!configText) return parseOptions(arguments, programs);
  auto fromConfig = parseConfig(*configText, programs);
  if (const auto* error = std::get_if<OptionError>(&fromConfig)) return *error;
  return parseOptions(std::move(std::get<Options>(fromConfig)), arguments, programs);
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
