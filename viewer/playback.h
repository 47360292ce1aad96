// ANSImation playback: an art file drawn at a modem's speed, as it arrived
// over the line when it was made, instead of all at once.
//
// The file is read and cut into chunks exactly as for drawing at once (the
// art file reader does it), but the chunks reach the interpreter only as
// fast as the line rate allows: 10 bits a character (8N1), so a rate of N
// bits a second is N / 10 characters a second. The program paces itself the
// way a DOS program does, by the vertical retrace: before each retrace it
// hands over at most the characters that the time since the start allows,
// from a running credit kept in exact fractions of a character, so that a
// rate that is not a multiple of the frame rate stays exact over time. Every
// byte of the file counts, line ends and form feeds included.
//
// While it draws, the display origin follows the cursor: the smallest origin,
// in whole rows, that keeps the cursor's row on the screen (the row is taken
// no lower than the lowest row drawn, so a line end below the last row of a
// screen-sized animation does not shift it by a row).
//
// Keys while playing: Space or Enter draws the rest at once; Esc stops the
// drawing; Up halves and Down doubles the rate (300 to 115200), which the
// host's title line shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ansi/art_file.h"
#include "ansi/canvas.h"
#include "ansi/settings.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "viewer/scroller.h"

namespace viewer {

inline constexpr uint32_t kSlowestBaud = 300;
inline constexpr uint32_t kFastestBaud = 115200;

// The rate a file is drawn at, in bits a second, or nothing for at once:
// `off` never plays; a rate plays every file; `auto` plays the files whose
// SAUCE record says ANSiMation at kAnsimationBaud, unless the SAUCE flags
// are off.
std::optional<uint32_t> playbackRate(const ansi::Settings& settings, bool fileIsAnsimation);

class ArtPlayback final : public ansi::ArtFeed {
 public:
  enum class Ending : uint8_t {
    Drawn,    // the whole file reached the canvas
    Stopped,  // the user pressed Esc while it played
  };

  ArtPlayback(platform::Pc& pc, platform::Host& host, platform::Console& console, const ansi::TextCanvas& canvas,
              SmoothScroller& scroller, ansi::ArtFileReader& reader, const ansi::Settings& settings);

  // What the host is told about the file being played (its SAUCE title and
  // the rest); the playback adds the rate while it plays.
  void setShowing(const platform::HostShowing& showing) { showing_ = showing; }
  // Draws the named file at `rate` bits a second (kSlowestBaud to
  // kFastestBaud). A playback ends with one more frame, showing the
  // finished drawing.
  Ending play(const std::string& name, uint32_t rate);
  // The same in two steps, for a drawing that someone else starts: begin
  // gives the feed to draw the file through, finish shows the last frame and
  // says how the playback ended.
  ansi::ArtFeed& begin(const std::string& name, uint32_t rate);
  Ending finish();

  // The display origin (a scanline) that keeps the row being drawn on
  // screen: 0 while it lies on the first screen, else the origin that puts it on
  // the screen's last row.
  uint32_t originForRow(uint32_t row) const;

  bool feed(ansi::AnsiInterpreter& interpreter, std::string_view chunk, std::size_t fileBytes) override;
  bool lineEnd(std::size_t fileBytes) override;

 private:
  // Takes `bytes` out of the credit, showing frames until it holds them.
  void spend(std::size_t bytes);
  // Sets the origin, waits for the retrace, adds a frame's credit and acts
  // on a key.
  void showFrame();
  void takeKey();
  void tellHost();
  uint32_t followingOrigin() const;

  platform::Pc& pc_;
  platform::Host& host_;
  platform::Console& console_;
  const ansi::TextCanvas& canvas_;
  SmoothScroller& scroller_;
  ansi::ArtFileReader& reader_;
  const ansi::Settings& settings_;

  std::string name_;
  platform::HostShowing showing_;  // what the host is told, the rate added while playing
  uint32_t rate_ = 0;
  uint64_t credit_ = 0;  // in units of 1 / kCreditPerCharacter of a character
  bool atOnce_ = false;  // Space or Enter: the rest without pacing
  bool stopped_ = false;
};

// Draws one art file on `pc` as the viewer would, on a cleared canvas, at
// the rate the settings give for it, without a view: what --export
// --frames records. A file drawn at once is shown for one frame.
void playArtFile(platform::Pc& pc, platform::Host& host, const std::string& dosName, const ansi::Settings& settings);

}  // namespace viewer
