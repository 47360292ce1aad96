// SIGINT, SIGTERM and SIGHUP as requests to stop the program, not as a kill: the
// front ends notice them at the next frame and end the run in order, so
// that every output is written.
#pragma once

namespace frontend {

// Installs the handlers (once per process).
void installStopSignalHandlers();

// The number of stop signals received since the last call, which resets it.
int takeStopSignals();

// Whether a stop signal has come since the last takeStopSignals(), without
// taking it: a write blocked on a pipe gives up on it, and the front end
// still sees the signal at its next frame.
bool stopRequested();

}  // namespace frontend
