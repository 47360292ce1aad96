// Helpers of the emulated PC's tests: an independent model of the mode 3
// beam from the hardware figures, a recording host and clock stepping.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/emulated/emulated_pc.h"

namespace platform::emulated::testing {

// 28.322 MHz dot clock, 900 dots a line (720 displayed), 449 lines a frame
// (400 displayed), vertical retrace on lines 412 and 413.
inline uint64_t dotsAt(uint64_t ns) { return ns * 28322 / 1000000; }
inline uint64_t nsOfDot(uint64_t dot) { return (dot * 1000000 + 28321) / 28322; }
inline uint64_t frameStart(uint64_t frame) { return nsOfDot(frame * 900 * 449); }
inline uint64_t lineStart(uint64_t frame, uint64_t line) { return nsOfDot(frame * 900 * 449 + line * 900); }

// One character per status value: '.' display enabled, 'b' blanking, 'R'
// vertical retrace (always inside blanking).
inline char statusChar(uint8_t status) {
  if (status & 0x08) return (status & 0x01) ? 'R' : '?';
  return (status & 0x01) ? 'b' : '.';
}

inline char beamChar(uint64_t ns) {
  const uint64_t inFrame = dotsAt(ns) % (900 * 449);
  const uint64_t line = inFrame / 900;
  if (line >= 412 && line < 414) return 'R';
  if (line >= 400 || inFrame % 900 >= 720) return 'b';
  return '.';
}

class RecordingHost : public Host {
 public:
  std::vector<ScannedFrame> frames;
  std::vector<uint64_t> callTimes;
  std::function<void(EmulatedPc&, const ScannedFrame&)> onFrame;

  void frameScannedOut(EmulatedPc& pc, const ScannedFrame& frame) override {
    frames.push_back(frame);
    callTimes.push_back(pc.nowNs());
    if (onFrame) onFrame(pc, frame);
  }
};

// An unused port: reading it only costs time.
inline constexpr uint16_t kIdlePort = 0x80;

inline void runUntil(EmulatedPc& pc, uint64_t ns) {
  while (pc.nowNs() < ns) pc.inb(kIdlePort);
}

inline void writeCrtc(EmulatedPc& pc, uint8_t index, uint8_t value) {
  pc.outw(kCrtcIndexPort, static_cast<uint16_t>(index | value << 8));
}

inline void writeDac(EmulatedPc& pc, uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  pc.outb(kDacWriteIndexPort, index);
  pc.outb(kDacDataPort, r);
  pc.outb(kDacDataPort, g);
  pc.outb(kDacDataPort, b);
}

}  // namespace platform::emulated::testing
