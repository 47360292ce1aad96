/*
 * Puts a window, a terminal, a headless run and an export behind one FrontEnd interface, used as
 * open, run, finish. The first three lend their host to the machine while the program's entry
 * runs; an export has no machine here and hands its work to runExport. chooseFrontEnd tries the
 * window first unless the terminal or headless was asked for, and may fall back to the terminal.
 */
#include "frontend/frontend.h"

#include <unistd.h>

#include <iostream>
#include <utility>

#include "frontend/headless.h"
#include "frontend/message_text.h"
#include "frontend/sdl.h"
#include "frontend/terminal.h"
#include "platform/exit_codes.h"

namespace frontend {

namespace {

// A front end that shows the machine: the frame host of `Host` while the
// program's entry runs.
template <typename Host>
class MachineFrontEnd : public FrontEnd {
 public:
  // The machine holds a bare pointer to host_, so it is taken back once entry returns, before this
  // object can go. The callback given to entry lets it release the terminal while still running;
  // it reaches the override of the derived class.
  int run() final {
    run_.pc.setHost(&host_);
    const int code = run_.entry([this] { releaseTerminal(); });
    run_.pc.setHost(nullptr);
    return code;
  }

 protected:
  template <typename... HostArguments>
  explicit MachineFrontEnd(const MachineRun& run, HostArguments&&... arguments)
      : run_(run), host_(std::forward<HostArguments>(arguments)...) {}

  MachineRun run_;
  Host host_;
};

class SdlFrontEnd final : public MachineFrontEnd<SdlHost> {
 public:
  SdlFrontEnd(const WindowOptions& options, ansi::Aspect aspect, const MachineRun& run)
      : MachineFrontEnd(run, options, aspect, run.programName, run.channel) {}
  std::optional<Failure> open() override {
    // chooseFrontEnd opens the window to learn whether it can be had, so a later open() on the
    // front end it returns must do nothing.
    if (open_) return std::nullopt;
    std::string error;
    open_ = host_.open(run_.pc, error);
    if (!open_) return Failure{platform::kExitFailure, error};
    return std::nullopt;
  }
  bool finish() override {
    host_.close();
    return true;
  }

 private:
  bool open_ = false;
};

class TerminalFrontEnd final : public MachineFrontEnd<TerminalHost> {
 public:
  explicit TerminalFrontEnd(const MachineRun& run) : MachineFrontEnd(run, run.programName, run.channel) {}
  std::optional<Failure> open() override {
    std::string error;
    if (!host_.open(run_.pc, error)) return Failure{platform::kExitFailure, error};
    return std::nullopt;
  }
  // Entry can ask for this before it returns, and finish() closes the host again, so
  // TerminalHost::close() has to bear a second call.
  void releaseTerminal() override { host_.close(); }
  bool finish() override {
    host_.close();
    return true;
  }
};

class HeadlessFrontEnd final : public MachineFrontEnd<HeadlessHost> {
 public:
  HeadlessFrontEnd(const HeadlessOptions& options, const MachineRun& run,
                   std::function<void(const std::string&)> report)
      : MachineFrontEnd(run, options, std::move(report)), options_(options) {}
  std::optional<Failure> open() override {
    // Checked before the host opens: two outputs on one stream would run into each other. This
    // counts as bad usage, while a host that cannot open is a failed output.
    if (outputsOnStandardOutput(options_) > 1) {
      return Failure{platform::kExitBadUsage,
                     "only one of --shot, --dump, --frame-log and --wav can go to standard output"};
    }
    std::string error;
    if (!host_.open(error)) return Failure{platform::kExitOutputFailed, error};
    return std::nullopt;
  }
  // Unlike the window and the terminal, which always report success here, the headless host can
  // fail at the end, and its result is passed on.
  bool finish() override { return host_.finish(); }
  bool takesStandardOutput() const override { return outputsOnStandardOutput(options_) > 0; }

 private:
  // Held by reference, so the caller's options must outlive this front end.
  const HeadlessOptions& options_;
};

class ExportFrontEnd final : public FrontEnd {
 public:
  ExportFrontEnd(std::string_view programName, const ExportOptions& options, const std::vector<std::string>& files,
                 ExportSettings settings)
      : programName_(programName), options_(options), files_(files), settings_(std::move(settings)) {}
  std::optional<Failure> open() override { return std::nullopt; }
  // The settings are moved out, so run() is good for one call only.
  int run() override { return runExport(programName_, options_, files_, std::move(settings_)); }
  bool finish() override { return true; }

 private:
  // The name, the options and the files are views or references to what the caller owns, which
  // must last until run() returns; only the settings are held by value.
  std::string_view programName_;
  const ExportOptions& options_;
  const std::vector<std::string>& files_;
  ExportSettings settings_;
};

}  // namespace

// maxFrames counts only when it differs from its default, so giving the default value explicitly
// does not ask for headless.
bool asksForHeadless(const HeadlessOptions& options) {
  return !options.keyScript.empty() || !options.shots.empty() || !options.dumps.empty() || options.frameLog ||
         options.wav || options.maxFrames != kDefaultMaxFrames;
}

std::variant<ChosenFrontEnd, FrontEnd::Failure> chooseFrontEnd(const Options& options, const MachineRun& run) {
  // A copy of the name, which the report lambda captures by value, since the headless front end
  // keeps that lambda after this function returns.
  const std::string name = run.programName;
  switch (options.frontend) {
    case FrontendKind::Terminal: return ChosenFrontEnd{std::make_unique<TerminalFrontEnd>(run), options.frontend};
    case FrontendKind::Headless: {
      auto report = [name](const std::string& line) { writeMessage(std::cerr, name, line); };
      return ChosenFrontEnd{std::make_unique<HeadlessFrontEnd>(options.headless, run, report), options.frontend};
    }
    case FrontendKind::Automatic:
    case FrontendKind::Sdl: break;
  }
  auto window = std::make_unique<SdlFrontEnd>(options.window, options.art.aspect, run);
  const auto noWindow = window->open();
  if (!noWindow) return ChosenFrontEnd{std::move(window), FrontendKind::Sdl};
  // The window that failed is destroyed before a terminal front end is made; noWindow holds its
  // own message and stays usable.
  window.reset();
  std::string message = "cannot open a window (" + noWindow->message + ")";
  // Standard input is tested first, so it alone is named when neither stream is a terminal.
  const char* notTerminal = !isatty(STDIN_FILENO)    ? "standard input"
                            : !isatty(STDOUT_FILENO) ? "standard output"
                                                     : nullptr;
  // A window asked for by name never falls back. Automatic falls back only when both streams are
  // terminals: with output piped, the message gives the window's error, then "and standard output
  // is not a terminal".
  if (options.frontend == FrontendKind::Sdl || notTerminal != nullptr) {
    if (options.frontend != FrontendKind::Sdl) message += " and " + std::string(notTerminal) + " is not a terminal";
    return FrontEnd::Failure{platform::kExitFailure, message + "; try --frontend=terminal or --frontend=headless"};
  }
  // Returned unopened, unlike the window above; the kind beside it tells the caller what Automatic
  // became.
  return ChosenFrontEnd{std::make_unique<TerminalFrontEnd>(run), FrontendKind::Terminal};
}

std::unique_ptr<FrontEnd> exportFrontEnd(std::string_view programName, const ExportOptions& options,
                                         const std::vector<std::string>& files, ExportSettings settings) {
  return std::make_unique<ExportFrontEnd>(programName, options, files, std::move(settings));
}

}  // namespace frontend
