// The machine's scheduler: the frame events of the scan-out (the latches at
// a frame's first line and at the vertical retrace, the end of the visible
// area with its call to the Host), the keyboard's bytes, and the timer tick,
// each run when the clock reaches it.
#include <algorithm>

#include "platform/emulated/machine.h"

namespace platform::emulated {

using machine::ScanPhase;

// The time of the next frame event in the current phase.
uint64_t EmulatedPc::Impl::phaseEventNs() const {
  switch (phase) {
    case ScanPhase::AwaitLatch: return beam.frameStartNs(frameNo);
    case ScanPhase::Visible: return beam.lineStartNs(frameNo, beam.vertical.visibleLines);
    case ScanPhase::BeforeRetrace: return beam.lineStartNs(frameNo, beam.vertical.retraceStartLine);
    case ScanPhase::AfterRetrace: return beam.frameStartNs(frameNo + 1);
  }
  return frameEventNs;
}

// The end of the visible area of the frame under way, or of the next one
// during blanking.
uint64_t EmulatedPc::Impl::nextVisibleEndNs() const {
  switch (phase) {
    case ScanPhase::Visible: return frameEventNs;
    case ScanPhase::AwaitLatch: return beam.lineStartNs(frameNo, beam.vertical.visibleLines);
    case ScanPhase::BeforeRetrace:
    case ScanPhase::AfterRetrace: return beam.lineStartNs(frameNo + 1, beam.vertical.visibleLines);
  }
  return frameEventNs;
}

// Runs every event due at or before `limit`, the clock moving to each.
void EmulatedPc::Impl::runEventsUntil(uint64_t limit) {
  if (inHost) return;
  for (;;) {
    const uint64_t keyNs = keyboard.nextByteNs();
    const uint64_t eventNs = std::min(frameEventNs, keyNs);
    if (eventNs > limit) {
      noteNextEvents();
      return;
    }
    now = std::max(now, eventNs);
    if (keyNs <= frameEventNs) {
      keyboard.deliver(keyBuffer, ctrlBreakPending);
    } else {
      runFrameEvent();
    }
  }
}

// The times every access checks, kept where the next event changes: an
// event only moves later when it runs (here) and earlier when a keyboard
// byte is scheduled (noteKeyboardByte), so the kept times are never later
// than the true ones.
void EmulatedPc::Impl::noteNextEvents() {
  const uint64_t keyNs = keyboard.nextByteNs();
  nextEventCacheNs = std::min(frameEventNs, keyNs);
  skipLimitNs = std::min(nextVisibleEndNs(), keyNs);
}

// A keyboard byte scheduled: the kept times may move earlier.
void EmulatedPc::Impl::noteKeyboardByte(uint64_t first) {
  nextEventCacheNs = std::min(nextEventCacheNs, first);
  skipLimitNs = std::min(skipLimitNs, first);
}

void EmulatedPc::Impl::advanceTo(uint64_t t) {
  runEventsUntil(t);
  now = std::max(now, t);
}

void EmulatedPc::Impl::runFrameEvent() {
  switch (phase) {
    case ScanPhase::AwaitLatch:
      crtc.latchStartAddress();
      latchFrame();
      phase = ScanPhase::Visible;
      break;
    case ScanPhase::BeforeRetrace:
      crtc.latchStartAddress();
      phase = ScanPhase::AfterRetrace;
      break;
    case ScanPhase::AfterRetrace:
      ++frameNo;
      latchFrame();
      phase = ScanPhase::Visible;
      break;
    case ScanPhase::Visible:
      sampleVisibleDac0();
      phase = ScanPhase::BeforeRetrace;
      frameEventNs = phaseEventNs();
      showFrame();
      return;
  }
  frameEventNs = phaseEventNs();
}

void EmulatedPc::Impl::showFrame() {
  if (!host) return;
  inHost = true;
  try {
    host->frameScannedOut(*owner, scanned);
  } catch (...) {
    inHost = false;
    throw;
  }
  inHost = false;
}

// The frame's first line: the vertical timing the CRT controller's registers
// give now (a change made during a frame shows from the next), the start
// address it took at the previous vertical retrace (as a VGA does, so that a
// program may write it at any time during the display and wait for the
// retrace), the other registers and the DAC as they are now.
void EmulatedPc::Impl::latchFrame() {
  const crt::VerticalTiming timing = crtc.verticalTiming();
  if (timing != beam.vertical) {
    beam.setVerticalTiming(frameNo, timing);
    statusPolls.beamRetimed();
  }
  const uint64_t firstLine = beam.frameStartDot(frameNo) / crt::kDotsPerLine;
  dac0.startFrame(firstLine, dac.entries()[0], scanned.dac0Above);
  latchFrameRegisters(scanned, frameNo, crtc, attribute, sequencer, dac, glyphs);
}

// The frame is handed over at the start of the line after the last shown: the bottom border shows
// entry 0 as far as it is known then (a write during the border lines
// themselves is not seen in it).
void EmulatedPc::Impl::sampleVisibleDac0() {
  const std::span<DacEntry> shown(scanned.dac0.data(), scanned.visibleLines);
  dac0.sampleFrame(beam.frameStartDot(frameNo) / crt::kDotsPerLine, shown, scanned.dac0Below);
  std::fill(scanned.dac0.begin() + scanned.visibleLines, scanned.dac0.end(), DacEntry{});
}

// The sequencer or the miscellaneous output register may have changed the
// dot clock or the character width: the beam goes on from where it is at the
// new rate.
void EmulatedPc::Impl::retime() {
  const crt::BeamRate rate = crt::beamRate(miscOutput.clock28Mhz(), sequencer.nineDotCharacters());
  if (rate.dots == beam.dots && rate.ns == beam.ns) return;
  beam.originDot = beam.dotAt(now);
  beam.originNs = now;
  beam.dots = rate.dots;
  beam.ns = rate.ns;
  frameEventNs = phaseEventNs();
  statusPolls.beamRetimed();
  noteNextEvents();
}

// The timer tick: IRQ 0 at channel 0's rate, counted by the BIOS while the
// PIC lets it through.
void EmulatedPc::Impl::updateTicks() {
  const uint64_t periods = Pit::channel0PeriodsAt(now) - Pit::channel0PeriodsAt(ticksUpdatedNs);
  ticksUpdatedNs = now;
  ticks.add(pic.raiseTimer(periods));
}

}  // namespace platform::emulated
