// The two Pcs that every test double starts from, side by side so that a new
// service of platform::Pc is one line in each:
//   NullPc        a machine with nothing behind it: ports read 0, text memory
//                 is empty, the BIOS answers as an idle mode 3 screen with no
//                 key, DOS calls fail with "invalid function", the music kit
//                 loads nothing, there is no extended memory; exitProgram
//                 throws ProgramExit.
//   ForwardingPc  passes every service on to another Pc.
// Test wrappers derive from one of them and override only what they record,
// serve or change. Header only.
#pragma once

#include <optional>
#include <string>

#include "platform/pc.h"

namespace test_support {

// A music kit with no module: every load fails, everything else does nothing.
class NoMusic final : public platform::MusicKit {
 public:
  bool load(std::string_view) override { return false; }
  void start() override {}
  void fade() override {}
  void stop() override {}
  void pause() override {}
  void resume() override {}
  void free() override {}
};

// Holds no state besides the music kit, so a setter never shows up in a getter: after
// biosSetVideoMode(1), biosGetVideoMode() still answers 3. A test double whose program sets
// something and reads it back must override both sides.
class NullPc : public platform::Pc {
 public:
  // Shared result of the failing DOS calls below. The extended memory calls use xms_error codes
  // instead, a separate set.
  static constexpr uint16_t kNoService = platform::dos_error::kInvalidFunction;

  // With 0 the vertical retrace bit is clear on every read of the input status port, so a loop
  // that polls for the bit to become set never ends until a derived class overrides this.
  uint8_t inb(uint16_t) override { return 0; }
  void outb(uint16_t, uint8_t) override {}
  void outw(uint16_t, uint16_t) override {}
  // The span has size 0, so code must test empty() before indexing it, as RecordingPc::where does;
  // screenText does not and needs a Pc with real text memory.
  std::span<uint8_t> textMemory() override { return {}; }
  uint8_t biosGetVideoMode() override { return 3; }
  void biosSetVideoMode(uint8_t) override {}
  void biosSetCursorShape(uint16_t) override {}
  void biosSetCursorPosition(uint8_t, uint8_t, uint8_t) override {}
  uint16_t biosGetCursorPosition(uint8_t) override { return 0; }
  void biosScrollUp(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) override {}
  // The BIOS packs the attribute in the high byte and the character in the low byte: 0720h is a
  // space (20h) in light grey on black (07h).
  uint16_t biosReadCharacterAndAttribute(uint8_t) override { return 0x0720; }
  // 24 stands for 25 rows; with the 16-line characters of the next method that makes 25 * 16 = 400
  // scan lines, matching mode 3 on a VGA.
  uint8_t biosFontRowsMinusOne() override { return 24; }
  uint16_t biosFontCharacterHeight() override { return 16; }
  void biosLoadUserFont(uint8_t, std::span<const uint8_t>, uint16_t, uint16_t, uint8_t, uint8_t) override {}
  void biosLoadRomFont(uint8_t, uint8_t) override {}
  void biosSetCharacterMapSelect(uint8_t) override {}
  // Echoes the argument, as a BIOS without this function would leave the register.
  uint8_t biosSelectScanLines(uint8_t al) override { return al; }
  void biosSetBlinkEnable(uint8_t) override {}
  // Returns at once where a real BIOS would block, so a loop that reads until it gets a nonzero
  // key would spin forever here.
  uint16_t biosReadKey() override { return 0; }
  std::optional<uint16_t> biosPeekKey() override { return std::nullopt; }
  bool takeCtrlBreak() override { return false; }
  // The count stands still, and waitMilliseconds does not advance it: a loop that waits for the
  // tick to change needs a derived class that moves it.
  uint32_t biosTickCount() override { return 0; }
  void waitMilliseconds(uint16_t) override {}
  // DOS numbers drives from 0 = A, so 2 is C. It stays 2 whatever dosSelectDrive was given.
  uint8_t dosGetCurrentDrive() override { return 2; }
  // DOS answers a selection with the number of drives, not with an error code: 3 covers A, B and
  // C.
  uint8_t dosSelectDrive(uint8_t) override { return 3; }
  uint16_t dosGetCurrentDirectory(uint8_t, std::string&) override { return kNoService; }
  uint16_t dosChangeDirectory(std::string_view) override { return kNoService; }
  uint16_t dosFindFirst(std::string_view, uint16_t, platform::DosSearchRecord&) override { return kNoService; }
  uint16_t dosFindNext(platform::DosSearchRecord&) override { return kNoService; }
  platform::DosDiskSpace dosGetDiskFreeSpace(uint8_t) override { return {}; }
  uint16_t dosOpen(std::string_view, uint8_t, uint16_t&) override { return kNoService; }
  // The count is cleared although the call fails, so a caller that looks at it before the error
  // sees no bytes read. The handle of dosOpen and the position of dosSeek, in contrast, keep
  // whatever the caller had in them.
  uint16_t dosRead(uint16_t, std::span<uint8_t>, uint16_t& count) override {
    count = 0;
    return kNoService;
  }
  uint16_t dosSeek(uint16_t, uint8_t, int32_t, uint32_t&) override { return kNoService; }
  uint16_t dosClose(uint16_t) override { return kNoService; }
  std::string dosCommandTail() override { return {}; }
  std::string dosProgramName() override { return {}; }
  // The exception unwinds to whoever runs the program, which can catch it and check the code;
  // throwing is also what keeps the noreturn promise.
  [[noreturn]] void exitProgram(uint8_t code) override { throw platform::ProgramExit{code}; }
  // No allocation succeeds, so no handle can be valid, and the calls below reject whichever one
  // they get. The moves name the side the block is on: destination for a move to it, source for a
  // move from it.
  uint8_t xmsAllocate(uint32_t, uint16_t&) override { return platform::xms_error::kOutOfMemory; }
  uint8_t xmsFree(uint16_t) override { return platform::xms_error::kInvalidHandle; }
  uint8_t xmsMoveToBlock(std::span<const uint8_t>, uint16_t, uint32_t) override {
    return platform::xms_error::kInvalidDestinationHandle;
  }
  uint8_t xmsMoveFromBlock(uint16_t, uint32_t, std::span<uint8_t>) override {
    return platform::xms_error::kInvalidSourceHandle;
  }
  platform::MusicKit& music() override { return music_; }

