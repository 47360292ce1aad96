// SIGINT, SIGTERM and SIGHUP as requests to stop the program, not as a kill:
// the front ends notice them at the next frame and end the run in order, so
// that every output is written, with the exit code 128 + the signal's number.
//
// A stop is bounded in time whatever the machine is doing: a watchdog thread
// wakes with the first request and, should the process still be running
// `kStopBoundNs` later (a DOS call that does not come back to the front end,
// an output that blocks), gives the terminal back through the restore hook
// and ends the process with the request's exit code. A second request ends
// it at once.
#pragma once

#include <cstdint>

namespace frontend {

inline constexpr uint64_t kStopBoundNs = 400'000'000;

// Installs the handlers and starts the watchdog (once per process).
void installStopSignalHandlers();

// The number of stop signals received since the last call, which resets it.
int takeStopSignals();

// Whether a stop signal has come since the last takeStopSignals(), without
// taking it: a write blocked on a pipe gives up on it, and the front end
// still sees the signal at its next frame.
bool stopRequested();

// The exit code of the first stop request (128 + N for signal N), or 0 when
// none has come. Not reset by takeStopSignals().
int stopExitCode();

// The message of the first stop request, or null (signals have none).
const char* stopMessage();

// A stop requested by the front end itself, as a signal would (the
// terminal's second Ctrl-C): `message` (a static string) is written to
// standard error when the watchdog has to end the process. Async-signal-safe.
void requestStop(int exitCode, const char* message);

// What gives the terminal back before the watchdog ends the process (null:
// nothing to give back). It runs on the watchdog's thread while the main
// thread may be anywhere, so it must be async-signal-safe and idempotent.
void setStopRestore(void (*restore)());

// A temporary file that the watchdog removes should it end the process
// before the file is renamed into place or removed, so that a forced stop
// leaves no half-written output behind. Gives the file's slot (-1 when all
// are taken or the path is too long: the file is then only removed by its
// owner).
int keepTemporaryFile(const char* path);
// The file is in place or gone: the slot is free again (nothing for -1).
void forgetTemporaryFile(int slot);

}  // namespace frontend
