// The beam of VGA mode 3 as a function of machine time.
//
// The 28.322 MHz dot clock draws 900 dots a line (720 with display enable,
// then 180 of horizontal blanking and retrace) and 449 lines a frame (400
// visible, then vertical blanking, with the vertical retrace on lines 412 and
// 413): 70.087 frames a second. Frame 0 starts at machine time 0 with the
// first dot of its first visible line.
//
// Times are integer nanoseconds; the dot clock runs exactly 14161 dots every
// 500000 ns, so dot positions are computed without rounding drift. The time
// of a dot is the first nanosecond at which the beam is on it.
//
// The line and frame structure is counted in ninths of a character clock
// ("dots" of the 9-dot mode): 100 characters a line, 80 displayed. With
// 8-dot characters at 25.175 MHz the character clock is 3.146875 MHz against
// 3.146889 MHz (4.5 parts per million slower); BeamClock keeps the same
// structure and only changes the rate, so the 9-dot timing is exactly the
// one below and the other clock choices follow from the sequencer and the
// miscellaneous output register.
//
// The vertical structure follows the CRT controller's vertical registers
// (VerticalTiming, from CrtController::verticalTiming): mode 3's 449 lines
// with 400 shown, its 350-line form (449 lines, 350 shown) and the 480-line
// timing of 525 lines (59.94 frames a second), or any other values a program
// writes, taken at the start of each frame. The constants below are mode 3's.
//
// Not modelled: the CRT controller's horizontal timing registers (100
// characters a line, 80 shown, whatever they hold), sync pulses; the border
// lines above and below the text are mode 3's 8 and 7 whatever the vertical
// registers say.
// Input status bit 0 counts the border as blanking, as real adapters report
// it (it shows display enable, not the blanking signal).
#pragma once

#include <cstdint>

namespace platform::emulated::crt {

inline constexpr uint64_t kDotsPerLine = 900;
inline constexpr uint64_t kDisplayDots = 720;
inline constexpr uint64_t kLinesPerFrame = 449;
inline constexpr uint64_t kVisibleLines = 400;
inline constexpr uint64_t kRetraceStartLine = 412;
inline constexpr uint64_t kRetraceEndLine = 414;  // first line after the retrace
inline constexpr uint64_t kDotsPerFrame = kDotsPerLine * kLinesPerFrame;
inline constexpr uint64_t kVisibleDots = kDotsPerLine * kVisibleLines;

// 28.322 MHz = 14161 dots per 500000 ns.
inline constexpr uint64_t kClockDots = 14161;
inline constexpr uint64_t kClockNs = 500000;

// The overscan border of mode 3, from the BIOS's CRT controller values.
// Vertically: display end 18Fh (lines 0-399), start vertical blanking 196h,
// which takes effect one line later (the register holds the line minus one),
// end vertical blanking B9h (the low 8 bits of line 441): 7 border lines
// below the text (400-406) and 8 above it (441-448, the end of the frame
// period before). Horizontally: 100 characters a line, display end 4Fh
// (characters 0-79), blanking from character 80 for 18 characters (end
// horizontal blanking 22h in its six bits: character 98): 2 border
// characters a line. The attribute controller's pipeline delays the text by
// one character against the CRT controller's blanking, so one border
// character falls on each side of the text: 9 dots left and right with
// 9-dot characters, 8 with 8-dot characters.
inline constexpr uint64_t kBorderLinesAbove = 8;
inline constexpr uint64_t kBorderLinesBelow = 7;
inline constexpr uint64_t kBorderCharactersLeft = 1;
inline constexpr uint64_t kBorderCharactersRight = 1;
inline constexpr uint64_t kBorderDotsLeft = 9;  // 9-dot characters; 8 with 8-dot ones
inline constexpr uint64_t kBorderDotsRight = 9;
inline constexpr uint64_t kBottomBorderEndLine = kVisibleLines + kBorderLinesBelow;
inline constexpr uint64_t kTopBorderStartLine = kLinesPerFrame - kBorderLinesAbove;

// The frames per second of the 9-dot clock: 70.087.
inline constexpr double kFramesPerSecond =
    static_cast<double>(kClockDots) * 1e9 / static_cast<double>(kClockNs) / static_cast<double>(kDotsPerFrame);

// The index of the dot under the beam at time `ns`.
constexpr uint64_t dotAt(uint64_t ns) { return ns / kClockNs * kClockDots + ns % kClockNs * kClockDots / kClockNs; }

// The first nanosecond at which the beam is on `dot`.
constexpr uint64_t timeOfDot(uint64_t dot) {
  return dot / kClockDots * kClockNs + (dot % kClockDots * kClockNs + kClockDots - 1) / kClockDots;
}

constexpr uint64_t frameStartNs(uint64_t frame) { return timeOfDot(frame * kDotsPerFrame); }
constexpr uint64_t lineStartNs(uint64_t frame, uint64_t line) {
  return timeOfDot(frame * kDotsPerFrame + line * kDotsPerLine);
}
// The end of the frame's visible area: the start of its line 400.
constexpr uint64_t visibleEndNs(uint64_t frame) { return timeOfDot(frame * kDotsPerFrame + kVisibleDots); }

// The most lines a frame shows: the 480 of the tallest VGA timing.
inline constexpr uint64_t kMaxVisibleLines = 480;

// A frame's vertical structure, in lines from its first visible line: the
// lines shown, the vertical retrace's first line and the first line after
// it, and the lines of the whole frame.
struct VerticalTiming {
  uint64_t visibleLines = kVisibleLines;
  uint64_t retraceStartLine = kRetraceStartLine;
  uint64_t retraceEndLine = kRetraceEndLine;
  uint64_t linesPerFrame = kLinesPerFrame;

