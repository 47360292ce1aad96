// The machine behind EmulatedPc: the scheduler, the machine clock and the
// port-to-device table over the devices of crtc.h, attribute_controller.h,
// sequencer.h, video_dac.h, pit.h, pic.h, keyboard.h and the BIOS of bios.h.
// Private to emulated_pc.cpp; a header of its own only to keep each file
// short.
//
// The clock (now) is the time of the next access. Every access first brings
// the machine's scheduled events up to that time (frame latches, the end of
// each frame's visible area with its call to the Host, keyboard bytes), then
// acts, then pays its cost. Blocking services advance the clock through the
// events to the moment they end.
#pragma once

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/emulated/vga/attribute_controller.h"
#include "platform/emulated/pc/bios.h"
#include "platform/emulated/vga/crtc.h"
#include "platform/emulated/pc/extended_memory.h"
#include "platform/emulated/vga/frame_latch.h"
#include "platform/emulated/pc/keyboard.h"
#include "platform/emulated/pc/pic.h"
#include "platform/emulated/pc/pit.h"
#include "platform/emulated/vga/sequencer.h"
#include "platform/emulated/vga/video_dac.h"

namespace platform::emulated {
namespace machine {

// Costs of the services in machine time.
constexpr uint64_t kBiosCallNs = 2000;
constexpr uint64_t kDosCallNs = 5000;
// An XMS call, and each word an XMS move copies (about 20 MB/s, a 486's
// block move).
constexpr uint64_t kXmsCallNs = 2000;
constexpr uint64_t kXmsMoveWordNs = 100;

// A quick tap holds a key down for about 100 ms.
constexpr uint64_t kKeyTapNs = 100'000'000;

// Status reads in a row with the same value, after the first, before the
// polling counts as a wait loop whose further reads may be skipped. Programs
// do read the same value two or three times in a row for separate tests (a
// wait for display disable that ends at once, a retrace test, then the first
// read of the next loop, whose body writes the DAC): the fourth read in a row
// is where a wait loop is the only likely reading.
constexpr int kPollRepeats = 3;

// The bits of input status register 1 that the beam drives.
constexpr uint8_t kStatusBits = 0x09;
constexpr uint8_t kRetraceBit = 0x08;

class SilentMusicKit final : public SampledMusicKit {
 public:
  bool load(std::string_view) override { return false; }
  void start() override {}
  void fade() override {}
  void stop() override {}
  void free() override {}
  void render(std::span<int16_t>, uint32_t) override {}
  void skip(std::size_t, uint32_t) override {}
  bool playing() const override { return false; }
};

// Where the scan-out is between its events: before frame 0, in a frame's
// visible area, in its blanking before the vertical retrace, after it.
enum class ScanPhase { AwaitLatch, Visible, BeforeRetrace, AfterRetrace };

}  // namespace machine

struct EmulatedPc::Impl {
  explicit Impl(EmulatedPcConfig c)
      : config(std::move(c)),
        dos(config.dos),
        textMemory(kTextMemoryBytes, 0),
        extendedMemory(config.extendedMemoryKilobytes),
        bios({crtc, attribute, sequencer, miscOutput, dac, textMemory}) {
    portCostNs = std::max<uint64_t>(config.portCostNs, 1);
    portCostReciprocal = 1.0 / static_cast<double>(portCostNs);
    commandTail = config.commandTail;
    if (config.musicKitFactory) {
      DosFileReader reader = [this](std::string_view name, std::size_t limit) { return readDosFile(name, limit); };
      musicKit = config.musicKitFactory(std::move(reader));
    }
    if (!musicKit) musicKit = std::make_unique<machine::SilentMusicKit>();
    crtc.reset();
    attribute.reset();
    sequencer.reset();
    miscOutput.reset();
    dac.reset();
    pit.reset();
    pic.reset();
    bios.setMode(config.initialVideoMode);
    dac0 = Dac0Sampler(dac.entries()[0]);
  }

  EmulatedPcConfig config;
  DosFileSystem dos;
  std::unique_ptr<SampledMusicKit> musicKit;
  std::string commandTail;
  Host* host = nullptr;
  bool inHost = false;
  EmulatedPc* owner = nullptr;