 private:
  NoMusic music_;
};

// Overrides in a derived class see only calls made through the wrapper. What the inner Pc calls on
// itself stays inside it and passes them by.
class ForwardingPc : public platform::Pc {
 public:
  // Keeps a reference without owning it, so the inner Pc must outlive the wrapper.
  explicit ForwardingPc(platform::Pc& inner) : inner_(inner) {}

  uint8_t inb(uint16_t port) override { return inner_.inb(port); }
  void outb(uint16_t port, uint8_t value) override { inner_.outb(port, value); }
  void outw(uint16_t port, uint16_t value) override { inner_.outw(port, value); }
  // Hands out the inner Pc's own memory, not a copy. Writes through the span therefore reach the
  // inner Pc without any further call that a wrapper could notice.
  std::span<uint8_t> textMemory() override { return inner_.textMemory(); }
  uint8_t biosGetVideoMode() override { return inner_.biosGetVideoMode(); }
  void biosSetVideoMode(uint8_t mode) override { inner_.biosSetVideoMode(mode); }
  void biosSetCursorShape(uint16_t cx) override { inner_.biosSetCursorShape(cx); }
  void biosSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) override {
    inner_.biosSetCursorPosition(page, row, column);
  }
  uint16_t biosGetCursorPosition(uint8_t page) override { return inner_.biosGetCursorPosition(page); }
  void biosScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                    uint8_t right) override {
    inner_.biosScrollUp(lines, attribute, top, left, bottom, right);
  }
  uint16_t biosReadCharacterAndAttribute(uint8_t page) override { return inner_.biosReadCharacterAndAttribute(page); }
  uint8_t biosFontRowsMinusOne() override { return inner_.biosFontRowsMinusOne(); }
  uint16_t biosFontCharacterHeight() override { return inner_.biosFontCharacterHeight(); }
  void biosLoadUserFont(uint8_t al, std::span<const uint8_t> glyphs, uint16_t cx, uint16_t dx, uint8_t bl,
                        uint8_t bh) override {
    inner_.biosLoadUserFont(al, glyphs, cx, dx, bl, bh);
  }
  void biosLoadRomFont(uint8_t al, uint8_t bl) override { inner_.biosLoadRomFont(al, bl); }
  void biosSetCharacterMapSelect(uint8_t bl) override { inner_.biosSetCharacterMapSelect(bl); }
  uint8_t biosSelectScanLines(uint8_t al) override { return inner_.biosSelectScanLines(al); }
  void biosSetBlinkEnable(uint8_t bl) override { inner_.biosSetBlinkEnable(bl); }
  uint16_t biosReadKey() override { return inner_.biosReadKey(); }
  std::optional<uint16_t> biosPeekKey() override { return inner_.biosPeekKey(); }
  bool takeCtrlBreak() override { return inner_.takeCtrlBreak(); }
  uint32_t biosTickCount() override { return inner_.biosTickCount(); }
  void waitMilliseconds(uint16_t ms) override { inner_.waitMilliseconds(ms); }
  uint8_t dosGetCurrentDrive() override { return inner_.dosGetCurrentDrive(); }
  uint8_t dosSelectDrive(uint8_t drive) override { return inner_.dosSelectDrive(drive); }
  uint16_t dosGetCurrentDirectory(uint8_t drive, std::string& path) override {
    return inner_.dosGetCurrentDirectory(drive, path);
  }
  uint16_t dosChangeDirectory(std::string_view path) override { return inner_.dosChangeDirectory(path); }
  uint16_t dosFindFirst(std::string_view pattern, uint16_t attributes, platform::DosSearchRecord& record) override {
    return inner_.dosFindFirst(pattern, attributes, record);
  }
  uint16_t dosFindNext(platform::DosSearchRecord& record) override { return inner_.dosFindNext(record); }
  platform::DosDiskSpace dosGetDiskFreeSpace(uint8_t drive) override { return inner_.dosGetDiskFreeSpace(drive); }
  uint16_t dosOpen(std::string_view name, uint8_t accessMode, uint16_t& handle) override {
    return inner_.dosOpen(name, accessMode, handle);
  }
  // The buffer and count are the caller's own, filled by the inner Pc; a wrapper that wants to
  // alter the result has to do so after this call returns.
  uint16_t dosRead(uint16_t handle, std::span<uint8_t> buffer, uint16_t& count) override {
    return inner_.dosRead(handle, buffer, count);
  }
  uint16_t dosSeek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) override {
    return inner_.dosSeek(handle, origin, offset, position);
  }
  uint16_t dosClose(uint16_t handle) override { return inner_.dosClose(handle); }
  std::string dosCommandTail() override { return inner_.dosCommandTail(); }
  std::string dosProgramName() override { return inner_.dosProgramName(); }
  // An override has to end in a throw too, since returning from a noreturn function is undefined
  // behaviour.
  [[noreturn]] void exitProgram(uint8_t code) override {
    inner_.exitProgram(code);
    throw platform::ProgramExit{code};  // not reached: the inner exit throws
  }
  uint8_t xmsAllocate(uint32_t kilobytes, uint16_t& handle) override { return inner_.xmsAllocate(kilobytes, handle); }
  uint8_t xmsFree(uint16_t handle) override { return inner_.xmsFree(handle); }
  uint8_t xmsMoveToBlock(std::span<const uint8_t> from, uint16_t handle, uint32_t offset) override {
    return inner_.xmsMoveToBlock(from, handle, offset);
  }
  uint8_t xmsMoveFromBlock(uint16_t handle, uint32_t offset, std::span<uint8_t> to) override {
    return inner_.xmsMoveFromBlock(handle, offset, to);
  }
  // Returns the inner kit itself, so calls on it bypass the wrapper. To observe them, override
  // this with a kit of your own that forwards, as RecordingPc does.
  platform::MusicKit& music() override { return inner_.music(); }

 protected:
  // Protected so that overrides can pass the call on; one that leaves this out cuts the inner Pc
  // off from that service.
  platform::Pc& inner_;
};

}  // namespace test_support
