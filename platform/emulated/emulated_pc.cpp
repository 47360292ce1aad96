// The emulated PC: the scheduler, the machine clock and the port-to-device
// table over the devices of crtc.h, attribute_controller.h, sequencer.h,
// video_dac.h, pit.h, pic.h, keyboard.h and the BIOS of bios.h.
//
// The clock (now) is the time of the next access. Every access first brings
// the machine's scheduled events up to that time (frame latches, the end of
// each frame's visible area with its call to the Host, keyboard bytes), then
// acts, then pays its cost. Blocking services advance the clock through the
// events to the moment they end.
#include "platform/emulated/emulated_pc.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/emulated/attribute_controller.h"
#include "platform/emulated/bios.h"
#include "platform/emulated/crtc.h"
#include "platform/emulated/keyboard.h"
#include "platform/emulated/pic.h"
#include "platform/emulated/pit.h"
#include "platform/emulated/sequencer.h"
#include "platform/emulated/video_dac.h"

namespace platform::emulated {
namespace {

// Costs of the services in machine time.
constexpr uint64_t kBiosCallNs = 2000;
constexpr uint64_t kDosCallNs = 5000;

// A quick tap holds a key down for about 100 ms.
constexpr uint64_t kKeyTapNs = 100'000'000;
constexpr uint8_t kExtendedPrefix = 0xE0;
constexpr uint8_t kBreakBit = 0x80;
constexpr uint8_t kCtrlScanCode = 0x1D;
constexpr uint8_t kPauseBreakScanCode = 0x46;  // sent with E0h while Ctrl is down: Break

// Status reads in a row with the same value, after the first, before the
// polling counts as a wait loop whose further reads may be skipped. Programs
// do read the same value two or three times in a row for separate tests (a
// wait for display disable that ends at once, a retrace test, then the first
// read of the next loop, whose body writes the DAC): the fourth read in a row
// is where a wait loop is the only likely reading.
constexpr int kPollRepeats = 3;

class SilentMusicKit final : public SampledMusicKit {
 public:
  bool load(std::string_view) override { return false; }
  void start() override {}
  void fade() override {}
  void stop() override {}
  void free() override {}
  void render(std::span<int16_t>, uint32_t) override {}
};

// Where the scan-out is between its events: before frame 0, in a frame's
// visible area, in its blanking before the vertical retrace, after it.
enum class ScanPhase { AwaitLatch, Visible, BeforeRetrace, AfterRetrace };

// A write of DAC entry 0, on the line (counted from the first line of frame
// 0) during which it happened: it shows from the next line on.
struct Dac0Write {
  uint64_t line;
  DacEntry value;
};

// DAC entry 0 at the start of each of out.size() lines from `firstLine`.
void sampleDac0(std::span<DacEntry> out, uint64_t firstLine, DacEntry value,
                const std::vector<Dac0Write>& writes) {
  auto write = writes.begin();
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (; write != writes.end() && write->line < firstLine + i; ++write) value = write->value;
    out[i] = value;
  }
}

}  // namespace

struct EmulatedPc::Impl {
  explicit Impl(EmulatedPcConfig c)
      : config(std::move(c)),
        dos(config.dos),
        textMemory(kTextMemoryBytes, 0),
        bios({crtc, attribute, sequencer, miscOutput, dac, textMemory}) {
    portCostNs = std::max<uint64_t>(config.portCostNs, 1);
    portCostReciprocal = 1.0 / static_cast<double>(portCostNs);
    commandTail = config.commandTail;
    if (config.musicKitFactory) {
      DosFileReader reader = [this](std::string_view name, std::size_t limit) {
        return readDosFile(name, limit);
      };
      musicKit = config.musicKitFactory(std::move(reader));
    }
    if (!musicKit) musicKit = std::make_unique<SilentMusicKit>();
    crtc.reset();
    attribute.reset();
    sequencer.reset();
    miscOutput.reset();
    dac.reset();
    pit.reset();
    pic.reset();
    bios.setMode(config.initialVideoMode);
    dac0AtFrameStart = dac.entries()[0];
  }

