/*
 * Paces an art file by a running credit: a shown frame adds the line rate's share, and bytes of
 * the file take it away. begin resets the credit and the flags before the first chunk arrives;
 * feed and lineEnd then spend, calling showFrame while the credit is short, and finish shows the
 * end state. Keys are read only from showFrame, so the rate and both flags can change in the
 * middle of a chunk, and the loops test the flags again on each turn.
 */
#include "viewer/playback.h"

#include "ansi/art_facts.h"
#include "ansi/renderer.h"
#include "ansi/sauce_record.h"
#include "platform/keys.h"
#include "viewer/shown_font.h"

#include <algorithm>
#include <array>

namespace viewer {

namespace {

using platform::kCharEnter;
using platform::kCharEsc;
using platform::kCharSpace;
using platform::kScanDown;
using platform::kScanUp;

// The frame of VGA mode 3 lasts 449 lines of 900 dots at 28.322 MHz, so a
// rate of N bits a second (N / 10 characters) brings N * 404100 / 283220000
// characters a frame: N * 4041 credit units, a character being 2832200.
constexpr uint64_t kCreditPerBaudFrame = 4041;
constexpr uint64_t kCreditPerCharacter = 2832200;

}  // namespace

std::optional<uint32_t> playbackRate(const ansi::Settings& settings, bool fileIsAnsimation) {
  switch (settings.baud.mode) {
    case ansi::Baud::Mode::Off: return std::nullopt;
    // A rate outside the range is pulled to its nearer end: 100 plays at 300.
    case ansi::Baud::Mode::Rate: return std::clamp(settings.baud.rate, kSlowestBaud, kFastestBaud);
    case ansi::Baud::Mode::Auto: break;
  }
  if (settings.sauceFlags && fileIsAnsimation) return ansi::kAnsimationBaud;
  return std::nullopt;
}

ArtPlayback::ArtPlayback(platform::Pc& pc, platform::Host& host, platform::Console& console,
                         const ansi::TextCanvas& canvas, SmoothScroller& scroller, ansi::ArtFileReader& reader,
                         const ansi::Settings& settings)
    : pc_(pc),
      host_(host),
      console_(console),
      canvas_(canvas),
      scroller_(scroller),
      reader_(reader),
      settings_(settings) {}

ArtPlayback::Ending ArtPlayback::play(const std::string& name, uint32_t rate) {
  // begin runs while the arguments are evaluated, so the state is reset before the reader delivers
  // anything.
  reader_.renderArtFile(name, &begin(name, rate));
  return finish();
}

ansi::ArtFeed& ArtPlayback::begin(const std::string& name, uint32_t rate) {
  name_ = name;
  rate_ = std::clamp(rate, kSlowestBaud, kFastestBaud);
  credit_ = rate_ * kCreditPerBaudFrame;  // the first frame's share
  atOnce_ = false;
  stopped_ = false;
  tellHost();
  return *this;
}

ArtPlayback::Ending ArtPlayback::finish() {
  // After Esc the origin stays where the last frame put it.
  if (!stopped_) scroller_.setDisplayOrigin(followingOrigin());
  // Cleared before tellHost, so the host is told a rate of 0 once playback is over.
  rate_ = 0;
  tellHost();
  return stopped_ ? Ending::Stopped : Ending::Drawn;
}

// Rows count from 1 here: with 25 screen rows of 16 scanlines, row 25 gives 0 and row 27 gives 2 *
// 16 = 32.
uint32_t ArtPlayback::originForRow(uint32_t row) const {
  const uint32_t screenRows = scroller_.screenRows();
  const uint32_t topRow = row > screenRows ? row - screenRows : 0;
  return topRow * scroller_.rowHeight();
}

uint32_t ArtPlayback::followingOrigin() const {
  // With 25 screen rows and nothing drawn below row 25, a cursor on row 26 is taken as 25, so the
  // origin stays 0.
  return originForRow(std::min<uint32_t>(canvas_.cursorRow, std::max<uint32_t>(canvas_.highestRow, scroller_.screenRows())));
}

bool ArtPlayback::feed(ansi::AnsiInterpreter& interpreter, std::string_view chunk, std::size_t fileBytes) {
  // Form feeds dropped from the chunk were on the line too, before its text.
  spend(fileBytes - std::min(fileBytes, chunk.size()));
  while (!chunk.empty() && !stopped_) {
    if (atOnce_) {
      interpreter.feedText(chunk);
      break;
    }
    // At 2400 a frame brings 9698400 units: three characters go out and 1201800 units carry over
    // to the next frame.
    const std::size_t affordable =
        static_cast<std::size_t>(std::min<uint64_t>(credit_ / kCreditPerCharacter, chunk.size()));
    if (affordable == 0) {
      showFrame();
      continue;
    }
    interpreter.feedText(chunk.substr(0, affordable));
    credit_ -= affordable * kCreditPerCharacter;
    chunk.remove_prefix(affordable);
  }
  return !stopped_;
}

bool ArtPlayback::lineEnd(std::size_t fileBytes) {
  spend(fileBytes);
  return !stopped_;
}

void ArtPlayback::spend(std::size_t bytes) {
  const uint64_t cost = bytes * kCreditPerCharacter;
  while (!atOnce_ && !stopped_ && credit_ < cost) showFrame();
  // Credit can still be short when a key ended the wait; it stops at 0, as the unsigned
  // subtraction would wrap.
  credit_ = credit_ >= cost ? credit_ - cost : 0;
}

void ArtPlayback::showFrame() {
  scroller_.setDisplayOrigin(followingOrigin());
  // At 300 a frame adds 1212300 units, under half a character, so several frames can pass before
  // one is affordable.
  credit_ += rate_ * kCreditPerBaudFrame;
  takeKey();
}

void ArtPlayback::takeKey() {
  if (!console_.keyAvailable()) return;
  const uint8_t key = console_.readKey();
  if (key == kCharEsc) {
    stopped_ = true;
  } else if (key == kCharSpace || key == kCharEnter) {
    atOnce_ = true;
  } else if (key == 0) {
    // An extended key arrives as 0 and then its scan code; the second read keeps that code from
    // being taken as a key of its own.
    const uint8_t scan = console_.readKey();
    const uint32_t rate = scan == kScanUp ? rate_ / 2 : scan == kScanDown ? rate_ * 2 : rate_;
    if (rate != rate_) {
      rate_ = std::clamp(rate, kSlowestBaud, kFastestBaud);
      tellHost();
    }
  }
}

void playArtFile(platform::Pc& pc, platform::Host& host, const std::string& dosName, const ansi::Settings& settings) {
  ansi::ArtRenderer renderer(pc);
  const std::span<uint8_t> memory = pc.textMemory();
  std::fill(memory.begin(), memory.end(), uint8_t{0});
  SmoothScroller scroller(pc, renderer.console, renderer.canvas);
  ArtPlayback playback(pc, host, renderer.console, renderer.canvas, scroller, renderer.reader, settings);
  // Drawn as the viewer draws it: with the display the file declares, at
  // its width, at the rate the settings give it.
  std::optional<uint32_t> rate;
  // The callback runs before the drawing starts, and setShowing must precede begin, which already
  // reports to the host. A null feed draws at once and leaves rate empty, which picks the ending
  // below.
  ansi::drawDeclaredArt(pc, renderer.reader, dosName, settings, [&](const ansi::DrawnArt& declared) -> ansi::ArtFeed* {
    scroller.showCanvasRows();
    rate = playbackRate(settings, declared.facts.sauce && declared.facts.sauce->isAnsimation());
    if (!rate) return nullptr;
    platform::HostShowing showing;
    describeShownFont(declared, showing);
    playback.setShowing(showing);
    return &playback.begin(dosName, *rate);
  });
  if (rate) {
    playback.finish();
  } else {
    scroller.setDisplayOrigin(0);
  }
}

void ArtPlayback::tellHost() {
  platform::HostShowing showing = showing_;
  showing.screen = platform::HostShowing::Screen::ArtFile;
  if (showing.place.empty()) showing.place = name_;
  showing.baud = rate_;
  host_.showing(showing);
}

}  // namespace viewer
