// The emulated PC: the parts of a VGA PC in 80x25 colour text mode that the
// programs touch, behind the Pc interface, deterministic in machine time.
//
// EmulatedPc is the scheduler (scheduler.cpp), the machine clock and the
// port-to-device table (port_table.cpp); each device is its own object with its register facts
// in its header: the CRT controller (crtc.h), the attribute controller
// (attribute_controller.h), the sequencer and the miscellaneous output
// register (sequencer.h), the DAC (video_dac.h), PIT channels 0 and 2 with
// the speaker (pit.h), the 8259 (pic.h), the keyboard controller and the
// BIOS buffer (keyboard.h), the BIOS video services and tick count (bios.h).
// Beside them: 128 KiB of text memory (planes 0 and 1); the beam of mode 3
// (crt_timing.h), which input status register 1 bits 0 and 3 follow; DOS
// over the host file system (dos_filesystem.h); an XMS driver's extended
// memory (extended_memory.h); the music kit (a SampledMusicKit).
//
// Latches, as on a VGA: the CRT controller's start address is taken at the
// start of each vertical retrace, for the frame that follows; the other CRT
// controller, attribute controller and sequencer registers and the DAC when
// a frame's first line begins (frame_latch.h); DAC entry 0 at the start of
// every line, the border lines included.
//
// Not emulated: a processor (the logic runs as native code and pays for
// machine time only through the services it calls), graphics modes, other
// video pages, any write to a disk.
//
// Machine time: every port access costs `portCostNs`; BIOS and DOS calls cost
// a few microseconds each so that no polling loop can stand still in time;
// an extended memory move also pays for the words it moves;
// blocking services (a key read on an empty buffer, the millisecond wait)
// move the clock to the moment they end. Passing the end of a frame's visible
// area calls the Host, which shows the frame and may feed keys.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emulated/frame_host.h"
#include "platform/emulated/music/sampled_music_kit.h"
#include "platform/emulated/pc/keys.h"
#include "platform/emulated/vga/crt_timing.h"
#include "platform/emulated/vga/frame.h"
#include "platform/emulated/dos/dos_filesystem.h"
#include "platform/emulated/pc/keyboard.h"
#include "platform/emulated/vga/vga_tables.h"
#include "platform/pc.h"

namespace platform::emulated {

struct EmulatedPcConfig {
  uint32_t portCostNs = 1000;  // about one ISA bus cycle
  DosConfig dos;               // drives, start directory, archives
  std::string commandTail;     // as DOS puts it at PSP:80h
  // The program's file in dos.programFolder, as its environment names it.
  std::string programFile = "VIEWER.EXE";
  uint8_t initialVideoMode = 3;
  // A program that polls input status and keeps seeing the same value has
  // the clock moved, in whole port accesses, to the first read that sees a
  // different one (never past a keyboard byte or the end of a frame's visible
  // area). A poll that has read on at the same place in the program past a
  // change of one bit waits on the other: its skips go straight to that
  // one's next change. The result is exactly that of stepping for loops that
  // wait on a bit (a loop that counted the changes of a bit by reads at one
  // place, with no other access between them, would be mis-taken; none of
  // the programs does that); off only to prove it.
  bool skipUnchangedStatusPolls = true;
  // Makes the music kit, given a reader over the machine's DOS. Without one
  // the machine has a kit whose load always fails (silence).
  std::function<std::unique_ptr<SampledMusicKit>(DosFileReader)> musicKitFactory;
  // Extended memory for the XMS services: 16 MiB, a 386 or 486 of the time.
  uint32_t extendedMemoryKilobytes = 16384;
};

class EmulatedPc final : public Pc {
 public:
  explicit EmulatedPc(EmulatedPcConfig config = {});
  ~EmulatedPc() override;
  EmulatedPc(const EmulatedPc&) = delete;
  EmulatedPc& operator=(const EmulatedPc&) = delete;

