// A Pc that forwards every service to another Pc and keeps a transcript of
// the CRT controller writes, retrace waits and music kit calls, one readable
// line each ("crtc 0C<-00", "wait 3DA.3=1", "music stop"), so a test can
// hold the logic to the order of its register writes. Runs of identical
// input status reads collapse into one wait line. Header only.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace test_support {

class RecordingPc final : public platform::Pc {
 public:
  explicit RecordingPc(platform::Pc& inner) : inner_(inner), music_(*this) {}

  std::vector<std::string> transcript;

  uint8_t inb(uint16_t port) override {
    const uint8_t value = inner_.inb(port);
    if (port == platform::kInputStatusPort) {
      char line[32];
      std::snprintf(line, sizeof line, "wait 3DA.3=%d", (value & platform::kStatusVerticalRetrace) ? 1 : 0);
      // A polling loop reads until the bit changes: note each value once.
      if (transcript.empty() || transcript.back() != line) transcript.emplace_back(line);
    }
    return value;
  }
  void outb(uint16_t port, uint8_t value) override { inner_.outb(port, value); }
  void outw(uint16_t port, uint16_t value) override {
    if (port == platform::kCrtcIndexPort) {
      char line[32];
      std::snprintf(line, sizeof line, "crtc %02X<-%02X", value & 0xFF, value >> 8);
      transcript.emplace_back(line);
    }
    inner_.outw(port, value);
  }
  std::span<uint8_t> textMemory() override { return inner_.textMemory(); }
  uint8_t biosGetVideoMode() override { return inner_.biosGetVideoMode(); }
  void biosSetVideoMode(uint8_t mode) override {
    transcript.push_back("video mode " + std::to_string(mode));
    inner_.biosSetVideoMode(mode);
  }
  void biosSetCursorShape(uint16_t cx) override {
    char line[32];
    std::snprintf(line, sizeof line, "cursor shape %04X", cx);
    transcript.emplace_back(line);
    inner_.biosSetCursorShape(cx);
  }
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
  void waitMilliseconds(uint16_t ms) override {
    transcript.push_back("wait " + std::to_string(ms) + " ms");
    inner_.waitMilliseconds(ms);
  }
  uint8_t dosGetCurrentDrive() override { return inner_.dosGetCurrentDrive(); }
  uint8_t dosSelectDrive(uint8_t drive) override { return inner_.dosSelectDrive(drive); }
  uint16_t dosGetCurrentDirectory(uint8_t drive, std::string& path) override {
    return inner_.dosGetCurrentDirectory(drive, path);
  }
  uint16_t dosChangeDirectory(std::string_view path) override {
    transcript.push_back("chdir " + std::string(path));
    return inner_.dosChangeDirectory(path);
  }
  uint16_t dosFindFirst(std::string_view pattern, uint16_t attributes,
                        platform::DosSearchRecord& record) override {
    return inner_.dosFindFirst(pattern, attributes, record);
  }
  uint16_t dosFindNext(platform::DosSearchRecord& record) override { return inner_.dosFindNext(record); }
  platform::DosDiskSpace dosGetDiskFreeSpace(uint8_t drive) override { return inner_.dosGetDiskFreeSpace(drive); }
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
    transcript.push_back("exit " + std::to_string(code));
    inner_.exitProgram(code);
    throw platform::ProgramExit{code};  // not reached: the inner exit throws
  }
  platform::MusicKit& music() override { return music_; }
  void hostNotice(std::string_view line) override {
    transcript.push_back("notice " + std::string(line));
    inner_.hostNotice(line);
  }

 private:
  class RecordingMusic final : public platform::MusicKit {
   public:
    explicit RecordingMusic(RecordingPc& pc) : pc_(pc) {}
    bool load(std::string_view fileName) override {
      pc_.transcript.push_back("music load " + std::string(fileName));
      return pc_.inner_.music().load(fileName);
    }
    void start() override { record("start", &platform::MusicKit::start); }
    void fade() override { record("fade", &platform::MusicKit::fade); }
    void stop() override { record("stop", &platform::MusicKit::stop); }
    void free() override { record("free", &platform::MusicKit::free); }

   private:
    void record(const char* what, void (platform::MusicKit::*call)()) {
      pc_.transcript.push_back(std::string("music ") + what);
      (pc_.inner_.music().*call)();
    }
    RecordingPc& pc_;
  };

  platform::Pc& inner_;
  RecordingMusic music_;
};

}  // namespace test_support
