// A Pc that passes every service on to another Pc. Test wrappers derive from
// it and override only what they record or change. Header only.
#pragma once

#include <string>

#include "platform/pc.h"

namespace test_support {

class ForwardingPc : public platform::Pc {
 public:
  explicit ForwardingPc(platform::Pc& inner) : inner_(inner) {}

  uint8_t inb(uint16_t port) override { return inner_.inb(port); }
  void outb(uint16_t port, uint8_t value) override { inner_.outb(port, value); }
  void outw(uint16_t port, uint16_t value) override { inner_.outw(port, value); }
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
  uint16_t biosReadCharacterAndAttribute(uint8_t page) override {
    return inner_.biosReadCharacterAndAttribute(page);
  }
  uint8_t biosFontRowsMinusOne() override { return inner_.biosFontRowsMinusOne(); }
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
  uint16_t dosFindFirst(std::string_view pattern, uint16_t attributes,
                        platform::DosSearchRecord& record) override {
    return inner_.dosFindFirst(pattern, attributes, record);
  }
  uint16_t dosFindNext(platform::DosSearchRecord& record) override { return inner_.dosFindNext(record); }
  platform::DosDiskSpace dosGetDiskFreeSpace(uint8_t drive) override {
    return inner_.dosGetDiskFreeSpace(drive);
  }
  uint16_t dosOpen(std::string_view name, uint8_t accessMode, uint16_t& handle) override {
    return inner_.dosOpen(name, accessMode, handle);
  }
  uint16_t dosRead(uint16_t handle, std::span<uint8_t> buffer, uint16_t& count) override {
    return inner_.dosRead(handle, buffer, count);
  }
  uint16_t dosSeek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) override {
    return inner_.dosSeek(handle, origin, offset, position);
  }
  uint16_t dosClose(uint16_t handle) override { return inner_.dosClose(handle); }
  std::string dosCommandTail() override { return inner_.dosCommandTail(); }
  [[noreturn]] void exitProgram(uint8_t code) override {
    inner_.exitProgram(code);
    throw platform::ProgramExit{code};  // not reached: the inner exit throws
  }
  platform::MusicKit& music() override { return inner_.music(); }
  void hostNotice(std::string_view line) override { inner_.hostNotice(line); }

 protected:
  platform::Pc& inner_;
};

}  // namespace test_support