  EmulatedPcConfig config;
  DosFileSystem dos;
  std::unique_ptr<SampledMusicKit> musicKit;
  std::string commandTail;
  std::vector<std::string> hostNotices;
  Host* host = nullptr;
  bool inHost = false;
  EmulatedPc* owner = nullptr;

  // The clock and the polling of input status.
  uint64_t now = 0;
  uint64_t portCostNs = 1000;
  bool lastWasStatusRead = false;
  uint8_t lastStatus = 0;
  int repeatedStatusReads = 0;  // status reads in a row that repeated the one before
  uint8_t statusValue = 0;
  uint64_t statusUntilNs = 0;  // statusValue is the status before this time
  uint64_t nextEventCacheNs = 0;  // no event is due before this time
  uint64_t skipLimitNs = 0;       // a skip of status polls stops here (see noteNextEvents)
  // portCostNs as a reciprocal, for the number of accesses a skip spans.
  double portCostReciprocal = 1e-3;

  // The devices.
  std::vector<uint8_t> textMemory;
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
  ScanPhase phase = ScanPhase::AwaitLatch;
  uint64_t frameEventNs = 0;  // frame 0's latch at time 0
  ScannedFrame scanned;
  DacEntry dac0AtFrameStart{};
  std::vector<Dac0Write> dac0Writes;  // since the last frame began

  // --- Events ---

  uint64_t nextEventNs() const { return std::min(frameEventNs, keyboard.nextByteNs()); }

  uint64_t retraceStartNs(uint64_t frame) const {
    return beam.lineStartNs(frame, crt::kRetraceStartLine);
  }

  // The time of the next frame event in the current phase.
  uint64_t phaseEventNs() const {
    switch (phase) {
      case ScanPhase::AwaitLatch: return beam.frameStartNs(frameNo);
      case ScanPhase::Visible: return beam.lineStartNs(frameNo, crt::kVisibleLines);
      case ScanPhase::BeforeRetrace: return retraceStartNs(frameNo);
      case ScanPhase::AfterRetrace: return beam.frameStartNs(frameNo + 1);
    }
    return frameEventNs;
  }

