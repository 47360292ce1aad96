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
#include "tests/support/forwarding_pc.h"

namespace logoshow_test {

struct PortLogLine {
  std::string text;
  uint64_t timeNs = 0;
};

class PortLogPc final : public test_support::ForwardingPc {
 public:
  explicit PortLogPc(platform::emulated::EmulatedPc& inner) : ForwardingPc(inner), machine_(inner) {}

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
        std::snprintf(text, sizeof text, "dac %d=%02X,%02X,%02X", dacIndex_, dacValue_[0], dacValue_[1], dacValue_[2]);
        log.push_back({text, machine_.nowNs()});
        dacComponent_ = 0;
        ++dacIndex_;
      }
    } else if (port == platform::kPicMaskPort) {
      std::snprintf(text, sizeof text, "pic mask<-%02X", value);
      log.push_back({text, machine_.nowNs()});
    }
  }
  [[noreturn]] void exitProgram(uint8_t code) override {
    log.push_back({"exit " + std::to_string(code), machine_.nowNs()});
    ForwardingPc::exitProgram(code);
  }

 private:
  platform::emulated::EmulatedPc& machine_;
  int dacIndex_ = 0;
  int dacComponent_ = 0;
  uint8_t dacValue_[3] = {};
};

}  // namespace logoshow_test
