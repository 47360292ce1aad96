// The exit codes of both programs, the same whatever front end shows them
// (sdl window, terminal, headless runner, --export). The programs' logic
// ends through Pc::exitProgram with its own codes (0, or the Ctrl-Break
// code); the front ends add the others.
//
//   0    normal end
//   1    the front end could not start (no display, no terminal); for
//        --export, an art file that could not be read; an internal error
//   2    bad command line or configuration (an option, a config line, a
//        drive folder that is not there, arguments that do not fit --export)
//   3    a headless run stopped by the host: --max-frames reached, or the
//        program waits for a key the script does not hold; also a terminal
//        that went away or a second Ctrl-C in it, and a window whose program
//        did not end after the request to close
//   4    an output that could not be written (--shot, --dump, --frame-log,
//        --wav, --export): a missing folder, a full disk, a FIFO or device
//        named as the file; one line on standard error names it and why
//   128+N  the run was ended by signal N: 129 SIGHUP, 130 SIGINT, 143 SIGTERM
//   255  Ctrl-Break (the viewer's break procedure)
#pragma once

#include <cstdint>

namespace platform {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitBadUsage = 2;
inline constexpr int kExitStopped = 3;
inline constexpr int kExitOutputFailed = 4;
inline constexpr uint8_t kExitCtrlBreak = 255;

// A run ended by signal `signal`, as a shell reports a process it killed.
inline constexpr int kExitSignalBase = 128;
constexpr int exitCodeForSignal(int signal) { return kExitSignalBase + signal; }
constexpr bool isSignalExitCode(int code) { return code > kExitSignalBase && code < kExitSignalBase + 65; }

}  // namespace platform