  constexpr uint64_t dotsPerFrame() const { return linesPerFrame * kDotsPerLine; }
  bool operator==(const VerticalTiming&) const = default;
};

// The beam's rate as a dot count per nanosecond count, from an origin: the
// dot under the beam at originNs is originDot. Frames follow one another
// from frame `frameOrigin`, whose first line starts at dot frameOriginDot,
// each of the vertical timing's lines. The default is mode 3's 9-dot clock
// from time 0, which gives exactly the free functions above.
struct BeamClock {
  uint64_t originNs = 0;
  uint64_t originDot = 0;
  uint64_t dots = kClockDots;
  uint64_t ns = kClockNs;
  uint64_t frameOrigin = 0;
  uint64_t frameOriginDot = 0;
  VerticalTiming vertical{};

  constexpr uint64_t dotAt(uint64_t t) const {
    const uint64_t d = t - originNs;
    return originDot + d / ns * dots + d % ns * dots / ns;
  }
  // The first nanosecond (not before originNs) at which the beam is on `dot`.
  constexpr uint64_t timeOfDot(uint64_t dot) const {
    if (dot <= originDot) return originNs;
    const uint64_t d = dot - originDot;
    return originNs + d / dots * ns + (d % dots * ns + dots - 1) / dots;
  }
  constexpr uint64_t frameStartDot(uint64_t frame) const {
    return frameOriginDot + (frame - frameOrigin) * vertical.dotsPerFrame();
  }
  constexpr uint64_t frameStartNs(uint64_t frame) const { return timeOfDot(frameStartDot(frame)); }
  constexpr uint64_t lineStartNs(uint64_t frame, uint64_t line) const {
    return timeOfDot(frameStartDot(frame) + line * kDotsPerLine);
  }
  // Frame `frame` and those after it take `timing` (frame >= frameOrigin).
  constexpr void setVerticalTiming(uint64_t frame, const VerticalTiming& timing) {
    frameOriginDot = frameStartDot(frame);
    frameOrigin = frame;
    vertical = timing;
  }

