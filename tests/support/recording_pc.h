// A Pc that forwards every service to another Pc and keeps a transcript of
// the CRT controller and attribute controller writes, retrace waits, music
// kit and extended memory calls, one readable line each ("crtc 0C<-00",
// "attr 33", "wait 3DA.3=1", "music stop", "xms 1:00A0->text 0050 x80": a
// move of 80 cells from byte A0h of block 1 to text memory cell 50h), so a
// test can
// hold the logic to the order of its register writes. Runs of identical
// input status reads collapse into one wait line. Header only.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "tests/support/forwarding_pc.h"

namespace test_support {

class RecordingPc final : public ForwardingPc {
 public:
  explicit RecordingPc(platform::Pc& inner) : ForwardingPc(inner), music_(*this) {}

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
  void outb(uint16_t port, uint8_t value) override {
    if (port == platform::kAttributePort) {
      char line[32];
      std::snprintf(line, sizeof line, "attr %02X", value);
      transcript.emplace_back(line);
    }
    inner_.outb(port, value);
  }
  void outw(uint16_t port, uint16_t value) override {
    if (port == platform::kCrtcIndexPort) {
      char line[32];
      std::snprintf(line, sizeof line, "crtc %02X<-%02X", value & 0xFF, value >> 8);
      transcript.emplace_back(line);
    }
    inner_.outw(port, value);
  }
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
  void biosSetBlinkEnable(uint8_t bl) override {
    transcript.push_back("blink enable " + std::to_string(bl));
    inner_.biosSetBlinkEnable(bl);
  }
  void biosLoadUserFont(uint8_t al, std::span<const uint8_t> glyphs, uint16_t cx, uint16_t dx, uint8_t bl,
                        uint8_t bh) override {
    char line[64];
    std::snprintf(line, sizeof line, "font 11%02X cx=%u dx=%02X bl=%u bh=%u", al, cx, dx, bl, bh);
    transcript.emplace_back(line);
    inner_.biosLoadUserFont(al, glyphs, cx, dx, bl, bh);
  }
  void biosLoadRomFont(uint8_t al, uint8_t bl) override {
    char line[32];
    std::snprintf(line, sizeof line, "font 11%02X bl=%u", al, bl);
    transcript.emplace_back(line);
    inner_.biosLoadRomFont(al, bl);
  }
  void biosSetCharacterMapSelect(uint8_t bl) override {
    char line[32];
    std::snprintf(line, sizeof line, "font 1103 bl=%02X", bl);
    transcript.emplace_back(line);
    inner_.biosSetCharacterMapSelect(bl);
  }
  uint8_t biosSelectScanLines(uint8_t al) override {
    transcript.push_back("scan lines " + std::to_string(al));
    return inner_.biosSelectScanLines(al);
  }
  void waitMilliseconds(uint16_t ms) override {
    transcript.push_back("wait " + std::to_string(ms) + " ms");
    inner_.waitMilliseconds(ms);
  }
  uint16_t dosChangeDirectory(std::string_view path) override {
    transcript.push_back("chdir " + std::string(path));
    return inner_.dosChangeDirectory(path);
  }
  [[noreturn]] void exitProgram(uint8_t code) override {
    transcript.push_back("exit " + std::to_string(code));
    inner_.exitProgram(code);
    throw platform::ProgramExit{code};  // not reached: the inner exit throws
  }
  uint8_t xmsAllocate(uint32_t kilobytes, uint16_t& handle) override {
    const uint8_t error = inner_.xmsAllocate(kilobytes, handle);
    transcript.push_back("xms allocate " + std::to_string(kilobytes) +
                         " KiB: " + (error == 0 ? std::to_string(handle) : "error " + std::to_string(error)));
    return error;
  }
  uint8_t xmsFree(uint16_t handle) override {
    transcript.push_back("xms free " + std::to_string(handle));
    return inner_.xmsFree(handle);
  }
  uint8_t xmsMoveToBlock(std::span<const uint8_t> from, uint16_t handle, uint32_t offset) override {
    transcript.push_back(moveLine(where(from.data()), std::to_string(handle) + ":" + hex(offset), from.size()));
    return inner_.xmsMoveToBlock(from, handle, offset);
  }
  uint8_t xmsMoveFromBlock(uint16_t handle, uint32_t offset, std::span<uint8_t> to) override {
    transcript.push_back(moveLine(std::to_string(handle) + ":" + hex(offset), where(to.data()), to.size()));
    return inner_.xmsMoveFromBlock(handle, offset, to);
  }
  platform::MusicKit& music() override { return music_; }

 private:
  static std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
  }
  // Real-mode memory as a move names it: a text memory cell or a buffer.
  std::string where(const uint8_t* at) {
    const std::span<uint8_t> text = inner_.textMemory();
    if (!text.empty() && at >= text.data() && at < text.data() + text.size()) {
      return "text " + hex(static_cast<uint32_t>((at - text.data()) / 2));
    }
    return "buffer";
  }
  static std::string moveLine(const std::string& from, const std::string& to, std::size_t bytes) {
    return "xms " + from + "->" + to + " x" + std::to_string(bytes / 2);
  }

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
    void pause() override { record("pause", &platform::MusicKit::pause); }
    void resume() override { record("resume", &platform::MusicKit::resume); }
    void free() override { record("free", &platform::MusicKit::free); }

   private:
    void record(const char* what, void (platform::MusicKit::*call)()) {
      pc_.transcript.push_back(std::string("music ") + what);
      (pc_.inner_.music().*call)();
    }
    RecordingPc& pc_;
  };

  RecordingMusic music_;
};

}  // namespace test_support