  // The clock and the polling of input status.
  uint64_t now = 0;
  uint64_t portCostNs = 1000;
  bool lastWasStatusRead = false;
  uint8_t lastStatus = 0;
  int repeatedStatusReads = 0;  // status reads in a row that repeated the one before
  // Where the program polls from: the place in its code that called inb (the
  // return address, as a CPU emulator would take the instruction pointer of
  // an IN instruction). A poll that reads on at the same place after a bit
  // changed does not wait on that bit; its skips go past that bit's changes
  // (ignoredStatusBits) straight to the next change of the others.
  const void* statusSite = nullptr;
  uint8_t ignoredStatusBits = 0;
  uint8_t changedStatusBits = 0;  // what the last read at statusSite saw change
  uint8_t statusValue = 0;
  uint64_t statusUntilNs = 0;     // statusValue is the status before this time
  uint64_t nextEventCacheNs = 0;  // no event is due before this time
  uint64_t skipLimitNs = 0;       // a skip of status polls stops here (see noteNextEvents)
  // portCostNs as a reciprocal, for the number of accesses a skip spans.
  double portCostReciprocal = 1e-3;

  // The devices.
  std::vector<uint8_t> textMemory;
  ExtendedMemory extendedMemory;
  CrtController crtc;
  AttributeController attribute;
  Sequencer sequencer;
  MiscOutputRegister miscOutput;
  VideoDac dac;
  Pit pit;
  InterruptController pic;
  KeyboardController keyboard;
  KeyBuffer keyBuffer;
  VideoBios bios;
  BiosTickCounter ticks;
  uint64_t ticksUpdatedNs = 0;
  bool ctrlBreakPending = false;
  bool waitingForKey = false;

  // Frame scan-out.
  crt::BeamClock beam;
  uint64_t frameNo = 0;
  machine::ScanPhase phase = machine::ScanPhase::AwaitLatch;
  uint64_t frameEventNs = 0;  // frame 0's latch at time 0
  ScannedFrame scanned;
  Dac0Sampler dac0{DacEntry{}};

  // --- Events ---

  uint64_t nextEventNs() const { return std::min(frameEventNs, keyboard.nextByteNs()); }

  uint64_t retraceStartNs(uint64_t frame) const { return beam.lineStartNs(frame, crt::kRetraceStartLine); }

  // The time of the next frame event in the current phase.
  uint64_t phaseEventNs() const {
    switch (phase) {
      case machine::ScanPhase::AwaitLatch: return beam.frameStartNs(frameNo);
      case machine::ScanPhase::Visible: return beam.lineStartNs(frameNo, crt::kVisibleLines);
      case machine::ScanPhase::BeforeRetrace: return retraceStartNs(frameNo);
      case machine::ScanPhase::AfterRetrace: return beam.frameStartNs(frameNo + 1);
    }
    return frameEventNs;
  }

  // The end of the visible area of the frame under way, or of the next one
  // during blanking.
  uint64_t nextVisibleEndNs() const {
    switch (phase) {
      case machine::ScanPhase::Visible: return frameEventNs;
      case machine::ScanPhase::AwaitLatch: return beam.lineStartNs(frameNo, crt::kVisibleLines);
      case machine::ScanPhase::BeforeRetrace:
      case machine::ScanPhase::AfterRetrace: return beam.lineStartNs(frameNo + 1, crt::kVisibleLines);
    }
    return frameEventNs;
  }

