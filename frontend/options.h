// The platform's command-line options.
//
// They come before the program's own arguments and are consumed by the
// platform; the program sees only what is left, as its DOS command tail.
// Every argument that starts with "-" is a platform option until a bare
// "--", after which everything belongs to the program: "--name[=value]",
// or one of the few one-letter forms ("-h", "-V"); any other "-x" is an
// unknown option, not a name for the program.
#pragma once

#include <ostream>
#include <span>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ansi/settings.h"
#include "frontend/key_script.h"

namespace frontend {

enum class FrontendKind { Automatic, Sdl, Terminal, Headless };

// A file to write when a given frame has been scanned out.
struct FrameFile {
  uint64_t frame = 0;
  std::filesystem::path file;
};

inline constexpr uint64_t kDefaultMaxFrames = 200000;

// The options by what they configure; each front end is given its own group.

// The emulated PC: its drives, its timing, its sound.
struct MachineOptions {
  std::map<char, std::filesystem::path> drives;  // 'C'..'Z' as given
  bool archives = true;
  std::optional<uint32_t> portCostNs;
  // --music: the host copy of the music module played when the current
  // directory has none; empty for none at all.
  std::optional<std::filesystem::path> musicModule;
  unsigned volume = 100;  // --volume: percent of the samples' amplitude
};

// The sdl window.
struct WindowOptions {
  unsigned scale = 1;
  bool fullscreen = false;
  std::optional<bool> border;                      // --border, --no-border; unset, the window shows it
  std::optional<std::filesystem::path> pacingLog;  // one line per presented frame
};

// The headless run's script and outputs.
struct HeadlessOptions {
  std::string keyScript;          // as given, for messages
  std::vector<ScriptedKey> keys;  // parsed from keyScript
  std::vector<FrameFile> shots;   // PNG screenshots
  std::vector<FrameFile> dumps;   // raw text memory
  std::optional<std::filesystem::path> frameLog;
  std::optional<std::filesystem::path> wav;
  uint64_t maxFrames = kDefaultMaxFrames;
  std::optional<bool> border;  // --border, --no-border; unset, screenshots show the text area alone
};

// --export and what shapes its images.
struct ExportOptions {
  std::optional<std::string> target;  // --export: image file, or folder ending in "/"
  std::optional<unsigned> fontWidth;  // --font-width: dots a cell in exported images
  std::optional<unsigned> size;       // --size: the exported image's longer side, scaled
  bool firstScreen = false;           // --first-screen: export rows 1-25 of columns 1-80 only
  // --rows as given (the config file or the command line): the images'
  // height too; unset, an image holds every row of its file.
  std::optional<uint32_t> rowLimit;
  // --frames=DIR/: one PNG a frame shown while a file plays.
  std::optional<std::filesystem::path> framesFolder;
  std::optional<unsigned> jobs;  // --jobs: files exported at once (default: the processors)
};

struct Options {
  FrontendKind frontend = FrontendKind::Automatic;
  MachineOptions machine;
  WindowOptions window;
  HeadlessOptions headless;
  ExportOptions exporting;
  // What the viewer's logic does beyond the plain rules (--rows, --line-ends,
  // --sauce-flags, --aspect, --width, --baud), from the config file and the
  // command line.
  ansi::Settings art;
  bool help = false;
  bool version = false;
  bool listFonts = false;  // --font=list
  std::vector<std::string> programArguments;  // what the program gets
};

struct OptionError {
  std::string message;  // names the option
};

// The programs an option belongs to, as a mask of these bits.
inline constexpr unsigned kViewerOptions = 1;
inline constexpr unsigned kLogoshowOptions = 2;
inline constexpr unsigned kAllOptions = kViewerOptions | kLogoshowOptions;

// Parses `arguments` (argv without the program name). An option that none
// of the `programs` takes is an error.
std::variant<Options, OptionError> parseOptions(std::span<const std::string_view> arguments,
                                                unsigned programs = kAllOptions);
// The same on top of `options` (what a config file gave): the command line
// wins.
std::variant<Options, OptionError> parseOptions(Options options, std::span<const std::string_view> arguments,
                                                unsigned programs);

// The most a config file may hold: 64 KiB. A config file holds a few dozen
// lasting preferences, a few KiB at the most (every option of both programs
// with a long value, drives mapped to long paths); 64 KiB is a thousand
// lines of 64 characters. A larger file is no config file (a log, a disk
// image put there by mistake, a sparse file of gigabytes), and the bound
// keeps reading it small and quick whatever is there.
inline constexpr std::size_t kMaxConfigBytes = 64 * 1024;
// How much of a line that cannot be taken a message quotes, in characters.
inline constexpr std::size_t kConfigLineQuoted = 40;

// A line of the config file that was passed over, and why ("unknown option
// 'colour'").
struct ConfigNotice {
  std::size_t line = 0;
  std::string what;
};
struct ConfigOptions {
  Options options;
  std::vector<ConfigNotice> ignored;
};
// The config file (a UTF-8 byte-order mark at its start passed over):
// lines "name = value" or "name" (a flag), any long option
// without its dashes or with them ("--rows=400"), "#" comments (at the end of
// a line too, after a blank) and blank lines passed over. An option of the
// other program only is passed over too, so one file serves both. A line
// that cannot be taken (an unknown name, a bad value, an option of the
// command line only) is passed over, and said in `ignored`, quoting its
// first kConfigLineQuoted characters (and "..." when there are more).
ConfigOptions parseConfig(std::string_view text, unsigned programs);
// Options from the config file's text (when there is one), then the command
// line over them; the command line's errors are errors, the file's lines
// passed over go to `ignored` when given.
std::variant<Options, OptionError> parseOptionsWithConfig(std::span<const std::string_view> arguments,
                                                          unsigned programs,
                                                          const std::optional<std::string>& configText,
                                                          std::vector<ConfigNotice>* ignored = nullptr);
// True when --no-config comes before the options end.
bool skipsConfig(std::span<const std::string_view> arguments);
// $XDG_CONFIG_HOME/textmode-art/config (when it is an absolute path), else
// $HOME/.config/textmode-art/config; nothing without either.
std::optional<std::filesystem::path> configFilePath(const char* xdgConfigHome, const char* home);

// The option list that --help prints for `programs`: the options they take,
// in groups, each with its default.
std::string optionsHelp(unsigned programs);

// The names ("--frontend") of the options `programs` take.
std::vector<std::string_view> optionNames(unsigned programs);

// Reads the config file unless the arguments say --no-config: its path
// and text, nothing for either when there is none; false (said on
// standard error) when it cannot be read or is larger than a config file.
bool readConfigFile(std::string_view program, std::span<const std::string_view> arguments,
                    std::optional<std::filesystem::path>& configPath, std::optional<std::string>& configText);

// --font=list: a line a font, its name (as --font and SAUCE spell it), then
// where its glyphs come from, and the face a stand-in is drawn in.
void printFontList(std::ostream& out);

}  // namespace frontend
