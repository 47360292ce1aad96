#include "frontend/runner.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "frontend/command_tail.h"
#include "frontend/export.h"
#include "frontend/frontend.h"
#include "frontend/host_channel.h"
#include "frontend/message_text.h"
#include "frontend/options.h"
#include "frontend/output_file.h"
#include "frontend/stop_signal.h"
#include "frontend/title.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/music/music_files.h"
#include "platform/emulated/music/music_kit.h"

#ifndef TMA_VERSION
#define TMA_VERSION "unknown"
#endif

namespace frontend {
namespace {

namespace fs = std::filesystem;
using platform::emulated::EmulatedPc;
// How much of a cut command line the message quotes: its last characters.
constexpr std::size_t kTailEndShown = 20;
using platform::emulated::EmulatedPcConfig;
using platform::emulated::MachineStop;

// A message for the user, prefixed with the program's name, the names in it
// shown with their control bytes escaped.
void say(const ProgramInfo& program, std::string_view message) { writeMessage(std::cerr, program.name, message); }

void printHelp(const ProgramInfo& program) {
  std::cout << "Usage: " << program.name << " [options]";
  if (!program.usage.empty()) std::cout << " [--] " << program.usage;
  std::cout << "\n"
            << program.summary << "\n\n"
            << "The program runs as a DOS program on an emulated VGA PC.";
  if (!program.usage.empty()) {
    std::cout << " Host paths (with a\n\"/\") are given to it as DOS paths on the mapped drives.";
  }
  std::cout << "\n\n" << optionsHelp(program.options);
}

bool isInside(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// The drives as absolute host folders, C: being "/" unless mapped; nothing
// (with a message) when a mapping names no folder.
std::optional<std::map<char, fs::path>> resolveDrives(const ProgramInfo& program, const Options& options,
                                                      const fs::path& cwd) {
  std::map<char, fs::path> drives;
  for (const auto& [letter, folder] : options.machine.drives) {
    const fs::path absolute = (folder.is_absolute() ? folder : cwd / folder).lexically_normal();
    std::error_code error;
    if (!fs::is_directory(absolute, error)) {
      say(program, "bad option --drive=" + std::string(1, letter) + ":" + folder.string() + ": no such folder");
      return std::nullopt;
    }
    drives[letter] = absolute;
  }
  if (!drives.contains('C')) drives['C'] = "/";
  return drives;
}

// The options that only one front end acts on, named when another runs.
void warnAboutUnusedOptions(const ProgramInfo& program, const Options& options, FrontendKind kind) {
  if (kind != FrontendKind::Headless) {
    if (asksForHeadless(options.headless)) {
      say(program,
          "--keys, --shot, --dump, --frame-log, --wav and --max-frames apply to "
          "--frontend=headless only");
    }
  }
  if (kind != FrontendKind::Sdl && (options.window.scale != 1 || options.window.fullscreen)) {
    say(program, "--scale and --fullscreen apply to --frontend=sdl only");
  }
}

EmulatedPcConfig machineConfig(const ProgramInfo& program, const Options& options, std::map<char, fs::path> drives,
                               fs::path startDirectory, platform::emulated::MusicNotice musicNotice) {
  EmulatedPcConfig config;
  if (options.machine.portCostNs) config.portCostNs = *options.machine.portCostNs;
  config.dos.drives = std::move(drives);
  config.dos.startDirectory = std::move(startDirectory);
  config.dos.archivesAsDirectories = options.machine.archives;
  // The program runs from the data folder, as a DOS program from its own
  // folder: its font files lie in FONTS\ beside it.
  config.dos.programFolder = platform::emulated::programDataFolder();
  config.programFile.clear();
  for (const char c : program.name)
    config.programFile += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  config.programFile += ".EXE";
  const platform::emulated::FallbackModule fallbackModule{
      std::string(program.musicFile), options.machine.musicModule.value_or(platform::emulated::defaultHscModulePath())};
  config.musicKitFactory = [fallbackModule, musicNotice](platform::emulated::DosFileReader reader) {
    return platform::emulated::makeAdplugMusicKit(std::move(reader), fallbackModule, musicNotice);
  };
  return config;
}

// Why the module that --music names cannot be played, or nothing when the
// kit will take it: the file is there, can be read, and passes the kit's
// own check.
std::optional<std::string> musicOptionProblem(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return "no such file or directory";
  if (fs::is_directory(status)) return "a folder, not a file";
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string(std::strerror(errno));
  // One byte beyond the largest module, so the kit's check sees one too big.
  std::vector<uint8_t> module(platform::emulated::kMaxHscModuleBytes + 1);
  in.read(reinterpret_cast<char*>(module.data()), static_cast<std::streamsize>(module.size()));
  if (in.bad()) return std::string(std::strerror(errno));
  module.resize(static_cast<std::size_t>(in.gcount()));
  if (const auto problem = platform::emulated::hscModuleProblem(module)) {
    return "not an HSC module (" + *problem + ")";
  }
  return std::nullopt;
}

// The outputs of the run that would replace one of its inputs (the art
// files named, the music module), each with its message; refused before
// anything is written.
std::vector<std::string> outputsThatAreInputs(const Options& options) {
  RunInputs inputs;
  for (const std::string& argument : options.programArguments) inputs.add(argument);
  if (options.machine.musicModule && !options.machine.musicModule->empty()) inputs.add(*options.machine.musicModule);
  std::vector<std::string> problems;
  std::string message;
  const auto check = [&](const std::string& label, const fs::path& path) {
    if (!checkOutputIsNoInput(label, path, inputs, message)) problems.push_back(message);
  };
  const auto frameLabel = [](const char* option, const FrameFile& file) {
    return std::string(option) + "=" + std::to_string(file.frame) + ":" + file.file.string();
  };
  for (const FrameFile& shot : options.headless.shots) check(frameLabel("--shot", shot), shot.file);
  for (const FrameFile& dump : options.headless.dumps) check(frameLabel("--dump", dump), dump.file);
  if (options.headless.frameLog)
    check("--frame-log=" + options.headless.frameLog->string(), *options.headless.frameLog);
  if (options.headless.wav) check("--wav=" + options.headless.wav->string(), *options.headless.wav);
  if (options.window.pacingLog) check("--pacing-log=" + options.window.pacingLog->string(), *options.window.pacingLog);
  return problems;
}

// Runs the entry; the exit code from the way it ended. `beforeMessage` runs
// before a message is written (the terminal front end gives the screen back).
int runEntry(const ProgramInfo& program, const Options& options, EmulatedPc& pc, HostChannel& channel,
             const std::function<void()>& beforeMessage = {}) {
  try {
    program.entry(pc, channel, options.art);
    return 0;
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  } catch (const MachineStop& stop) {
    if (beforeMessage) beforeMessage();
    if (!stop.message.empty()) say(program, stop.message);
    return stop.exitCode;
  }
}

// A run ended by a stop request (a signal; the terminal's second Ctrl-C)
// ends with that request's code, 128 + N for signal N, whatever the front
// end made of the stop.
int withStopRequest(int code) {
  const int stop = stopExitCode();
  return stop != 0 ? stop : code;
}

// The lines the program left for the host (the viewer's closing banner), on
// standard output once the front end has given the terminal back, since the
// emulated screen closes with the program; on standard error when an output
// goes to standard output, which then carries that output's bytes only.
int printHostNotices(const HostChannel& channel, int code, bool standardOutputTaken = false) {
  std::ostream& out = standardOutputTaken ? std::cerr : std::cout;
  for (const std::string& line : channel.notices()) out << messageText(line) << '\n';
  out.flush();
  return code;
}

// The run's exit code once its outputs are closed: an output that could not
// be written turns any ending into 4, except a stop signal's, which says
// why the outputs are short.
int withOutputs(int code, bool outputsWritten) {
  if (outputsWritten || platform::isSignalExitCode(code)) return code;
  return platform::kExitOutputFailed;
}

// The words of a DOS command tail as the program's arguments count them:
// runs of characters above 20h.
std::vector<std::string> tailWords(std::string_view tail) {
  std::vector<std::string> words;
  bool inWord = false;
  for (const char c : tail) {
    const bool blank = static_cast<unsigned char>(c) <= 0x20;
    if (!blank && !inWord) words.emplace_back();
    if (!blank) words.back() += c;
    inWord = !blank;
  }
  return words;
}

// True when `path` is there on the host but is neither a regular file nor a
// folder (a FIFO, a device, a socket): DOS shows no such entry.
bool isSpecialFile(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status);
}

// Each line of `lines` as a message.
void sayLines(const ProgramInfo& program, std::string_view lines) {
  while (!lines.empty()) {
    const std::size_t end = std::min(lines.find('\n'), lines.size());
    say(program, lines.substr(0, end));
    lines.remove_prefix(std::min(end + 1, lines.size()));
  }
}

// The program's hints on standard error as they come, except while the
// terminal front end has the screen: then they wait until it has given the
// terminal back.
class HintOutput {
 public:
  explicit HintOutput(const ProgramInfo& program) : program_(program) {}
  void hold() { holding_ = true; }
  void say(std::string text) {
    if (holding_) {
      held_.push_back(std::move(text));
    } else {
      frontend::say(program_, text);
    }
  }
  void release() {
    holding_ = false;
    for (const std::string& line : held_) frontend::say(program_, line);
    held_.clear();
  }

