// The emulated PC: devices, BIOS services and the machine clock.
//
// The clock (now_) is the time of the next access. Every access first brings
// the machine's scheduled events up to that time (frame latches, the end of
// each frame's visible area with its call to the Host, keyboard bytes), then
// acts, then pays its cost. Blocking services advance the clock through the
// events to the moment they end.
#include "platform/emulated/emulated_pc.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <utility>

#include "platform/emulated/crt_timing.h"
#include "platform/emulated/vga_tables.h"

namespace platform::emulated {
namespace {

__extension__ using Uint128 = unsigned __int128;

// Costs of the services in machine time.
constexpr uint64_t kBiosCallNs = 2000;
constexpr uint64_t kDosCallNs = 5000;

// A keyboard sends one byte about every millisecond over its serial line; a
// quick tap holds the key down for about 100 ms.
constexpr uint64_t kKeyboardByteNs = 1'000'000;
constexpr uint64_t kKeyTapNs = 100'000'000;
constexpr uint8_t kExtendedPrefix = 0xE0;
constexpr uint8_t kBreakBit = 0x80;
constexpr uint8_t kCtrlScanCode = 0x1D;
constexpr uint8_t kEnterBreakCode = 0x9C;
constexpr uint8_t kPauseBreakScanCode = 0x46;  // sent with E0h while Ctrl is down: Break

// The BIOS keyboard buffer at 0040:001Eh: 16 words in a ring whose head and
// tail are equal when it is empty, so it holds at most 15 keys; a key that
// arrives when it is full is dropped.
constexpr std::size_t kKeyBufferWords = 16;

// Timer channel 0 runs at 1193182 Hz with divisor 65536: 18.2 ticks a second.
// The BIOS count at 0040:006Ch wraps at midnight.
constexpr uint64_t kPitHz = 1193182;
constexpr uint32_t kTicksPerDay = 0x1800B0;

// DRAM refresh toggles bit 4 of port 61h every 15.085 us.
constexpr uint64_t kRefreshToggleNs = 15085;

// Status reads in a row with the same value, after the first, before the
// polling counts as a wait loop whose further reads may be skipped. Programs
// do read the same value two or three times in a row for separate tests (a
// wait for display disable that ends at once, a retrace test, then the first
// read of the next loop, whose body writes the DAC): the fourth read in a row
// is where a wait loop is the only likely reading.
constexpr int kPollRepeats = 3;

constexpr uint8_t kCrtcRegisterCount = 0x19;
constexpr uint8_t kCrtcVerticalRetraceEnd = 0x11;
constexpr uint8_t kCrtcProtectBit = 0x80;
constexpr uint8_t kCrtcOverflow = 0x07;
constexpr uint8_t kCursorDisableBit = 0x20;

// The CRT controller as the BIOS programs it for mode 3. The timing
// registers are kept for reads; the timing itself is fixed (crt_timing.h).
constexpr std::array<uint8_t, kCrtcRegisterCount> kMode3Crtc{
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};

constexpr uint16_t kMode3CursorType = 0x0607;  // BIOS data area 0040:0060h
constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr std::size_t kPageBytes = 4096;
constexpr int kPages = 8;
constexpr uint16_t kBlankCell = 0x0720;

uint64_t mulDiv(uint64_t a, uint64_t b, uint64_t c) {
  return static_cast<uint64_t>(Uint128{a} * b / c);
}

uint64_t pitTicksAt(uint64_t ns) { return mulDiv(ns, kPitHz, 1'000'000'000); }
uint64_t timerTicksAt(uint64_t ns) { return mulDiv(ns, kPitHz, 65536ULL * 1'000'000'000); }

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

enum class KeyAction { None, StoreEntry, CtrlBreak };

struct KeyboardByte {
  uint64_t time = 0;
  uint8_t byte = 0;
  KeyAction action = KeyAction::None;
  uint16_t entry = 0;
};

struct Dac0Write {
  uint64_t time;
  DacEntry value;
};

}  // namespace

struct EmulatedPc::Impl {
  std::vector<std::string> hostNotices;
  explicit Impl(EmulatedPcConfig c) : config(std::move(c)), dos(config.dos) {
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
    textMemory.assign(kTextMemoryBytes, 0);
    setMode(config.initialVideoMode);
  }

  EmulatedPcConfig config;
  DosFileSystem dos;
  std::unique_ptr<SampledMusicKit> musicKit;
  std::string commandTail;
  Host* host = nullptr;
  bool inHost = false;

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

  std::vector<uint8_t> textMemory;
  std::array<uint8_t, kCrtcRegisterCount> crtc{};
  uint8_t crtcIndex = 0;

  Dac dac{};
  uint8_t dacWriteIndex = 0;
  uint8_t dacReadIndex = 0;
  int dacWriteComponent = 0;
  int dacReadComponent = 0;
  bool dacReadMode = false;
  DacEntry dacPending{};

  // Frame scan-out.
  uint64_t frameNo = 0;
  ScanPhase phase = ScanPhase::AwaitLatch;
  uint64_t frameEventNs = 0;  // frame 0's latch at time 0
  ScannedFrame scanned;
  std::vector<Dac0Write> dac0Writes;
  uint16_t latchedStartAddress = 0;  // taken at the last vertical retrace

  // Keyboard and BIOS buffer.
  std::deque<KeyboardByte> keyboardBytes;
  // The program was started from the DOS prompt: the last byte the keyboard
  // sent is the release of Enter.
  uint8_t keyboardData = kEnterBreakCode;
  std::array<uint16_t, kKeyBufferWords> keyBuffer{};
  std::size_t keyHead = 0;
  std::size_t keyTail = 0;
  bool ctrlBreakPending = false;
  bool waitingForKey = false;

  // Interrupt mask and BIOS tick count.
  uint8_t picMask = 0;
  uint32_t tickCount = 0;
  uint64_t tickUpdatedNs = 0;
  bool timerIrqPending = false;

  // PIT channel 2 and the speaker; the audio thread reads them.
  mutable std::mutex speakerMutex;
  uint8_t speakerControl = 0;
  uint32_t pitDivisor = 65536;
  uint8_t pitAccessMode = 3;
  bool pitLowNext = true;
  uint8_t pitLowByte = 0;
  double speakerPhase = 0.0;

  // BIOS video state.
  uint8_t videoMode = 3;
  uint16_t cursorType = kMode3CursorType;
  std::array<uint16_t, kPages> cursorPositions{};

  // --- Events ---

  uint64_t nextKeyboardNs() const {
    return keyboardBytes.empty() ? std::numeric_limits<uint64_t>::max()
                                 : keyboardBytes.front().time;
  }

  uint64_t nextEventNs() const { return std::min(frameEventNs, nextKeyboardNs()); }

  // The end of the visible area of the frame under way, or of the next one
  // during blanking.
  uint64_t nextVisibleEndNs() const {
    switch (phase) {
      case ScanPhase::Visible: return frameEventNs;
      case ScanPhase::AwaitLatch: return crt::visibleEndNs(frameNo);
      case ScanPhase::BeforeRetrace:
      case ScanPhase::AfterRetrace: return crt::visibleEndNs(frameNo + 1);
    }
    return frameEventNs;
  }

  // Runs every event due at or before `limit`, the clock moving to each.
  void runEventsUntil(uint64_t limit) {
    if (inHost) return;
    for (;;) {
      const uint64_t keyNs = nextKeyboardNs();
      const uint64_t eventNs = std::min(frameEventNs, keyNs);
      if (eventNs > limit) {
        noteNextEvents();
        return;
      }
      now = std::max(now, eventNs);
      if (keyNs <= frameEventNs) {
        deliverKeyboardByte();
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
    const uint64_t keyNs = nextKeyboardNs();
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
        latchedStartAddress = startAddressRegister();
        latchFrame();
        phase = ScanPhase::Visible;
        frameEventNs = crt::visibleEndNs(frameNo);
        break;
      case ScanPhase::BeforeRetrace:
        latchedStartAddress = startAddressRegister();
        phase = ScanPhase::AfterRetrace;
        frameEventNs = crt::frameStartNs(frameNo + 1);
        break;
      case ScanPhase::AfterRetrace:
        ++frameNo;
        latchFrame();
        phase = ScanPhase::Visible;
        frameEventNs = crt::visibleEndNs(frameNo);
        break;
      case ScanPhase::Visible:
        resolveDac0();
        phase = ScanPhase::BeforeRetrace;
        frameEventNs = crt::timeOfDot(frameNo * crt::kDotsPerFrame +
                                      crt::kRetraceStartLine * crt::kDotsPerLine);
        if (host) {
          inHost = true;
          try {
            host->frameScannedOut(*owner, scanned);
          } catch (...) {
            inHost = false;
            throw;
          }
          inHost = false;
        }
        break;
    }
  }

  uint16_t startAddressRegister() const {
    return static_cast<uint16_t>(crtc[kCrtcStartAddressHigh] << 8 | crtc[kCrtcStartAddressLow]);
  }

  // What the CRT controller uses from the start of a frame's first line: the
  // start address it took at the previous vertical retrace (as a VGA does,
  // so that a program may write it at any time during the display and wait
  // for the retrace), the preset row scan, cursor and DAC as they are now.
  void latchFrame() {
    scanned.number = frameNo;
    scanned.startAddress = latchedStartAddress;
    scanned.presetRowScan = crtc[kCrtcPresetRowScan] & 0x1F;
    scanned.palette = dac;
    scanned.cursorVisible = (crtc[kCrtcCursorStart] & kCursorDisableBit) == 0;
    scanned.cursorStart = crtc[kCrtcCursorStart] & 0x1F;
    scanned.cursorEnd = crtc[kCrtcCursorEnd] & 0x1F;
    scanned.cursorAddress = static_cast<uint16_t>(crtc[kCrtcCursorLocationHigh] << 8 |
                                                  crtc[kCrtcCursorLocationLow]);
    // The attribute blink runs at a 32-frame period, the cursor at 16.
    scanned.blinkPhaseOn = (frameNo / 16) % 2 == 0;
    scanned.cursorPhaseOn = (frameNo / 8) % 2 == 0;
    dac0Writes.clear();
  }

  // DAC entry 0 at the start of each visible line: a write shows from the
  // first line that begins after it.
  void resolveDac0() {
    DacEntry current = scanned.palette[0];
    const uint64_t frameDot = frameNo * crt::kDotsPerFrame;
    std::size_t line = 0;
    for (const Dac0Write& write : dac0Writes) {
      const uint64_t writeLine = (crt::dotAt(write.time) - frameDot) / crt::kDotsPerLine;
      const std::size_t firstShown = std::min<std::size_t>(writeLine + 1, crt::kVisibleLines);
      for (; line < firstShown; ++line) scanned.dac0[line] = current;
      current = write.value;
    }
    for (; line < crt::kVisibleLines; ++line) scanned.dac0[line] = current;
  }

  // --- Keyboard ---

  void deliverKeyboardByte() {
    const KeyboardByte b = keyboardBytes.front();
    keyboardBytes.pop_front();
    keyboardData = b.byte;
    switch (b.action) {
      case KeyAction::None: break;
      case KeyAction::StoreEntry: storeKey(b.entry); break;
      case KeyAction::CtrlBreak:
        // The BIOS empties the buffer, raises INT 1Bh and stores 0000h.
        keyHead = keyTail = 0;
        ctrlBreakPending = true;
        storeKey(0x0000);
        break;
    }
  }

  void storeKey(uint16_t entry) {
    const std::size_t next = (keyTail + 1) % kKeyBufferWords;
    if (next == keyHead) return;  // full: the BIOS beeps and drops the key
    keyBuffer[keyTail] = entry;
    keyTail = next;
  }

  // AH=00h and AH=01h pass over the entries that only the enhanced services
  // return (F11, F12 and their shifted forms).
  static bool enhancedOnly(uint16_t entry) { return (entry >> 8) >= 0x85; }

  std::optional<uint16_t> nextKey(bool take) {
    while (keyHead != keyTail) {
      const uint16_t entry = keyBuffer[keyHead];
      if (enhancedOnly(entry)) {
        keyHead = (keyHead + 1) % kKeyBufferWords;
        continue;
      }
      if (take) keyHead = (keyHead + 1) % kKeyBufferWords;
      return entry;
    }
    return std::nullopt;
  }

  void scheduleBytes(std::initializer_list<KeyboardByte> bytes, uint64_t earliest) {
    uint64_t t = std::max(earliest, now);
    if (!keyboardBytes.empty()) t = std::max(t, keyboardBytes.back().time + kKeyboardByteNs);
    for (KeyboardByte b : bytes) {
      b.time = t;
      keyboardBytes.push_back(b);
      t += kKeyboardByteNs;
    }
    nextEventCacheNs = std::min(nextEventCacheNs, keyboardBytes.front().time);
    skipLimitNs = std::min(skipLimitNs, keyboardBytes.front().time);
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
    const uint64_t periods = timerTicksAt(now) - timerTicksAt(tickUpdatedNs);
    tickUpdatedNs = now;
    if (periods == 0) return;
    if (picMask & 0x01) {
      timerIrqPending = true;  // the 8259 holds the request until unmasked
    } else {
      tickCount = static_cast<uint32_t>((tickCount + periods) % kTicksPerDay);
    }
  }

  void writePicMask(uint8_t value) {
    updateTicks();
    const bool wasMasked = (picMask & 0x01) != 0;
    picMask = value;
    if (wasMasked && (value & 0x01) == 0 && timerIrqPending) {
      timerIrqPending = false;
      tickCount = (tickCount + 1) % kTicksPerDay;
    }
  }

  // --- Ports ---

  uint8_t readPort(uint16_t port) {
    switch (port) {
      case kInputStatusPort: return readStatus();
      case kCrtcIndexPort: return crtcIndex;
      case kCrtcDataPort: return crtcIndex < kCrtcRegisterCount ? crtc[crtcIndex] : 0xFF;
      case kDacWriteIndexPort: return dacWriteIndex;
      case 0x3C7: return dacReadMode ? 0x03 : 0x00;
      case kDacDataPort: {
        const uint8_t v = dac[dacReadIndex][static_cast<std::size_t>(dacReadComponent)];
        if (++dacReadComponent == 3) {
          dacReadComponent = 0;
          ++dacReadIndex;
        }
        return v;
      }
      case kPicMaskPort: return picMask;
      case kKeyboardDataPort: return keyboardData;
      case kSpeakerControlPort: {
        std::lock_guard lock(speakerMutex);
        uint8_t v = speakerControl & 0x0F;
        if ((now / kRefreshToggleNs) & 1) v |= 0x10;
        if ((speakerControl & kSpeakerGate) &&
            pitTicksAt(now) % pitDivisor < (pitDivisor + 1) / 2) {
          v |= 0x20;
        }
        return v;
      }
      default: return 0xFF;
    }
  }

  // A read of input status register 1. Reading it also resets the attribute
  // controller's flip-flop, which nothing here models.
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
      const uint64_t dot = crt::dotAt(now);
      statusValue = crt::statusAtDot(dot);
      statusUntilNs = crt::timeOfDot(crt::nextStatusChangeDot(dot));
    }
    return statusValue;
  }

  void writePort(uint16_t port, uint8_t value) {
    switch (port) {
      case kCrtcIndexPort: crtcIndex = value; break;
      case kCrtcDataPort: writeCrtc(crtcIndex, value); break;
      case kDacWriteIndexPort:
        dacWriteIndex = value;
        dacWriteComponent = 0;
        dacReadMode = false;
        break;
      case 0x3C7:
        dacReadIndex = value;
        dacReadComponent = 0;
        dacReadMode = true;
        break;
      case kDacDataPort: writeDac(value); break;
      case kPicMaskPort: writePicMask(value); break;
      case kPitCommandPort: writePitCommand(value); break;
      case kPitChannel2Port: writePitChannel2(value); break;
      case kSpeakerControlPort: {
        std::lock_guard lock(speakerMutex);
        speakerControl = value & 0x0F;
        break;
      }
      default: break;
    }
  }

  void writeCrtc(uint8_t index, uint8_t value) {
    if (index >= kCrtcRegisterCount) return;
    // With the protect bit of register 11h set, registers 0-7 are read-only
    // except the line compare bit of the overflow register.
    if (index <= 7 && (crtc[kCrtcVerticalRetraceEnd] & kCrtcProtectBit)) {
      if (index != kCrtcOverflow) return;
      crtc[index] = static_cast<uint8_t>((crtc[index] & ~0x10) | (value & 0x10));
      return;
    }
    crtc[index] = value;
  }

  // The DAC takes red, green and blue in turn; the entry changes with the
  // blue write and the index moves on to the next entry.
  void writeDac(uint8_t value) {
    dacPending[static_cast<std::size_t>(dacWriteComponent)] = value & 0x3F;
    if (++dacWriteComponent < 3) return;
    dacWriteComponent = 0;
    dac[dacWriteIndex] = dacPending;
    if (dacWriteIndex == 0 && phase == ScanPhase::Visible) dac0Writes.push_back({now, dacPending});
    ++dacWriteIndex;
  }

  void writePitCommand(uint8_t value) {
    // Only channel 2 is programmable here; channel 0 keeps the BIOS rate.
    if ((value >> 6) != 2) return;
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) return;  // counter latch: reads are not modelled
    std::lock_guard lock(speakerMutex);
    pitAccessMode = access;
    pitLowNext = true;
  }

  void writePitChannel2(uint8_t value) {
    std::lock_guard lock(speakerMutex);
    uint32_t divisor = pitDivisor & 0xFFFF;
    switch (pitAccessMode) {
      case 1: divisor = value; break;
      case 2: divisor = static_cast<uint32_t>(value) << 8; break;
      default:
        if (pitLowNext) {
          pitLowByte = value;
          pitLowNext = false;
          return;
        }
        pitLowNext = true;
        divisor = static_cast<uint32_t>(value) << 8 | pitLowByte;
        break;
    }
    pitDivisor = divisor == 0 ? 65536 : divisor;
  }

  // --- BIOS ---

  void serviceCall(uint64_t cost) {
    catchUp();
    lastWasStatusRead = false;
    now += cost;
  }

  void setMode(uint8_t mode) {
    videoMode = mode & 0x7F;
    std::copy(kMode3Crtc.begin(), kMode3Crtc.end(), crtc.begin());
    cursorType = kMode3CursorType;
    cursorPositions.fill(0);
    dac = defaultTextDac();
    dacWriteIndex = dacReadIndex = 0;
    dacWriteComponent = dacReadComponent = 0;
    if ((mode & 0x80) == 0) {
      for (std::size_t i = 0; i < kCpuWindowBytes; i += 2) {
        textMemory[i] = static_cast<uint8_t>(kBlankCell & 0xFF);
        textMemory[i + 1] = static_cast<uint8_t>(kBlankCell >> 8);
      }
    }
  }

  uint8_t* cell(uint8_t page, int row, int column) {
    return &textMemory[page * kPageBytes + static_cast<std::size_t>(row * kColumns + column) * 2];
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

  // --- Audio ---

  // Adds the speaker's square wave; each sample is the wave's mean over the
  // sample's interval, which keeps the aliasing of high tones down.
  void mixSpeaker(std::span<int16_t> out, uint32_t sampleRate) {
    std::lock_guard lock(speakerMutex);
    if ((speakerControl & (kSpeakerGate | kSpeakerData)) != (kSpeakerGate | kSpeakerData)) return;
    const double frequency = static_cast<double>(kPitHz) / pitDivisor;
    const double step = frequency / sampleRate;
    if (step >= 0.5) return;  // above the Nyquist limit: nothing audible
    constexpr double kAmplitude = 4096.0;  // an eighth of full scale
    // The integral over one period of +1 for the first half, -1 for the second.
    const auto integral = [](double x) {
      const double f = x - std::floor(x);
      return f < 0.5 ? f : 1.0 - f;
    };
    for (int16_t& sample : out) {
      const double mean = (integral(speakerPhase + step) - integral(speakerPhase)) / step;
      speakerPhase += step;
      if (speakerPhase >= 1.0) speakerPhase -= 1.0;
      const int mixed = sample + static_cast<int>(std::lround(mean * kAmplitude));
      sample = static_cast<int16_t>(std::clamp(mixed, -32768, 32767));
    }
  }

  EmulatedPc* owner = nullptr;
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
  return impl_->videoMode;
}

void EmulatedPc::biosSetVideoMode(uint8_t mode) {
  impl_->serviceCall(kBiosCallNs);
  impl_->setMode(mode);
}

void EmulatedPc::biosSetCursorShape(uint16_t cx) {
  Impl& m = *impl_;
  m.serviceCall(kBiosCallNs);
  m.cursorType = cx;
  m.crtc[kCrtcCursorStart] = static_cast<uint8_t>((cx >> 8) & 0x3F);
  m.crtc[kCrtcCursorEnd] = static_cast<uint8_t>(cx & 0x7F);
}

void EmulatedPc::biosSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
  Impl& m = *impl_;
  m.serviceCall(kBiosCallNs);
  if (page >= kPages) return;
  m.cursorPositions[page] = static_cast<uint16_t>(row << 8 | column);
  if (page != 0) return;  // page 0 is the one shown
  const auto address = static_cast<uint16_t>(row * kColumns + column);
  m.crtc[kCrtcCursorLocationHigh] = static_cast<uint8_t>(address >> 8);
  m.crtc[kCrtcCursorLocationLow] = static_cast<uint8_t>(address & 0xFF);
}

uint16_t EmulatedPc::biosGetCursorPosition(uint8_t page) {
  impl_->serviceCall(kBiosCallNs);
  return page < kPages ? impl_->cursorPositions[page] : 0;
}

void EmulatedPc::biosScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                              uint8_t bottom, uint8_t right) {
  Impl& m = *impl_;
  m.serviceCall(kBiosCallNs);
  const int lastRow = std::min<int>(bottom, kRows - 1);
  const int lastColumn = std::min<int>(right, kColumns - 1);
  if (top > lastRow || left > lastColumn) return;
  const int height = lastRow - top + 1;
  const int shift = (lines == 0 || lines >= height) ? height : lines;
  const std::size_t width = static_cast<std::size_t>(lastColumn - left + 1) * 2;
  for (int row = top; row + shift <= lastRow; ++row) {
    std::copy_n(m.cell(0, row + shift, left), width, m.cell(0, row, left));
  }
  for (int row = lastRow - shift + 1; row <= lastRow; ++row) {
    uint8_t* p = m.cell(0, row, left);
    for (std::size_t i = 0; i < width; i += 2) {
      p[i] = ' ';
      p[i + 1] = attribute;
    }
  }
}

uint16_t EmulatedPc::biosReadCharacterAndAttribute(uint8_t page) {
  Impl& m = *impl_;
  m.serviceCall(kBiosCallNs);
  if (page >= kPages) page = 0;
  const uint16_t position = m.cursorPositions[page];
  const int row = std::min(position >> 8, kRows - 1);
  const int column = std::min(position & 0xFF, kColumns - 1);
  const uint8_t* p = m.cell(page, row, column);
  return static_cast<uint16_t>(p[1] << 8 | p[0]);
}

uint8_t EmulatedPc::biosFontRowsMinusOne() {
  impl_->serviceCall(kBiosCallNs);
  return kRows - 1;
}

uint16_t EmulatedPc::biosReadKey() {
  Impl& m = *impl_;
  m.serviceCall(kBiosCallNs);
  for (;;) {
    m.catchUp();
    if (const auto key = m.nextKey(true)) {
      m.waitingForKey = false;
      return *key;
    }
    if (m.host == nullptr && m.keyboardBytes.empty()) {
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
  return impl_->nextKey(false);
}

bool EmulatedPc::takeCtrlBreak() {
  return std::exchange(impl_->ctrlBreakPending, false);
}

uint32_t EmulatedPc::biosTickCount() {
  Impl& m = *impl_;
  m.serviceCall(kBiosCallNs);
  m.updateTicks();
  return m.tickCount;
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
  const uint64_t pressed = m.keyboardBytes.back().time;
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

const std::array<std::array<uint8_t, 3>, 256>& EmulatedPc::dac() const { return impl_->dac; }

void EmulatedPc::renderAudio(std::span<int16_t> out, uint32_t sampleRate) {
  std::fill(out.begin(), out.end(), int16_t{0});
  if (sampleRate == 0) return;
  impl_->musicKit->render(out, sampleRate);
  impl_->mixSpeaker(out, sampleRate);
}

}  // namespace platform::emulated
