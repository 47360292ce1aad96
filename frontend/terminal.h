// The terminal front end: the emulated PC in a text terminal, in real time.
//
// The frame is drawn as 80x25 character cells (terminal_screen.h) with
// 24-bit colour, centred in the terminal's alternate screen with the cursor
// hidden; each frame sends only the cells that changed, in one write. Keys
// come from the terminal in raw mode (terminal_input.h); a terminal sends no
// key releases, so every key is typed (pressed, then released a moment
// later). Ctrl-C presses Ctrl-Break; a second Ctrl-C when the program has
// not ended a second after the first stops the run.
//
// Frames are paced by machine time against real time, sleeping in poll on
// the terminal's input, so input is taken as it comes; while the program
// waits for a key the machine sleeps several frames at a time. Sound plays
// through SDL's audio device when there is one.
//
// The terminal is given back as it was found (modes, cursor, colours, the
// normal screen) on every way out: the end of the run, exceptions, exit(),
// abort(), and SIGINT, SIGTERM, SIGHUP, SIGQUIT (restored, then the signal
// takes its default course). SIGTSTP gives the terminal back while stopped and takes
// it again on continue. A terminal smaller than 80x25 is refused at the
// start; one made smaller during the run shows a notice until it is large
// enough again.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/pacer.h"
#include "frontend/sdl_audio.h"
#include "frontend/terminal_input.h"
#include "frontend/terminal_screen.h"
#include "platform/emulated/emulated_pc.h"

namespace frontend {

class TerminalHost final : public platform::emulated::Host {
 public:
  TerminalHost() = default;
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Takes the terminal (stdin and stdout) and, if there is one, the audio
  // device; false with a message, the terminal untouched, when stdin or
  // stdout is no terminal or the terminal is smaller than 80x25.
  bool open(platform::emulated::EmulatedPc& pc, std::string& error);
  void frameScannedOut(platform::emulated::EmulatedPc& pc,
                       const platform::emulated::ScannedFrame& frame) override;
  // Stops the audio and gives the terminal back. Safe to call more than once.
  void close();

 private:
  using Clock = std::chrono::steady_clock;

  void pace(platform::emulated::EmulatedPc& pc);
  // Waits up to `until` for input, taking what comes; returns at `until`.
  void waitForInput(platform::emulated::EmulatedPc& pc, Clock::time_point until);
  // Both true when a key went to the PC.
  bool readInput(platform::emulated::EmulatedPc& pc);
  bool deliver(platform::emulated::EmulatedPc& pc);
  void checkSize();
  void send(const std::string& bytes);

  bool open_ = false;
  SdlAudioOutput audio_;
  TerminalInputDecoder decoder_;
  std::vector<TerminalKey> keys_;
  platform::emulated::TextScan scan_;
  TerminalPicture picture_{};
  TerminalPainter painter_;
  std::string output_;
  bool tooSmall_ = false;
  bool tooSmallShown_ = false;
  int columns_ = 0;
  int rows_ = 0;

  // A terminal is slower to draw; it resynchronises only after half a second.
  RealTimePacer pacer_{std::chrono::milliseconds(500)};

  bool breakPressed_ = false;
  Clock::time_point breakPressedAt_;
};

}  // namespace frontend
