// The emulated PC's entry points: the Pc services and the front end's side,
// each bringing the machine (machine.h) up to its time first, then going to
// the port table (port_table.cpp), a device or DOS, then paying its cost.
#include "platform/emulated/emulated_pc.h"

#include <algorithm>
#include <utility>

#include "platform/emulated/machine.h"

namespace platform::emulated {

using machine::kBiosCallNs;
using machine::kDosCallNs;
using machine::kFontByteNs;
using machine::kKeyTapNs;
using machine::kXmsCallNs;
using machine::kXmsMoveWordNs;

// ---------------------------------------------------------------------------

EmulatedPc::EmulatedPc(EmulatedPcConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {
  // Impl's constructor has already run by now, so nothing in it may rely on owner.
  impl_->owner = this;
}

// Defaulted here because unique_ptr needs the complete Impl, from machine.h, to delete it.
EmulatedPc::~EmulatedPc() = default;

// Not inlined: the return address names the place the program reads from.
[[gnu::noinline]] uint8_t EmulatedPc::inb(uint16_t port) {
  Impl& m = *impl_;
  m.catchUp();
  const bool statusRead = port == kInputStatusPort;
  // Access to another port breaks a run of status polls, so it is reported before the read; outb()
  // and outw() do the same.
  if (!statusRead) m.statusPolls.otherAccess();
  // The return address has to be taken in this very function: inside a helper it would name a
  // place in inb() and not the program's polling loop.
  const uint8_t value = statusRead ? m.readStatusPort(__builtin_return_address(0)) : m.readPort(port);
  // Paid after the read, so the value is the one the port had when the access began.
  m.now += m.portCostNs;
  return value;
}

void EmulatedPc::outb(uint16_t port, uint8_t value) {
  Impl& m = *impl_;
  m.catchUp();
  m.statusPolls.otherAccess();
  m.writePort(port, value);
  m.now += m.portCostNs;
}

// Writes the low byte to the port and then the high byte to the next one, which suits index and
// data register pairs: 0E0Ch sent to 3D4h puts 0Ch in 3D4h and 0Eh in 3D5h. The two writes are
// paid for as one access.
void EmulatedPc::outw(uint16_t port, uint16_t value) {
  Impl& m = *impl_;
  m.catchUp();
  m.statusPolls.otherAccess();
  m.writePort(port, static_cast<uint8_t>(value & 0xFF));
  m.writePort(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
  m.now += m.portCostNs;
}

// Handing out the span costs no machine time, and neither do reads and writes through it, so a
// loop that touches only text memory leaves the clock where it is.
std::span<uint8_t> EmulatedPc::textMemory() { return impl_->textMemory; }

uint8_t EmulatedPc::biosGetVideoMode() {
  impl_->serviceCall(kBiosCallNs);
  return impl_->bios.mode();
}

void EmulatedPc::biosSetVideoMode(uint8_t mode) {
  impl_->serviceCall(kBiosCallNs);
  impl_->bios.setMode(mode);
  // Has to follow setMode(), so that the timing is worked out from the new mode and not the old
  // one.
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

void EmulatedPc::biosScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                              uint8_t right) {
  impl_->serviceCall(kBiosCallNs);
  impl_->bios.scrollUp(lines, attribute, top, left, bottom, right);
}

uint16_t EmulatedPc::biosReadCharacterAndAttribute(uint8_t page) {
  impl_->serviceCall(kBiosCallNs);
  return impl_->bios.readCharacterAndAttribute(page);
}

uint8_t EmulatedPc::biosFontRowsMinusOne() {
  impl_->serviceCall(kBiosCallNs);
  // The BIOS convention is the number of the last row: 25 rows give 24.
  return static_cast<uint8_t>(impl_->bios.rows() - 1);
}

uint16_t EmulatedPc::biosFontCharacterHeight() {
  impl_->serviceCall(kBiosCallNs);
  return impl_->bios.characterHeight();
}

// A font load writes plane 2 through the sequencer and graphics controller:
// it costs about as much as the port writes of its bytes.
void EmulatedPc::biosLoadUserFont(uint8_t al, std::span<const uint8_t> glyphs, uint16_t cx, uint16_t dx, uint8_t bl,
                                  uint8_t bh) {
  // cx glyphs of bh bytes each: 256 glyphs of 16 rows are charged as 4096 font bytes. Widening cx
  // first keeps the whole product in 64 bits.
  impl_->serviceCall(kBiosCallNs + uint64_t{cx} * bh * kFontByteNs);
  impl_->bios.loadUserFont(al, glyphs, cx, dx, bl, bh);
}

void EmulatedPc::biosLoadRomFont(uint8_t al, uint8_t bl) {
  // Charged as 256 glyphs of 16 rows whatever font al selects.
  impl_->serviceCall(kBiosCallNs + 256 * 16 * kFontByteNs);
  impl_->bios.loadRomFont(al, bl);
}

void EmulatedPc::biosSetCharacterMapSelect(uint8_t bl) {
  impl_->serviceCall(kBiosCallNs);
  impl_->bios.setCharacterMapSelect(bl);
}

uint8_t EmulatedPc::biosSelectScanLines(uint8_t al) {
  impl_->serviceCall(kBiosCallNs);
  return impl_->bios.selectScanLines(al);
}

void EmulatedPc::biosSetBlinkEnable(uint8_t bl) {
  impl_->serviceCall(kBiosCallNs);
  impl_->bios.setBlinkEnable(bl);
}

// Blocks in machine time, not real time: it looks in the buffer, moves the clock to the next event
// and looks again until a key is there. The host can feed keys from its frame callback while the
// clock moves.
uint16_t EmulatedPc::biosReadKey() {
  Impl& m = *impl_;
  m.serviceCall(kBiosCallNs);
  for (;;) {
    m.catchUp();
    if (const auto key = m.keyBuffer.next(true)) {
      m.waitingForKey = false;
      return *key;
    }
    // Without a host nobody can press a key during the wait, and an idle keyboard has no byte on
    // its way, so the loop would never end.
    if (m.host == nullptr && m.keyboard.idle()) {
      m.waitingForKey = false;
      throw MachineStop{3, "key read with no keyboard input and no host"};
    }
    // Set before the clock moves, so that a host called during advanceTo() sees waitingForKey() as
    // true.
    m.waitingForKey = true;
    try {
      m.advanceTo(m.nextEventNs());
    } catch (...) {
      // A host may end the run by throwing MachineStop from its callback; the flag must not stay
      // set once the wait is abandoned.
      m.waitingForKey = false;
      throw;
    }
  }
}

// Never waits: an empty buffer gives an empty optional. It passes false where biosReadKey() passes
// true to take the key.
std::optional<uint16_t> EmulatedPc::biosPeekKey() {
  impl_->serviceCall(kBiosCallNs);
  return impl_->keyBuffer.next(false);
}

// Reads and clears the flag in one step, so several presses before a call are reported once. It
// costs no machine time.
bool EmulatedPc::takeCtrlBreak() { return std::exchange(impl_->ctrlBreakPending, false); }

uint32_t EmulatedPc::biosTickCount() {
  Impl& m = *impl_;
  m.serviceCall(kBiosCallNs);
  // Brings the count up to the present machine time; without it the program could read an old
  // value.
  m.updateTicks();
  return m.ticks.count();
}

void EmulatedPc::waitMilliseconds(uint16_t ms) {
  Impl& m = *impl_;
  m.serviceCall(kBiosCallNs);
  // One millisecond is 1,000,000 ns. The longest wait, 65,535 ms, is 65,535,000,000 ns and would
  // not fit in 32 bits, hence the widening.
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

uint16_t EmulatedPc::dosFindFirst(std::string_view pattern, uint16_t attributes, DosSearchRecord& record) {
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
  // The charge is the same however many bytes are asked for, unlike the extended memory moves
  // below.
  impl_->serviceCall(kDosCallNs);
  return impl_->dos.read(handle, buffer, count);
}

uint16_t EmulatedPc::dosSeek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
  impl_->serviceCall(kDosCallNs);
  return impl_->dos.seek(handle, origin, offset, position);
}

uint16_t EmulatedPc::dosClose(uint16_t handle) {
  impl_->serviceCall(kDosCallNs);
  return impl_->dos.close(handle);
}

std::string EmulatedPc::dosCommandTail() {
  impl_->serviceCall(kDosCallNs);
  return impl_->psp.commandTail;
}

std::string EmulatedPc::dosProgramName() {
  impl_->serviceCall(kDosCallNs);
  const std::optional<uint8_t> drive = impl_->dos.programDrive();
  if (!drive) return {};
  // Drive numbers start at 0 for A, so drive 2 with the default file name gives C:\VIEWER.EXE. The
  // file is named directly under the root.
  return std::string(1, static_cast<char>('A' + *drive)) + ":\\" + impl_->config.programFile;
}

void EmulatedPc::exitProgram(uint8_t code) {
  impl_->serviceCall(kDosCallNs);
  // Unwinds through the program's own frames, so a catch-all on the way must rethrow or the
  // program does not end.
  throw ProgramExit{code};
}

uint8_t EmulatedPc::xmsAllocate(uint32_t kilobytes, uint16_t& handle) {
  impl_->serviceCall(kXmsCallNs);
  return impl_->extendedMemory.allocate(kilobytes, handle);
}

uint8_t EmulatedPc::xmsFree(uint16_t handle) {
  impl_->serviceCall(kXmsCallNs);
  return impl_->extendedMemory.free(handle);
}

uint8_t EmulatedPc::xmsMoveToBlock(std::span<const uint8_t> from, uint16_t handle, uint32_t offset) {
  // Paid by the 16-bit word: 4096 bytes cost 2048 words, and an odd last byte adds nothing. The
  // charge is made before the move, so a refused move pays as well.
  impl_->serviceCall(kXmsCallNs + from.size() / 2 * kXmsMoveWordNs);
  return impl_->extendedMemory.moveToBlock(from, handle, offset);
}

uint8_t EmulatedPc::xmsMoveFromBlock(uint16_t handle, uint32_t offset, std::span<uint8_t> to) {
  impl_->serviceCall(kXmsCallNs + to.size() / 2 * kXmsMoveWordNs);
  return impl_->extendedMemory.moveFromBlock(handle, offset, to);
}

MusicKit& EmulatedPc::music() { return *impl_->musicKit; }

void EmulatedPc::setHost(Host* host) { impl_->host = host; }

void EmulatedPc::setCommandTail(std::string tail) { impl_->psp.commandTail = std::move(tail); }

DosFileSystem& EmulatedPc::fileSystem() { return impl_->dos; }

void EmulatedPc::pressKey(const KeyEvent& key) {
  // The new byte has to be noted before catchUp() runs, or the machine would be brought up to date
  // without it.
  impl_->noteKeyboardByte(impl_->keyboard.press(key, impl_->now));
  impl_->catchUp();
}

void EmulatedPc::releaseKey(const KeyEvent& key) {
  impl_->noteKeyboardByte(impl_->keyboard.release(key, impl_->now));
  impl_->catchUp();
}

void EmulatedPc::typeKey(const KeyEvent& key) {
  Impl& m = *impl_;
  m.noteKeyboardByte(m.keyboard.press(key, m.now));
  // The release is timed from the last byte queued, not from now. If earlier keys still occupy the
  // line, it still falls kKeyTapNs after this key's own press.
  m.noteKeyboardByte(m.keyboard.release(key, m.keyboard.lastByteNs() + kKeyTapNs));
  m.catchUp();
}

void EmulatedPc::pressCtrlBreak() {
  impl_->noteKeyboardByte(impl_->keyboard.ctrlBreak(impl_->now));
  impl_->catchUp();
}

bool EmulatedPc::waitingForKey() const { return impl_->waitingForKey; }

// A last byte already sent lies in the past, so the clock wins: at 5 ms, a last byte at 3 ms gives
// 5 ms and one at 7 ms gives 7 ms.
uint64_t EmulatedPc::keyboardBusyUntilNs() const { return std::max(impl_->now, impl_->keyboard.lastByteNs()); }

uint64_t EmulatedPc::nowNs() const { return impl_->now; }

uint64_t EmulatedPc::frameNumber() const { return impl_->frameNo; }

const std::array<std::array<uint8_t, 3>, 256>& EmulatedPc::dac() const { return impl_->dac.entries(); }

ScannedFrame EmulatedPc::currentRegisters() const {
  const Impl& m = *impl_;
  ScannedFrame frame;
  latchFrameRegisters(frame, frameNumber(), m.crtc, m.attribute, m.sequencer, m.dac, m.glyphs);
  // Set after the latch so that these fixed values stand whatever the latch put there. Only the
  // local frame changes; the machine goes on as it was.
  frame.blinkPhaseOn = true;
  frame.cursorVisible = false;
  return frame;
}

bool EmulatedPc::sounding() const { return impl_->musicKit->playing() || impl_->pit.speakerOn(); }

std::size_t EmulatedPc::renderAudioAhead(std::size_t least, std::size_t most, uint32_t sampleRate) {
  // At volume 0 renderAudio() skips the music instead of rendering it, so samples made ahead would
  // have no use.
  if (sampleRate == 0 || volume_ == 0) return 0;
  return impl_->musicKit->renderAhead(least, most, sampleRate);
}

void EmulatedPc::renderAudio(std::span<int16_t> out, uint32_t sampleRate) {
  // Cleared first, so that both early returns leave silence.
  std::fill(out.begin(), out.end(), int16_t{0});
  if (sampleRate == 0) return;
  // Read once, since another thread may call setVolume() meanwhile; the whole buffer then gets one
  // volume.
  const unsigned volume = volume_;
  if (volume == 0) {
    impl_->musicKit->skip(out.size(), sampleRate);
    return;
  }
  impl_->musicKit->render(out, sampleRate);
  impl_->pit.mixSpeaker(out, sampleRate);
  if (volume < 100) {
    // The volume scales the finished mix. It is cast to int because an unsigned factor would turn
    // negative samples into huge positive ones. Division rounds toward zero: -101 at 50 percent is
    // -5050 / 100, which gives -50.
    for (int16_t& sample : out) sample = static_cast<int16_t>(sample * static_cast<int>(volume) / 100);
  }
}

}  // namespace platform::emulated