  // Input status register 1 (bits 0 and 3) with the beam on `dot`, and the
  // first dots after `dot` at which it, or bit 3 alone, changes.
  constexpr uint8_t statusAtDot(uint64_t dot) const;
  constexpr uint64_t nextStatusChangeDot(uint64_t dot) const;
  constexpr uint64_t nextRetraceChangeDot(uint64_t dot) const;
};

// The beam's rate for a dot clock and character width: ninths of a character
// per nanosecond as a reduced fraction. 28.322 MHz with 9-dot characters is
// the default rate; 25.175 MHz with 8-dot characters is 9063 per 320000 ns
// (70.086 Hz); the two odd pairings run at 78.7 Hz (28.322 MHz, 8 dots) and
// 62.3 Hz (25.175 MHz, 9 dots), as they do on a VGA.
struct BeamRate {
  uint64_t dots;
  uint64_t ns;
};
constexpr BeamRate beamRate(bool clock28Mhz, bool nineDotCharacters) {
  if (clock28Mhz) return nineDotCharacters ? BeamRate{kClockDots, kClockNs} : BeamRate{127449, 4000000};
  return nineDotCharacters ? BeamRate{1007, 40000} : BeamRate{9063, 320000};
}

// Input status register 1 (bits 0 and 3) with the beam `inFrame` dots into
// a frame of timing `v`.
constexpr uint8_t statusInFrame(uint64_t inFrame, const VerticalTiming& v) {
  const uint64_t line = inFrame / kDotsPerLine;
  const uint64_t column = inFrame % kDotsPerLine;
  uint8_t status = 0;
  if (line >= v.visibleLines || column >= kDisplayDots) status |= 0x01;
  if (line >= v.retraceStartLine && line < v.retraceEndLine) status |= 0x08;
  return status;
}

// The first dot after `inFrame` (counted in the frame) at which the status
// differs, from the beam position alone. The status changes at the end of
// each visible line's display (bit 0 up), at the start of the next visible
// line (bit 0 down), at the start and the end of the vertical retrace (bit
// 3) and at the start of the next frame; the horizontal blanking of the last
// visible line runs on into the vertical blanking with bit 0 up throughout.
constexpr uint64_t nextStatusChangeInFrame(uint64_t inFrame, const VerticalTiming& v) {
  const uint64_t line = inFrame / kDotsPerLine;
  uint64_t boundary = v.dotsPerFrame();
  if (line < v.visibleLines) {
    if (inFrame - line * kDotsPerLine < kDisplayDots) {
      boundary = line * kDotsPerLine + kDisplayDots;
    } else if (line + 1 < v.visibleLines) {
      boundary = (line + 1) * kDotsPerLine;
    } else {
      boundary = v.retraceStartLine * kDotsPerLine;
    }
  } else if (line < v.retraceStartLine) {
    boundary = v.retraceStartLine * kDotsPerLine;
  } else if (line < v.retraceEndLine) {
    boundary = v.retraceEndLine * kDotsPerLine;
  }
  return boundary;
}

// The first dot after `inFrame` at which bit 3 (vertical retrace) differs:
// the start or the end of the retrace (in this frame or the next).
constexpr uint64_t nextRetraceChangeInFrame(uint64_t inFrame, const VerticalTiming& v) {
  const uint64_t line = inFrame / kDotsPerLine;
  if (line < v.retraceStartLine) return v.retraceStartLine * kDotsPerLine;
  if (line < v.retraceEndLine) return v.retraceEndLine * kDotsPerLine;
  return v.dotsPerFrame() + v.retraceStartLine * kDotsPerLine;
}

// Mode 3's, frames from dot 0.
constexpr uint8_t statusAtDot(uint64_t dot) { return statusInFrame(dot % kDotsPerFrame, VerticalTiming{}); }
constexpr uint8_t statusAt(uint64_t ns) { return statusAtDot(dotAt(ns)); }
constexpr uint64_t nextStatusChangeDot(uint64_t dot) {
  static_assert(kVisibleLines < kRetraceStartLine && kRetraceStartLine < kRetraceEndLine &&
                kRetraceEndLine < kLinesPerFrame && kDisplayDots < kDotsPerLine);
  return dot - dot % kDotsPerFrame + nextStatusChangeInFrame(dot % kDotsPerFrame, VerticalTiming{});
}
constexpr uint64_t nextRetraceChangeDot(uint64_t dot) {
  return dot - dot % kDotsPerFrame + nextRetraceChangeInFrame(dot % kDotsPerFrame, VerticalTiming{});
}

// Dots before the frame origin (none are asked for) count as its frame.
constexpr uint8_t BeamClock::statusAtDot(uint64_t dot) const {
  const uint64_t since = dot < frameOriginDot ? 0 : dot - frameOriginDot;
  return statusInFrame(since % vertical.dotsPerFrame(), vertical);
}
constexpr uint64_t BeamClock::nextStatusChangeDot(uint64_t dot) const {
  const uint64_t since = dot < frameOriginDot ? 0 : dot - frameOriginDot;
  const uint64_t inFrame = since % vertical.dotsPerFrame();
  return frameOriginDot + since - inFrame + nextStatusChangeInFrame(inFrame, vertical);
}
constexpr uint64_t BeamClock::nextRetraceChangeDot(uint64_t dot) const {
  const uint64_t since = dot < frameOriginDot ? 0 : dot - frameOriginDot;
  const uint64_t inFrame = since % vertical.dotsPerFrame();
  return frameOriginDot + since - inFrame + nextRetraceChangeInFrame(inFrame, vertical);
}

}  // namespace platform::emulated::crt