  // The end of the visible area of the frame under way, or of the next one
  // during blanking.
  uint64_t nextVisibleEndNs() const {
    switch (phase) {
      case ScanPhase::Visible: return frameEventNs;
      case ScanPhase::AwaitLatch: return beam.lineStartNs(frameNo, crt::kVisibleLines);
      case ScanPhase::BeforeRetrace:
      case ScanPhase::AfterRetrace: return beam.lineStartNs(frameNo + 1, crt::kVisibleLines);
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

  // What the frame uses from the start of its first line: the start address
  // the CRT controller took at the previous vertical retrace (as a VGA does,
  // so that a program may write it at any time during the display and wait
  // for the retrace), the other registers and the DAC as they are now; and
  // DAC entry 0 on the border lines above it, the end of the period before.
  void latchFrame() {
    const uint64_t firstLine = frameNo * crt::kLinesPerFrame;
    sampleDac0(scanned.dac0Above, firstLine - crt::kBorderLinesAbove, dac0AtFrameStart,
               dac0Writes);
    dac0Writes.clear();
    dac0AtFrameStart = dac.entries()[0];

    scanned.number = frameNo;
    scanned.startAddress = crtc.latchedStartAddress();
    scanned.presetRowScan = crtc.presetRowScan();
    scanned.maxScanLine = crtc.maxScanLine();
    scanned.rowOffset = crtc.rowOffset();
    scanned.palette = dac.entries();
    scanned.cursorVisible = crtc.cursorEnabled();
    scanned.cursorStart = crtc.cursorStart();
    scanned.cursorEnd = crtc.cursorEnd();
    scanned.cursorAddress = crtc.cursorLocation();
    scanned.paletteRegisters = attribute.paletteRegisters();
    scanned.attributeModeControl = attribute.modeControl();
    scanned.overscanColour = attribute.overscanColour();
    scanned.colourPlaneEnable = attribute.colourPlaneEnable();
    scanned.horizontalPanning = attribute.horizontalPanning();
    scanned.colourSelect = attribute.colourSelect();
    scanned.nineDotCharacters = sequencer.nineDotCharacters();
    // The attribute blink runs at a 32-frame period, the cursor at 16.
    scanned.blinkPhaseOn = (frameNo / 16) % 2 == 0;
    scanned.cursorPhaseOn = (frameNo / 8) % 2 == 0;
  }

  // DAC entry 0 at the start of each visible line, and on the border lines
  // below as far as it is known when the frame is handed over (the start of
  // line 400: a write during the bottom border is not seen in it).
  void sampleVisibleDac0() {
    const uint64_t firstLine = frameNo * crt::kLinesPerFrame;
    sampleDac0(scanned.dac0, firstLine, dac0AtFrameStart, dac0Writes);
    sampleDac0(scanned.dac0Below, firstLine + crt::kVisibleLines, dac0AtFrameStart, dac0Writes);
  }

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

  void scheduleBytes(std::initializer_list<KeyboardByte> bytes, uint64_t earliest) {
    const uint64_t first = keyboard.schedule(bytes, std::max(earliest, now));
    nextEventCacheNs = std::min(nextEventCacheNs, first);
    skipLimitNs = std::min(skipLimitNs, first);
  }

  void press(const KeyEvent& key, uint64_t at) {
    const uint8_t make = key.scanCode & 0x7F;
    const KeyAction action = key.biosCode != 0 ? KeyAction::StoreEntry : KeyAction::None;
    if (key.extended) {
      scheduleBytes({{0, kExtendedPrefix, KeyAction::None, 0}, {0, make, action, key.biosCode}},
                    at);
    } else {
      scheduleBytes({{0, make, action, key.biosCode}}, at);
    }
  }

  void release(const KeyEvent& key, uint64_t at) {
    const auto breakCode = static_cast<uint8_t>(key.scanCode | kBreakBit);
    if (key.extended) {
      scheduleBytes({{0, kExtendedPrefix, KeyAction::None, 0}, {0, breakCode, KeyAction::None, 0}},
                    at);
    } else {
      scheduleBytes({{0, breakCode, KeyAction::None, 0}}, at);
    }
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
      case kInputStatusPort: attribute.resetFlipFlop(); return readStatus();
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
          dac0Writes.push_back({beam.dotAt(now) / crt::kDotsPerLine, dac.entries()[0]});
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

  // A read of input status register 1.
  uint8_t readStatus() {
    uint8_t status = statusNow();
    if (lastWasStatusRead && status == lastStatus) {
      if (repeatedStatusReads < kPollRepeats || !config.skipUnchangedStatusPolls) {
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
    repeatedStatusReads = 0;
    lastStatus = status;
    lastWasStatusRead = true;
    return status;
  }

  // The program polls input status: this read and the ones just before it
  // (kPollRepeats of them), with no other access between them, all saw the
  // same value. Move the clock, in whole port accesses, to the first read
  // that would see a different value, stopping early at a keyboard byte or
  // at the end of the visible area, where the Host may change what follows.
  // Every read skipped would have returned the same value and changed
  // nothing.
  uint8_t skipUnchangedStatus() {
    const uint64_t target = std::min(statusUntilNs, skipLimitNs);
    if (target > now) {
      now += accessesSpanning(target - now) * portCostNs;
      catchUp();
    }
    return statusNow();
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

// ---------------------------------------------------------------------------

EmulatedPc::EmulatedPc(EmulatedPcConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {
  impl_->owner = this;
}

EmulatedPc::~EmulatedPc() = default;

uint8_t EmulatedPc::inb(uint16_t port) {
  Impl& m = *impl_;
  m.catchUp();
  const bool statusRead = port == kInputStatusPort;
  if (!statusRead) m.lastWasStatusRead = false;
  const uint8_t value = m.readPort(port);
  m.now += m.portCostNs;
  return value;
}

void EmulatedPc::outb(uint16_t port, uint8_t value) {
  Impl& m = *impl_;
  m.catchUp();
  m.lastWasStatusRead = false;
  m.writePort(port, value);
  m.now += m.portCostNs;
}

void EmulatedPc::outw(uint16_t port, uint16_t value) {
  Impl& m = *impl_;
  m.catchUp();
  m.lastWasStatusRead = false;
  m.writePort(port, static_cast<uint8_t>(value & 0xFF));
  m.writePort(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
  m.now += m.portCostNs;
}

std::span<uint8_t> EmulatedPc::textMemory() { return impl_->textMemory; }

uint8_t EmulatedPc::biosGetVideoMode() {
  impl_->serviceCall(kBiosCallNs);
  return impl_->bios.mode();
}

void EmulatedPc::biosSetVideoMode(uint8_t mode) {
  impl_->serviceCall(kBiosCallNs);
  impl_->bios.setMode(mode);
  impl_->retime();
}

void EmulatedPc::biosSetCursorShape(uint16_t cx) {
  impl_->serviceCall(kBiosCallNs);
  impl_->bios.setCursorShape(cx);
}

void EmulatedPc::biosSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
  impl_->serviceCall(kBiosCallNs);
  impl_->bios.setCursorPosition(page, row, column);
}

uint16_t EmulatedPc::biosGetCursorPosition(uint8_t page) {
  impl_->serviceCall(kBiosCallNs);
  return impl_->bios.cursorPosition(page);
}

void EmulatedPc::biosScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                              uint8_t bottom, uint8_t right) {
  impl_->serviceCall(kBiosCallNs);
  impl_->bios.scrollUp(lines, attribute, top, left, bottom, right);
}

uint16_t EmulatedPc::biosReadCharacterAndAttribute(uint8_t page) {
  impl_->serviceCall(kBiosCallNs);
  return impl_->bios.readCharacterAndAttribute(page);
}

uint8_t EmulatedPc::biosFontRowsMinusOne() {
  impl_->serviceCall(kBiosCallNs);
  return VideoBios::kRows - 1;
}

void EmulatedPc::biosSetBlinkEnable(uint8_t bl) {
  impl_->serviceCall(kBiosCallNs);
  impl_->bios.setBlinkEnable(bl);
}

uint16_t EmulatedPc::biosReadKey() {
  Impl& m = *impl_;
  m.serviceCall(kBiosCallNs);
  for (;;) {
    m.catchUp();
    if (const auto key = m.keyBuffer.next(true)) {
      m.waitingForKey = false;
      return *key;
    }
    if (m.host == nullptr && m.keyboard.idle()) {
      m.waitingForKey = false;
      throw MachineStop{3, "key read with no keyboard input and no host"};
    }
    m.waitingForKey = true;
    try {
      m.advanceTo(m.nextEventNs());
    } catch (...) {
      m.waitingForKey = false;
      throw;
    }
  }
}

std::optional<uint16_t> EmulatedPc::biosPeekKey() {
  impl_->serviceCall(kBiosCallNs);
  return impl_->keyBuffer.next(false);
}

bool EmulatedPc::takeCtrlBreak() {
  return std::exchange(impl_->ctrlBreakPending, false);
}

uint32_t EmulatedPc::biosTickCount() {
  Impl& m = *impl_;
  m.serviceCall(kBiosCallNs);
  m.updateTicks();
  return m.ticks.count();
}

void EmulatedPc::waitMilliseconds(uint16_t ms) {
  Impl& m = *impl_;
  m.serviceCall(kBiosCallNs);
  m.advanceTo(m.now + uint64_t{ms} * 1'000'000);
}

uint8_t EmulatedPc::dosGetCurrentDrive() {
  impl_->serviceCall(kDosCallNs);
  return impl_->dos.getCurrentDrive();
}

uint8_t EmulatedPc::dosSelectDrive(uint8_t drive) {
  impl_->serviceCall(kDosCallNs);
  return impl_->dos.selectDrive(drive);
}

uint16_t EmulatedPc::dosGetCurrentDirectory(uint8_t drive, std::string& path) {
  impl_->serviceCall(kDosCallNs);
  return impl_->dos.getCurrentDirectory(drive, path);
}

uint16_t EmulatedPc::dosChangeDirectory(std::string_view path) {
  impl_->serviceCall(kDosCallNs);
  return impl_->dos.changeDirectory(path);
}

uint16_t EmulatedPc::dosFindFirst(std::string_view pattern, uint16_t attributes,
                                  DosSearchRecord& record) {
  impl_->serviceCall(kDosCallNs);
  return impl_->dos.findFirst(pattern, attributes, record);
}

uint16_t EmulatedPc::dosFindNext(DosSearchRecord& record) {
  impl_->serviceCall(kDosCallNs);
  return impl_->dos.findNext(record);
}

DosDiskSpace EmulatedPc::dosGetDiskFreeSpace(uint8_t drive) {
  impl_->serviceCall(kDosCallNs);
  return impl_->dos.getDiskFreeSpace(drive);
}

uint16_t EmulatedPc::dosOpen(std::string_view name, uint8_t accessMode, uint16_t& handle) {
  impl_->serviceCall(kDosCallNs);
  return impl_->dos.open(name, accessMode, handle);
}

uint16_t EmulatedPc::dosRead(uint16_t handle, std::span<uint8_t> buffer, uint16_t& count) {
  impl_->serviceCall(kDosCallNs);
  return impl_->dos.read(handle, buffer, count);
}

uint16_t EmulatedPc::dosSeek(uint16_t handle, uint8_t origin, int32_t offset,
                             uint32_t& position) {
  impl_->serviceCall(kDosCallNs);
  return impl_->dos.seek(handle, origin, offset, position);
}

uint16_t EmulatedPc::dosClose(uint16_t handle) {
  impl_->serviceCall(kDosCallNs);
  return impl_->dos.close(handle);
}

std::string EmulatedPc::dosCommandTail() {
  impl_->serviceCall(kDosCallNs);
  return impl_->commandTail;
}

void EmulatedPc::exitProgram(uint8_t code) {
  impl_->serviceCall(kDosCallNs);
  throw ProgramExit{code};
}

MusicKit& EmulatedPc::music() { return *impl_->musicKit; }

void EmulatedPc::hostNotice(std::string_view line) { impl_->hostNotices.emplace_back(line); }

const std::vector<std::string>& EmulatedPc::hostNotices() const { return impl_->hostNotices; }

void EmulatedPc::setHost(Host* host) { impl_->host = host; }

void EmulatedPc::setCommandTail(std::string tail) { impl_->commandTail = std::move(tail); }

DosFileSystem& EmulatedPc::fileSystem() { return impl_->dos; }

void EmulatedPc::pressKey(const KeyEvent& key) {
  impl_->press(key, impl_->now);
  impl_->catchUp();
}

void EmulatedPc::releaseKey(const KeyEvent& key) {
  impl_->release(key, impl_->now);
  impl_->catchUp();
}

void EmulatedPc::typeKey(const KeyEvent& key) {
  Impl& m = *impl_;
  m.press(key, m.now);
  const uint64_t pressed = m.keyboard.lastByteNs();
  m.release(key, pressed + kKeyTapNs);
  m.catchUp();
}

void EmulatedPc::pressCtrlBreak() {
  // Ctrl down, Break (E0h 46h) down and up, Ctrl up; the BIOS acts on the
  // Break make code.
  Impl& m = *impl_;
  m.scheduleBytes({{0, kCtrlScanCode, KeyAction::None, 0},
                   {0, kExtendedPrefix, KeyAction::None, 0},
                   {0, kPauseBreakScanCode, KeyAction::CtrlBreak, 0},
                   {0, kExtendedPrefix, KeyAction::None, 0},
                   {0, static_cast<uint8_t>(kPauseBreakScanCode | kBreakBit), KeyAction::None, 0},
                   {0, static_cast<uint8_t>(kCtrlScanCode | kBreakBit), KeyAction::None, 0}},
                  m.now);
  m.catchUp();
}

bool EmulatedPc::waitingForKey() const { return impl_->waitingForKey; }

uint64_t EmulatedPc::nowNs() const { return impl_->now; }

uint64_t EmulatedPc::frameNumber() const { return impl_->frameNo; }

const std::array<std::array<uint8_t, 3>, 256>& EmulatedPc::dac() const {
  return impl_->dac.entries();
}

void EmulatedPc::renderAudio(std::span<int16_t> out, uint32_t sampleRate) {
  std::fill(out.begin(), out.end(), int16_t{0});
  if (sampleRate == 0) return;
  impl_->musicKit->render(out, sampleRate);
  impl_->pit.mixSpeaker(out, sampleRate);
}

}  // namespace platform::emulated