  // Runs every event due at or before `limit`, the clock moving to each.
  void runEventsUntil(uint64_t limit) {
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
  // byte is scheduled (scheduleBytes), so the kept times are never later
  // than the true ones.
  void noteNextEvents() {
    const uint64_t keyNs = keyboard.nextByteNs();
    nextEventCacheNs = std::min(frameEventNs, keyNs);
    skipLimitNs = std::min(nextVisibleEndNs(), keyNs);
  }

  void catchUp() {
    if (now >= nextEventCacheNs) runEventsUntil(now);
  }

  void advanceTo(uint64_t t) {
    runEventsUntil(t);
    now = std::max(now, t);
  }

  void runFrameEvent() {
    switch (phase) {
      case machine::ScanPhase::AwaitLatch:
        crtc.latchStartAddress();
        latchFrame();
        phase = machine::ScanPhase::Visible;
        break;
      case machine::ScanPhase::BeforeRetrace:
        crtc.latchStartAddress();
        phase = machine::ScanPhase::AfterRetrace;
        break;
      case machine::ScanPhase::AfterRetrace:
        ++frameNo;
        latchFrame();
        phase = machine::ScanPhase::Visible;
        break;
      case machine::ScanPhase::Visible:
        sampleVisibleDac0();
        phase = machine::ScanPhase::BeforeRetrace;
        frameEventNs = phaseEventNs();
        showFrame();
        return;
    }
    frameEventNs = phaseEventNs();
  }

  void showFrame() {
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

  // The frame's first line: the start address the CRT controller took at
  // the previous vertical retrace (as a VGA does, so that a program may
  // write it at any time during the display and wait for the retrace), the
  // other registers and the DAC as they are now.
  void latchFrame() {
    const uint64_t firstLine = frameNo * crt::kLinesPerFrame;
    dac0.startFrame(firstLine, dac.entries()[0], scanned.dac0Above);
    latchFrameRegisters(scanned, frameNo, crtc, attribute, sequencer, dac);
  }

  // The frame is handed over at the start of line 400: the bottom border
  // shows entry 0 as far as it is known then (a write during the border
  // lines themselves is not seen in it).
  void sampleVisibleDac0() { dac0.sampleFrame(frameNo * crt::kLinesPerFrame, scanned.dac0, scanned.dac0Below); }

  // The sequencer or the miscellaneous output register may have changed the
  // dot clock or the character width: the beam goes on from where it is at
  // the new rate.
  void retime() {
    const crt::BeamRate rate = crt::beamRate(miscOutput.clock28Mhz(), sequencer.nineDotCharacters());
    if (rate.dots == beam.dots && rate.ns == beam.ns) return;
    beam = {now, beam.dotAt(now), rate.dots, rate.ns};
    frameEventNs = phaseEventNs();
    statusUntilNs = 0;
    noteNextEvents();
  }

  // --- Keyboard ---

  // A keyboard byte scheduled: the kept times may move earlier.
  void noteKeyboardByte(uint64_t first) {
    nextEventCacheNs = std::min(nextEventCacheNs, first);
    skipLimitNs = std::min(skipLimitNs, first);
  }

  // --- Timer tick ---

  void updateTicks() {
    const uint64_t periods = Pit::channel0PeriodsAt(now) - Pit::channel0PeriodsAt(ticksUpdatedNs);
    ticksUpdatedNs = now;
    ticks.add(pic.raiseTimer(periods));
  }

  // --- Ports ---

  uint8_t readPort(uint16_t port) {
    switch (port) {
      case kInputStatusPort: return readStatusPort(nullptr);
      case kCrtcIndexPort: return crtc.readIndex();
      case kCrtcDataPort: return crtc.readData();
      case kAttributePort: return attribute.readIndex();
      case kAttributeDataReadPort: return attribute.readData();
      case kSequencerIndexPort: return sequencer.readIndex();
      case kSequencerDataPort: return sequencer.readData();
      case kMiscOutputReadPort: return miscOutput.read();
      case kDacWriteIndexPort: return dac.readWriteIndex();
      case kDacReadIndexPort: return dac.readState();
      case kDacDataPort: return dac.readData();
      case kPicMaskPort: return pic.readMask();
      case kKeyboardDataPort: return keyboard.readData();
      case kSpeakerControlPort: return pit.readSpeakerControl(now);
      default: return 0xFF;
    }
  }

  void writePort(uint16_t port, uint8_t value) {
    switch (port) {
      case kCrtcIndexPort: crtc.writeIndex(value); break;
      case kCrtcDataPort: crtc.writeData(value); break;
      case kAttributePort: attribute.write(value); break;
      case kSequencerIndexPort: sequencer.writeIndex(value); break;
      case kSequencerDataPort:
        sequencer.writeData(value);
        retime();
        break;
      case kMiscOutputWritePort:
        miscOutput.write(value);
        retime();
        break;
      case kDacWriteIndexPort: dac.writeWriteIndex(value); break;
      case kDacReadIndexPort: dac.writeReadIndex(value); break;
      case kDacDataPort:
        if (dac.writeData(value) == 0) {
          dac0.recordWrite(beam.dotAt(now) / crt::kDotsPerLine, dac.entries()[0]);
        }
        break;
      case kPicMaskPort:
        updateTicks();
        ticks.add(pic.writeMask(value));
        break;
      case kPitCommandPort: pit.writeCommand(value); break;
      case kPitChannel2Port: pit.writeChannel2(value); break;
      case kSpeakerControlPort: pit.writeSpeakerControl(value); break;
      default: break;
    }
  }

  uint8_t readStatusPort(const void* site) {
    attribute.resetFlipFlop();
    return readStatus(site);
  }

  // A read of input status register 1 from `site` in the program.
  uint8_t readStatus(const void* site) {
    if (!lastWasStatusRead || site != statusSite) {
      statusSite = site;
      ignoredStatusBits = changedStatusBits = 0;
    } else if (changedStatusBits != 0) {
      // The poll went on past a change: it waits on other bits. A poll that
      // went on past changes of every bit waits on none that the skip knows.
      ignoredStatusBits |= changedStatusBits;
      if (ignoredStatusBits == machine::kStatusBits) ignoredStatusBits = 0;
      changedStatusBits = 0;
    }
    uint8_t status = statusNow();
    if (lastWasStatusRead && status == lastStatus) {
      if (repeatedStatusReads < machine::kPollRepeats || !config.skipUnchangedStatusPolls) {
        ++repeatedStatusReads;
        return status;
      }
      status = skipUnchangedStatus();
      if (status == lastStatus) {
        // The skip stopped early (the end of the visible area, a keyboard
        // byte): still the same run of reads.
        ++repeatedStatusReads;
        return status;
      }
    }
    changedStatusBits = lastWasStatusRead ? static_cast<uint8_t>(status ^ lastStatus) : 0;
    repeatedStatusReads = 0;
    lastStatus = status;
    lastWasStatusRead = true;
    return status;
  }

  // The program polls input status: this read and the ones just before it
  // (machine::kPollRepeats of them), with no other access between them, all saw the
  // same value. Move the clock, in whole port accesses, to the first read
  // that would see a different value in a bit the poll waits on, stopping
  // early at a keyboard byte or at the end of the visible area, where the
  // Host may change what follows. Every read skipped would have returned
  // the same value in those bits and changed nothing.
  uint8_t skipUnchangedStatus() {
    const uint64_t target = std::min(nextWatchedStatusChangeNs(), skipLimitNs);
    if (target > now) {
      now += accessesSpanning(target - now) * portCostNs;
      catchUp();
    }
    return statusNow();
  }

  // The time of the next change of a status bit outside ignoredStatusBits
  // (any change when none is ignored; statusNow() has run).
  uint64_t nextWatchedStatusChangeNs() const {
    if (ignoredStatusBits == 0) return statusUntilNs;
    uint64_t dot = beam.dotAt(now);
    if ((ignoredStatusBits & machine::kRetraceBit) == 0) {
      return beam.timeOfDot(crt::nextRetraceChangeDot(dot));
    }
    // Bit 0 with bit 3 ignored: bit 0 changes at all but two of the status
    // changes of a frame.
    const uint8_t watched = static_cast<uint8_t>(machine::kStatusBits & ~ignoredStatusBits);
    const uint8_t from = crt::statusAtDot(dot) & watched;
    do {
      dot = crt::nextStatusChangeDot(dot);
    } while ((crt::statusAtDot(dot) & watched) == from);
    return beam.timeOfDot(dot);
  }

  // The number of port accesses, ceil(span / portCostNs), without a
  // division: the reciprocal's estimate is off by at most one either way.
  uint64_t accessesSpanning(uint64_t span) const {
    auto steps = static_cast<uint64_t>(static_cast<double>(span) * portCostReciprocal);
    if (steps * portCostNs < span) ++steps;
    if (steps > 0 && (steps - 1) * portCostNs >= span) --steps;
    if (steps * portCostNs < span) ++steps;
    return steps;
  }

  // Input status at the current time. The value holds until statusUntilNs;
  // the clock never runs backwards, so one beam computation serves every
  // read up to then.
  uint8_t statusNow() {
    if (now >= statusUntilNs) {
      const uint64_t dot = beam.dotAt(now);
      statusValue = crt::statusAtDot(dot);
      statusUntilNs = beam.timeOfDot(crt::nextStatusChangeDot(dot));
    }
    return statusValue;
  }

  // --- Services ---

  void serviceCall(uint64_t cost) {
    catchUp();
    lastWasStatusRead = false;
    now += cost;
  }

  std::optional<std::vector<uint8_t>> readDosFile(std::string_view name, std::size_t limit) {
    uint16_t handle = 0;
    if (dos.open(name, kOpenRead, handle) != dos_error::kNone) return std::nullopt;
    std::vector<uint8_t> data;
    std::array<uint8_t, 32768> chunk{};
    for (;;) {
      uint16_t count = 0;
      const uint16_t error = dos.read(handle, chunk, count);
      if (error != dos_error::kNone && error != dos_error::kShortRead) {
        dos.close(handle);
        return std::nullopt;
      }
      if (count == 0) break;
      if (data.size() + count > limit) {
        dos.close(handle);
        return std::nullopt;
      }
      data.insert(data.end(), chunk.begin(), chunk.begin() + count);
      if (count < chunk.size()) break;
    }
    dos.close(handle);
    return data;
  }
};

}  // namespace platform::emulated
