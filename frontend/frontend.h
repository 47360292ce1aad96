// One interface for every front end: the runner opens it, runs the program
// with it, has it give the terminal back before a message, and finishes it.
//
// sdl, terminal and headless show the emulated PC: each is the machine's
// frame host while the program's entry runs. The export draws art files on
// machines of its own. Which one runs is chosen once, by chooseFrontEnd,
// from the options and what the process has (a display, a terminal).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "frontend/export.h"
#include "frontend/host_channel.h"
#include "frontend/options.h"
#include "platform/emulated/emulated_pc.h"

namespace frontend {

class FrontEnd {
 public:
  // Why a front end could not open: the exit code and the message, a line
  // for the user each.
  struct Failure {
    int exitCode = 0;
    std::string message;
  };

  virtual ~FrontEnd() = default;
  // Takes the devices or outputs; nothing once it has them.
  virtual std::optional<Failure> open() = 0;
  // The whole run; the exit code.
  virtual int run() = 0;
  // Gives the terminal back as it was found, so that a message can be read.
  // Nothing for a front end that never took it; safe more than once.
  virtual void releaseTerminal() {}
  // Closes what open took; false when an output was lost.
  virtual bool finish() = 0;
  // True when one of its outputs goes to standard output, which then
  // carries that output's bytes only.
  virtual bool takesStandardOutput() const { return false; }
};

// The program's entry on the machine, as the runner runs it: the exit code.
// `beforeMessage` is called before a message is written.
using MachineEntry = std::function<int(const std::function<void()>& beforeMessage)>;

// What a front end that shows the machine is made with.
struct MachineRun {
  platform::emulated::EmulatedPc& pc;
  const HostChannel& channel;
  std::string programName;
  MachineEntry entry;
};

// The front end the options choose: headless or terminal when named; sdl
// when a window really opens (then open already); else, chosen by default,
// the terminal when standard input and output are terminals; else the
// failure that says why, and which front ends to try.
struct ChosenFrontEnd {
  std::unique_ptr<FrontEnd> frontEnd;
  FrontendKind kind = FrontendKind::Automatic;
};
std::variant<ChosenFrontEnd, FrontEnd::Failure> chooseFrontEnd(const Options& options, const MachineRun& run);
// True when `options` hold a key script or an output that only the headless
// runner acts on (--keys, --shot, --dump, --frame-log, --wav, --max-frames):
// with no front end named on the command line, they choose that runner.
bool asksForHeadless(const HeadlessOptions& options);

// The --export front end over the program's arguments (runExport).
std::unique_ptr<FrontEnd> exportFrontEnd(std::string_view programName, const ExportOptions& options,
                                         const std::vector<std::string>& files, ExportSettings settings);

}  // namespace frontend