 private:
  const ProgramInfo& program_;
  bool holding_ = false;
  std::vector<std::string> held_;
};

// What every front end's run is: open it, run, give the terminal back (and
// the hints held meanwhile), finish; the notices come last.
int runOn(const ProgramInfo& program, FrontEnd& frontEnd, const HostChannel& channel, HintOutput& hints) {
  if (const auto failure = frontEnd.open()) {
    sayLines(program, failure->message);
    return failure->exitCode;
  }
  const int code = frontEnd.run();
  frontEnd.releaseTerminal();
  hints.release();
  const bool written = frontEnd.finish();
  return printHostNotices(channel, withOutputs(code, written), frontEnd.takesStandardOutput());
}

// The DOS form of a host path on `pc`'s drives, with a final backslash when
// DOS lists the file it names as a directory: an art pack, unless
// --no-archives shows packs as files.
std::optional<std::string> dosFormForHost(EmulatedPc& pc, const fs::path& hostPath) {
  std::optional<std::string> dos = pc.fileSystem().dosPathForHost(hostPath);
  if (!dos || dos->ends_with('\\') || dos->find_first_of("*?") != std::string::npos) return dos;
  platform::DosSearchRecord record;
  if (pc.fileSystem().findFirst(*dos, platform::kAttrDirectory, record) == 0 &&
      (record.attribute & platform::kAttrDirectory) != 0) {
    dos->push_back('\\');
  }
  return dos;
}

// The command tail for the program's arguments, with what the user should
// know of it said; nothing (said) when it cannot be made.
std::optional<CommandTail> commandTailFor(const ProgramInfo& program, const Options& options, const fs::path& cwd,
                                          EmulatedPc& pc) {
  auto tail = buildCommandTail(options.programArguments, cwd,
                               [&pc](const fs::path& hostPath) { return dosFormForHost(pc, hostPath); });
  if (const auto* error = std::get_if<CommandTailError>(&tail)) {
    say(program, error->message);
    return std::nullopt;
  }
  CommandTail& made = std::get<CommandTail>(tail);
  if (made.truncated) {
    say(program, "the arguments are longer than the " + std::to_string(kMaxCommandTail) +
                     " characters of a DOS command line; the program gets them cut after \"" +
                     made.tail.substr(kMaxCommandTail - kTailEndShown) + "\"");
  }
  // The words beyond those the program reads (the viewer reads the first,
  // logoshow none) are named, since the program never sees them.
  const std::vector<std::string> words = tailWords(made.tail);
  if (!program.argumentsTaken.empty() && words.size() > program.argumentsRead) {
    std::string ignored = words[program.argumentsRead];
    for (std::size_t i = program.argumentsRead + 1; i < words.size(); ++i) ignored += " " + words[i];
    say(program, ignored + ": ignored; " + std::string(program.argumentsTaken));
  }
  return std::move(made);
}

// A hint as the user reads it: in UTF-8, a file named on the command line
// named as the user gave it. A FIFO, device or socket named to be shown is
// no entry at all to DOS, and the program's hint says "no such file or
// directory"; the host knows that it is there, and says what it is instead.
std::function<std::string(std::string_view)> hintWording(const ProgramInfo& program, const Options& options,
                                                         const CommandTail& tail) {
  const std::vector<std::string> words = tailWords(tail.tail);
  std::string unlistedArgument;
  if (program.drawsArtFiles && !words.empty() && isSpecialFile(options.programArguments.front())) {
    unlistedArgument = words.front() + ": no such file or directory";
  }
  std::string given = words.empty() ? std::string() : words.front();
  return [tail, unlistedArgument, given](std::string_view line) {
    const std::string text = utf8FromCp437(line);
    if (!unlistedArgument.empty() && text.starts_with(unlistedArgument)) {
      return given + ": not a regular file" + text.substr(unlistedArgument.size());
    }
    return hintAsGiven(line, tail);
  };
}

// The run on the emulated PC: the machine, the command tail, the front end.
int runOnMachine(const ProgramInfo& program, const Options& options, const Options& given,
                 std::map<char, fs::path> drives, const fs::path& startDirectory, const fs::path& cwd) {
  if (const std::vector<std::string> problems = outputsThatAreInputs(options); !problems.empty()) {
    for (const std::string& problem : problems) say(program, problem);
    return platform::kExitOutputFailed;
  }
  // From here on a stop signal is taken up by the machine's next frame, so
  // the handlers go in before anything slow (the display, the music).
  installStopSignalHandlers();

  HostChannel channel;
  EmulatedPc pc(machineConfig(program, options, std::move(drives), startDirectory,
                              [&channel](std::string_view line) { channel.hostLine(line); }));
  const std::optional<CommandTail> tail = commandTailFor(program, options, cwd, pc);
  if (!tail) return kBadOptionExitCode;
  const auto hintText = hintWording(program, options, *tail);
  // --music= asks for no music: nothing to check.
  if (options.machine.musicModule && !options.machine.musicModule->empty() && !program.musicFile.empty()) {
    if (const auto problem = musicOptionProblem(*options.machine.musicModule)) {
      say(program, "--music=" + options.machine.musicModule->string() + ": " + *problem + "; it is not played");
    }
  }
  pc.setCommandTail(tail->tail);
  pc.setVolume(options.machine.volume);

  HintOutput hints(program);
  const MachineEntry entry = [&](const std::function<void()>& beforeMessage) {
    return withStopRequest(runEntry(program, options, pc, channel, [&] {
      beforeMessage();
      hints.release();
    }));
  };
  auto chosen = chooseFrontEnd(options, MachineRun{pc, channel, std::string(program.name), entry});
  if (const auto* failure = std::get_if<FrontEnd::Failure>(&chosen)) {
    sayLines(program, failure->message);
    return failure->exitCode;
  }
  auto& [frontEnd, kind] = std::get<ChosenFrontEnd>(chosen);
  warnAboutUnusedOptions(program, given, kind);
  // The hints' names are the program's, in code page 437; no control byte
  // of theirs reaches the terminal.
  if (kind == FrontendKind::Terminal) hints.hold();
  // Each hint also where the user looks: the window's or terminal's notice.
  channel.setHintSink([&](std::string_view line) {
    std::string text = hintText(line);
    channel.showHint(text);
    hints.say(std::move(text));
  });
  return runOn(program, *frontEnd, channel, hints);
}

}  // namespace

namespace {

// --help, --version and --font=list: answered on standard output, nothing
// run; true when one was asked for.
bool answersAtOnce(const ProgramInfo& program, const Options& options) {
  if (options.help) {
    printHelp(program);
  } else if (options.version) {
    std::cout << program.name << ' ' << TMA_VERSION << '\n';
  } else if (options.listFonts) {
    printFontList(std::cout);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int runProgram(const ProgramInfo& program, int argc, char** argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  std::optional<fs::path> configPath;
  std::optional<std::string> configText;
  if (!readConfigFile(program.name, arguments, configPath, configText)) return kBadOptionExitCode;
  std::vector<ConfigNotice> configIgnored;
  auto parsed = parseOptionsWithConfig(arguments, program.options, configText, &configIgnored);
  for (const ConfigNotice& ignored : configIgnored) {
    say(program, configPath->string() + ":" + std::to_string(ignored.line) + ": " + ignored.what + "; line ignored");
  }
  if (const auto* error = std::get_if<OptionError>(&parsed)) {
    say(program, error->message);
    std::cerr << "Try '" << program.name << " --help'.\n";
    return kBadOptionExitCode;
  }
  Options& options = std::get<Options>(parsed);
  // What the command line alone asks for: a lasting preference in the config
  // file that this run has no use for (a window's scale in a terminal run)
  // is no mistake to point out, one on the command line is.
  const auto commandLineOnly = parseOptions(arguments, program.options);
  const Options& given =
      std::holds_alternative<Options>(commandLineOnly) ? std::get<Options>(commandLineOnly) : options;
  // A script or an output of the headless runner, with no front end named on
  // the command line, asks for that runner (over the config file's front
  // end too): a window would ignore them and run until it is closed.
  if (given.frontend == FrontendKind::Automatic && asksForHeadless(options.headless)) {
    options.frontend = FrontendKind::Headless;
  }
  if (answersAtOnce(program, options)) return 0;

  try {
    std::error_code cwdError;
    const fs::path cwd = fs::current_path(cwdError);
    if (cwdError) {
      say(program, "cannot read the current directory: " + cwdError.message());
      return kBadOptionExitCode;
    }
    auto drives = resolveDrives(program, options, cwd);
    if (!drives) return kBadOptionExitCode;
    // DOS starts in the process's directory; one that lies on no drive
    // starts at the root of C:.
    fs::path startDirectory = cwd;
    bool onDrive = false;
    for (const auto& [letter, folder] : *drives) onDrive = onDrive || isInside(cwd, folder);
    if (!onDrive) {
      startDirectory = drives->at('C');
      say(program, "the current directory lies on no DOS drive; starting in C:\\");
    }

    if (options.exporting.target) {
      if (!program.drawsArtFiles) {
        say(program, "--export applies to the viewer only");
        return kBadOptionExitCode;
      }
      ExportSettings exportSettings{*drives, cwd, options.machine.archives};
      exportSettings.art = options.art;
      exportSettings.playArt = program.playArt;
      const HostChannel nothingShown;
      HintOutput noHints(program);
      return runOn(
          program,
          *exportFrontEnd(program.name, options.exporting, options.programArguments, std::move(exportSettings)),
          nothingShown, noHints);
    }
    if (given.exporting.fontWidth || given.exporting.size || given.exporting.firstScreen ||
        given.exporting.framesFolder || given.exporting.jobs) {
      say(program, "--font-width, --size, --first-screen, --frames and --jobs apply to --export only");
    }
    return runOnMachine(program, options, given, std::move(*drives), startDirectory, cwd);
  } catch (const std::exception& failure) {
    // Nothing the program does should come here; say what happened rather
    // than end without a word.
    say(program, std::string("internal error: ") + failure.what());
    return platform::kExitFailure;
  }
}

}  // namespace frontend
