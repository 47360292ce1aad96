// The terminal as the terminal front end holds it: raw mode and the
// alternate screen taken and given back, and the signals that concern them
// (a fatal signal gives the terminal back first, a stop gives it back and a
// continue takes it again, a resize asks for a redraw). Process-wide: the
// handlers and the stop watchdog reach it from outside the machine's thread.
#pragma once

#include <cstddef>

namespace frontend::terminal_mode {

// Reads the terminal's settings and makes the raw ones from them; false
// when standard input's settings cannot be read.
bool readModes();
// Takes the terminal (raw mode, the alternate screen, no cursor, no
// auto-wrap), and gives it back; async-signal-safe, idempotent.
void enter();
void leave();
bool active();
// The handlers of the fatal, stop, continue and resize signals (and the
// exit and stop-watchdog hooks that give the terminal back).
void installHandlers();
void removeHandlers();
// After a continue the terminal is taken again here, on the machine's
// thread; true when the picture must be drawn again (a continue or resizes
// since the last call).
bool takeRedraw();
// write() to standard output until done; async-signal-safe.
void writeAll(const char* data, std::size_t length);

}  // namespace frontend::terminal_mode
