// Puts a program together with the emulated PC and a front end: reads the
// platform options, builds the machine (drives, start directory, command
// tail, music kit), runs the program's entry and turns the way it ended into
// the process's exit code.
#pragma once

#include <functional>
#include <string_view>

#include "ansi/settings.h"
#include "frontend/export.h"
#include "frontend/options.h"
#include "platform/exit_codes.h"
#include "platform/host.h"
#include "platform/pc.h"

namespace frontend {

struct ProgramInfo {
  std::string_view name;     // "viewer": the window title, messages, --version
  std::string_view summary;  // one line for --help
  std::string_view usage;    // the program's own arguments for --help ("[FILE | DIR\\MASK]")
  // The program's logic, given the host beside the PC and the settings that
  // go beyond the plain rules.
  std::function<void(platform::Pc&, platform::Host&, const ansi::Settings&)> entry;
  bool drawsArtFiles = false;  // takes --export (the viewer)
  // The music module the program loads from the current directory, if any:
  // the installed copy (or --music=FILE) stands in for it when that is missing.
  std::string_view musicFile = {};
  unsigned options = kAllOptions;  // whose options it takes and lists in --help
  // Draws one art file (its DOS name) as the program plays it, without a
  // view: the frames of --export --frames.
  ArtPlayer playArt = {};
  // How many words of its command tail the program reads, and what it takes
  // there ("the viewer takes one file, folder or mask"): the words beyond
  // them are named as ignored. Empty: the program reads them all.
  std::size_t argumentsRead = 0;
  std::string_view argumentsTaken = {};
};

// Exit codes besides the program's own (platform/exit_codes.h has them all).
inline constexpr int kBadOptionExitCode = platform::kExitBadUsage;

// The whole run; returns the process exit code.
int runProgram(const ProgramInfo& program, int argc, char** argv);

}  // namespace frontend
