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

std::variant<Options, OptionError> parseOptions(std::span<const std::string_view> arguments) {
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

    // Options without a value.
    if (name == "--help" || name == "--version" || name == "--no-archives" ||
        name == "--fullscreen") {
      if (hasValue) return badValue(argument, "takes no value");
      if (name == "--help") options.help = true;
      if (name == "--version") options.version = true;
      if (name == "--no-archives") options.archives = false;
      if (name == "--fullscreen") options.fullscreen = true;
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

std::string platformOptionsHelp() {
  return "Platform options (before the program's arguments; \"--\" ends them):\n"
         "  --frontend=sdl|terminal|headless\n"
         "                       how the PC is shown (default: sdl with a display,\n"
         "                       else terminal)\n"
         "  --drive=X:PATH       map DOS drive X (C to Z) to a host folder; C: is /\n"
         "                       unless mapped elsewhere (repeatable)\n"
         "  --no-archives        show archives as plain files, not as directories\n"
         "  --port-cost=NS       machine time of one port access (default 1000)\n"
         "  --music=FILE         the music module played when the current directory\n"
         "                       has no zelmuk.hsc (default: the installed copy);\n"
         "                       --music= plays none\n"
         "  --scale=N            sdl: window size as a multiple of 720x540\n"
         "  --fullscreen         sdl: start in fullscreen (Alt+Enter or F11 toggles)\n"
         "  --pacing-log=FILE    sdl: a line per presented frame: its time (steady\n"
         "                       clock, nanoseconds) and the machine frame number\n"
         "  --keys=SCRIPT        headless: keys to type; tokens @N (at frame N), +N\n"
         "                       (N frames later), Esc Enter Space Tab Backspace Up Down\n"
         "                       Left Right PgUp PgDn Home End Ins Del F1..F12 Shift\n"
         "                       Ctrl Alt Ctrl-Break, or one printable character\n"
         "  --shot=FRAME:FILE    headless: the picture of frame FRAME as PNG (repeatable)\n"
         "  --dump=FRAME:FILE    headless: the 131072 bytes of text memory at frame\n"
         "                       FRAME (repeatable)\n"
         "  --frame-log=FILE     headless: per frame, its number, start address, preset\n"
         "                       row scan and DAC colour 0 (red green blue)\n"
         "  --wav=FILE           headless: the sound as 16-bit mono 48000 Hz WAV\n"
         "  --max-frames=N       headless: stop with exit code 3 after N frames, or when\n"
         "                       the program waits for a key the script does not hold\n"
         "                       (default 200000)\n"
         "  --export=OUT.png     draw the art file into a PNG image instead of showing\n"
         "                       it (viewer only); with several files, --export=DIR/\n"
         "                       writes one image each (ART.ANS to DIR/ART.ANS.png;\n"
         "                       a second ART.ANS to DIR/ART.ANS-2.png, and on);\n"
         "                       --export=- writes the image to standard output\n"
         "  --font-width=8|9     --export: 9-dot cells (720 wide, as the VGA shows\n"
         "                       them, the default) or 8-dot cells (640 wide)\n"
         "  --help               show this help\n"
         "  --version            show the program's version\n"
         "Frame 0 is the first frame shown after the program starts.\n";
}

}  // namespace frontend
