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
// Not modelled: the CRT controller's timing registers (the mode 3 timing is
// fixed), the overscan border (it is counted as blanking, as input status
// bit 0 reports it on real adapters).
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

// The index of the dot under the beam at time `ns`.
constexpr uint64_t dotAt(uint64_t ns) {
  return ns / kClockNs * kClockDots + ns % kClockNs * kClockDots / kClockNs;
}

// The first nanosecond at which the beam is on `dot`.
constexpr uint64_t timeOfDot(uint64_t dot) {
  return dot / kClockDots * kClockNs + (dot % kClockDots * kClockNs + kClockDots - 1) / kClockDots;
}

constexpr uint64_t frameStartNs(uint64_t frame) { return timeOfDot(frame * kDotsPerFrame); }
constexpr uint64_t lineStartNs(uint64_t frame, uint64_t line) {
  return timeOfDot(frame * kDotsPerFrame + line * kDotsPerLine);
}
// The end of the frame's visible area: the start of its line 400.
constexpr uint64_t visibleEndNs(uint64_t frame) {
  return timeOfDot(frame * kDotsPerFrame + kVisibleDots);
}

// Input status register 1 (bits 0 and 3) with the beam on `dot`.
constexpr uint8_t statusAtDot(uint64_t dot) {
  const uint64_t inFrame = dot % kDotsPerFrame;
  const uint64_t line = inFrame / kDotsPerLine;
  const uint64_t column = inFrame % kDotsPerLine;
  uint8_t status = 0;
  if (line >= kVisibleLines || column >= kDisplayDots) status |= 0x01;
  if (line >= kRetraceStartLine && line < kRetraceEndLine) status |= 0x08;
  return status;
}

constexpr uint8_t statusAt(uint64_t ns) { return statusAtDot(dotAt(ns)); }

// The first dot after `dot` at which the status differs from the status at
// `dot`, from the beam position alone. The status changes at the end of each
// visible line's display (bit 0 up), at the start of the next visible line
// (bit 0 down), at the start and the end of the vertical retrace (bit 3) and
// at the start of the next frame; the horizontal blanking of the last
// visible line runs on into the vertical blanking with bit 0 up throughout.
constexpr uint64_t nextStatusChangeDot(uint64_t dot) {
  static_assert(kVisibleLines < kRetraceStartLine && kRetraceStartLine < kRetraceEndLine &&
                kRetraceEndLine < kLinesPerFrame && kDisplayDots < kDotsPerLine);
  const uint64_t inFrame = dot % kDotsPerFrame;
  const uint64_t frameBase = dot - inFrame;
  const uint64_t line = inFrame / kDotsPerLine;
  uint64_t boundary = kDotsPerFrame;
  if (line < kVisibleLines) {
    if (inFrame - line * kDotsPerLine < kDisplayDots) {
      boundary = line * kDotsPerLine + kDisplayDots;
    } else if (line + 1 < kVisibleLines) {
      boundary = (line + 1) * kDotsPerLine;
    } else {
      boundary = kRetraceStartLine * kDotsPerLine;
    }
  } else if (line < kRetraceStartLine) {
    boundary = kRetraceStartLine * kDotsPerLine;
  } else if (line < kRetraceEndLine) {
    boundary = kRetraceEndLine * kDotsPerLine;
  }
  return frameBase + boundary;
}

}  // namespace platform::emulated::crt
