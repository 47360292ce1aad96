// A Pc that forwards to an EmulatedPc and logs what the logo show does to
// the hardware, one line each: "dac 0=3F,00,00" for a DAC entry written in
// full, "pic mask<-01" for the interrupt mask, "exit 0" for the end. Each
// DAC line also keeps the machine time of its last data write, so a test can
// place it on the beam.
//
// Reads of port 60h can be scripted: while `keyboardScript` holds bytes, each
// read takes the next one instead of asking the machine. That gives the show
// byte sequences a keyboard sends only for an instant (a lone E0h prefix).
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/emulated/emulated_pc.h"
#include "platform/pc.h"

namespace logoshow_test {

struct PortLogLine {
  std::string text;
  uint64_t timeNs = 0;
};

class PortLogPc final : public platform::Pc {
 public:
  explicit PortLogPc(platform::emulated::EmulatedPc& inner) : inner_(inner) {}

  std::vector<PortLogLine> log;
  std::deque<uint8_t> keyboardScript;
  int keyboardReads = 0;

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    out.reserve(log.size());
    for (const PortLogLine& line : log) out.push_back(line.text);
    return out;
  }

  uint8_t inb(uint16_t port) override {
    if (port == platform::kKeyboardDataPort) {
      ++keyboardReads;
      if (!keyboardScript.empty()) {
        const uint8_t value = keyboardScript.front();
        keyboardScript.pop_front();
        inner_.inb(port);  // the access still takes its time
        return value;
      }
    }
    return inner_.inb(port);
  }
  void outb(uint16_t port, uint8_t value) override {
    inner_.outb(port, value);
    char text[32];
    if (port == platform::kDacWriteIndexPort) {
      dacIndex_ = value;
      dacComponent_ = 0;
    } else if (port == platform::kDacDataPort) {
      dacValue_[dacComponent_++] = value;
      if (dacComponent_ == 3) {
        std::snprintf(text, sizeof text, "dac %d=%02X,%02X,%02X", dacIndex_, dacValue_[0],
                      dacValue_[1], dacValue_[2]);
        log.push_back({text, inner_.nowNs()});
        dacComponent_ = 0;
        ++dacIndex_;
      }
    } else if (port == platform::kPicMaskPort) {
      std::snprintf(text, sizeof text, "pic mask<-%02X", value);
      log.push_back({text, inner_.nowNs()});
    }
  }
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
    log.push_back({"exit " + std::to_string(code), inner_.nowNs()});
    inner_.exitProgram(code);
  }
  platform::MusicKit& music() override { return inner_.music(); }
  void hostNotice(std::string_view line) override { inner_.hostNotice(line); }

 private:
  platform::emulated::EmulatedPc& inner_;
  int dacIndex_ = 0;
  int dacComponent_ = 0;
  uint8_t dacValue_[3] = {};
};

}  // namespace logoshow_test