  // --- Pc ---
  uint8_t inb(uint16_t port) override;
  void outb(uint16_t port, uint8_t value) override;
  void outw(uint16_t port, uint16_t value) override;
  std::span<uint8_t> textMemory() override;
  uint8_t biosGetVideoMode() override;
  void biosSetVideoMode(uint8_t mode) override;
  void biosSetCursorShape(uint16_t cx) override;
  void biosSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) override;
  uint16_t biosGetCursorPosition(uint8_t page) override;
  void biosScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                    uint8_t right) override;
  uint16_t biosReadCharacterAndAttribute(uint8_t page) override;
  uint8_t biosFontRowsMinusOne() override;
  uint16_t biosFontCharacterHeight() override;
  void biosLoadUserFont(uint8_t al, std::span<const uint8_t> glyphs, uint16_t cx, uint16_t dx, uint8_t bl,
                        uint8_t bh) override;
  void biosLoadRomFont(uint8_t al, uint8_t bl) override;
  void biosSetCharacterMapSelect(uint8_t bl) override;
  uint8_t biosSelectScanLines(uint8_t al) override;
  void biosSetBlinkEnable(uint8_t bl) override;
  uint16_t biosReadKey() override;
  std::optional<uint16_t> biosPeekKey() override;
  bool takeCtrlBreak() override;
  uint32_t biosTickCount() override;
  void waitMilliseconds(uint16_t ms) override;
  uint8_t dosGetCurrentDrive() override;
  uint8_t dosSelectDrive(uint8_t drive) override;
  uint16_t dosGetCurrentDirectory(uint8_t drive, std::string& path) override;
  uint16_t dosChangeDirectory(std::string_view path) override;
  uint16_t dosFindFirst(std::string_view pattern, uint16_t attributes, DosSearchRecord& record) override;
  uint16_t dosFindNext(DosSearchRecord& record) override;
  DosDiskSpace dosGetDiskFreeSpace(uint8_t drive) override;
  uint16_t dosOpen(std::string_view name, uint8_t accessMode, uint16_t& handle) override;
  uint16_t dosRead(uint16_t handle, std::span<uint8_t> buffer, uint16_t& count) override;
  uint16_t dosSeek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) override;
  uint16_t dosClose(uint16_t handle) override;
  std::string dosCommandTail() override;
  std::string dosProgramName() override;
  [[noreturn]] void exitProgram(uint8_t code) override;
  uint8_t xmsAllocate(uint32_t kilobytes, uint16_t& handle) override;
  uint8_t xmsFree(uint16_t handle) override;
  uint8_t xmsMoveToBlock(std::span<const uint8_t> from, uint16_t handle, uint32_t offset) override;
  uint8_t xmsMoveFromBlock(uint16_t handle, uint32_t offset, std::span<uint8_t> to) override;
  MusicKit& music() override;

  // --- The front end's side ---
  void setHost(Host* host);
  void setCommandTail(std::string tail);
  DosFileSystem& fileSystem();

  // Keyboard input. pressKey puts the make code (after E0h for an extended
  // key) on port 60h, a millisecond a byte as the keyboard sends them, and
  // the BIOS entry into its buffer of 16 words, which holds 15 keys (one
  // arriving when it is full is dropped); releaseKey puts the break code
  // there. typeKey presses now and
  // releases a little later in machine time, as a quick tap does.
  void pressKey(const KeyEvent& key);
  void releaseKey(const KeyEvent& key);
  void typeKey(const KeyEvent& key);
  // Ctrl-Break: the BIOS raises INT 1Bh and puts 0000h into the buffer.
  void pressCtrlBreak();
  // True while the program waits in a key read with an empty buffer.
  bool waitingForKey() const;
  // The machine time by which the keyboard has sent every byte it was given
  // (nowNs() when its line is idle): a front end holds further keys while
  // this lies ahead, so that the line stays short whatever is typed.
  uint64_t keyboardBusyUntilNs() const;

  // Machine time and frames.
  uint64_t nowNs() const;
  uint64_t frameNumber() const;  // the frame whose scan-out is under way or next
  static constexpr double kFramesPerSecond = crt::kFramesPerSecond;

  // The 16-bit DAC entries as 6-bit values and the speaker's state, for the
  // composer and the audio output.
  const std::array<std::array<uint8_t, 3>, 256>& dac() const;
  // The registers as a frame that began now would take them (the start
  // address the last one latched), in the blink-on phase, without the
  // cursor: for the export, which shows a drawing the way the program set
  // the adapter up for it.
  ScannedFrame currentRegisters() const;

  // Audio: the music kit and the speaker mixed, mono 16-bit, at the
  // volume. Thread-safe against the machine's thread.
  void renderAudio(std::span<int16_t> out, uint32_t sampleRate);
  // The music kit's samples made ahead of renderAudio() (see
  // SampledMusicKit::renderAhead), for the real-time output's own thread;
  // none while the volume is 0, which makes no samples. Gives the samples
  // ahead.
  std::size_t renderAudioAhead(std::size_t least, std::size_t most, uint32_t sampleRate);
  // True while the music kit plays or the speaker is switched on: a
  // real-time output opens its device the first time, so a run that never
  // sounds takes no sound device (and no thread to feed it).
  bool sounding() const;
  // The output's volume in percent (0 to 100, 100 at start; more counts as
  // 100): the mixed samples times percent / 100, rounded toward zero. At 0
  // the output is silent and the music kit only keeps its time (skip()),
  // so the music goes on in step when the volume comes back. Thread-safe,
  // for the host's volume keys.
  void setVolume(unsigned percent) { volume_ = std::min(percent, 100u); }
  unsigned volume() const { return volume_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::atomic<unsigned> volume_{100};
};

}  // namespace platform::emulated
