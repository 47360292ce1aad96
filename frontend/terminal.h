// The terminal front end: the emulated PC in a text terminal, in real time.
//
// The frame is drawn as character cells (terminal_screen.h), 80 columns and
// the rows the mode has (25, or 43 and 50 in the 8x8 fonts), with 24-bit
// colour, centred in the terminal's alternate screen with the cursor
// hidden; each frame sends only the cells that changed (a picture that moved
// by whole rows is scrolled by the terminal), in one write. The codes show
// as the characters of the font the program says it has loaded
// (terminal_glyphs.h); a file that brings a font of its own shows in code
// page 437's, and a notice says so once for the file. A terminal smaller
// than the picture shows the top-left part of it that fits (80x24 the top
// 24 rows of 25, 80x40 the top 40 of 50); one smaller than 40x12 is refused
// at the start and, made so during the run, shows a notice until it is
// large enough again.
// The terminal's title names what the program shows (titleFor) and is put
// back on the way out.
//
// Keys come from the terminal in raw mode (terminal_input.h), read by a
// thread of their own into a small buffer (a flood of input is dropped, as a
// full PC keyboard buffer drops keys); a terminal sends no key releases, so
// every key is typed (pressed, then released a moment later), one after the
// other, the front end holding at most 15 keys that the keyboard has not
// sent yet. Ctrl-C presses Ctrl-Break; a second Ctrl-C within a second of
// the one before stops the run, whatever the machine is doing
// (stop_signal.h), as SIGINT, SIGTERM and SIGHUP do.
//
// Frames are paced by machine time against real time, sleeping until input
// comes, so input is taken as it comes; while the program waits for a key
// the machine sleeps several frames at a time. Sound plays through SDL's
// audio device when there is one.
//
// The terminal is given back as it was found (modes, cursor, colours, the
// title, the normal screen) on every way out: the end of the run, a stop
// request, exceptions, exit(), abort(), SIGQUIT (restored, then the signal
// takes its default course). SIGTSTP gives the terminal back while stopped
// and takes it again, redrawn, on continue; a process stopped some other way
// (SIGSTOP) finds on SIGCONT whatever the shell left, so it sets raw mode
// again and redraws. A resize redraws once, at the next frame: the machine
// keeps its pace however many SIGWINCH come.
//
// Each hint shows for a few seconds (notice_line.h): on a status line under
// the PC's screen when the terminal has a row to spare, else over the
// screen's bottom row, whose cells come back when it has gone.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "frontend/host_channel.h"
#include "frontend/notice_line.h"
#include "frontend/pacer.h"
#include "frontend/sdl_audio.h"
#include "frontend/terminal_input.h"
#include "frontend/terminal_screen.h"
#include "frontend/title.h"
#include "platform/emulated/frame_host.h"
#include "platform/pc.h"

namespace frontend {

class TerminalHost final : public platform::emulated::Host {
 public:
  // The smallest terminal that shows anything of the picture.
  static constexpr int kMinimumColumns = 40;
  static constexpr int kMinimumRows = 12;
  // Keys held for the PC while its keyboard is still sending earlier ones.
  static constexpr std::size_t kHeldKeys = 15;

  TerminalHost(std::string program, const HostChannel& channel) : program_(std::move(program)), channel_(channel) {}
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Takes the terminal (stdin and stdout) and, if there is one, the audio
  // device; false with a message, the terminal untouched, when stdin or
  // stdout is no terminal or the terminal is smaller than 40x12.
  bool open(platform::emulated::EmulatedPc& pc, std::string& error);
  void frameScannedOut(platform::emulated::EmulatedPc& pc, const platform::emulated::ScannedFrame& frame) override;
  // Stops the input thread and the audio and gives the terminal back. Safe
  // to call more than once.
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
  // The picture's place in the terminal, for its rows and the terminal's size.
  void placePicture();
  // The glyphs of the font the program says it shows, and the notice of a
  // file's own font.
  void followShowing();
  // The notice over the picture's bottom row shown, or on the status line.
  void overlayNotice(const std::string& glyphs);
  void paintStatusLine(const std::string& glyphs);
  void send(const std::string& bytes);
  // The input thread: terminal bytes into `input_`, Ctrl-C twice a stop.
  void readTerminal();

  std::string program_;
  const HostChannel& channel_;
  bool open_ = false;
  SdlAudioOutput audio_;
  TerminalInputDecoder decoder_;
  std::vector<TerminalKey> keys_;     // decoded, not yet held
  std::deque<TerminalKey> heldKeys_;  // at most kHeldKeys
  platform::emulated::TextScan scan_;
  TerminalPicture picture_{};
  TerminalPainter painter_;
  std::string output_;
  bool tooSmall_ = false;
  bool tooSmallShown_ = false;
  int columns_ = 0;
  int rows_ = 0;
  std::optional<uint64_t> titleShown_;  // the showing count the title shows
  std::optional<uint64_t> glyphsShown_;  // the showing count the glyphs follow
  OwnFontNotices ownFontNotices_;
  int pictureRows_ = kTerminalRows;  // the rows of the mode's picture
  TerminalColours colours_ = TerminalColours::Direct;
  NoticeLine notices_;
  std::string statusShown_;  // the glyphs on the status line
  bool statusStale_ = true;  // the terminal's status line is not known to show them

  // Shared with the input thread.
  struct Input {
    static constexpr std::size_t kBytes = 4096;
    std::mutex mutex;
    std::array<uint8_t, kBytes> bytes{};
    std::size_t size = 0;
    bool hungUp = false;
  };
  Input input_;
  std::thread reader_;
  int wakeFd_ = -1;  // eventfd: input (or a stop) for the machine's thread
  int quitFd_ = -1;  // eventfd: the input thread ends

  // A terminal is slower to draw; it resynchronises only after half a second.
  RealTimePacer pacer_{std::chrono::milliseconds(500)};
};

}  // namespace frontend
