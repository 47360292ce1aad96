// A host that acts each time the program waits for a key: it types the next
// scripted key, or runs a step and then types one (a folder changed between
// two keys), and stops the machine with exit code 3 when none is left. A tap
// lasts 100 ms of machine time, so it waits 110 ms after the last action
// before the next, for the last key to be released. Header only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/emulated/emulated_pc.h"

namespace test_support {

class KeyWaitHost final : public platform::emulated::Host {
 public:
  using EmulatedPc = platform::emulated::EmulatedPc;

  std::deque<std::function<void(EmulatedPc&)>> actions;

  void key(const std::string& name) {
    actions.push_back([name](EmulatedPc& pc) { pc.typeKey(platform::emulated::keyFromName(name).value()); });
  }
  void keys(const std::vector<std::string>& names) {
    for (const std::string& name : names) key(name);
  }
  // Runs `step` and then types the key, in one wait.
  void then(std::function<void(EmulatedPc&)> step, const std::string& name) {
    actions.push_back([step = std::move(step), name](EmulatedPc& pc) {
      step(pc);
      pc.typeKey(platform::emulated::keyFromName(name).value());
    });
  }

  void frameScannedOut(EmulatedPc& pc, const platform::emulated::ScannedFrame&) override {
    if (!pc.waitingForKey() || pc.nowNs() < lastNs_ + kTapGapNs) return;
    if (actions.empty()) throw platform::emulated::MachineStop{3, "out of keys"};
    auto action = std::move(actions.front());
    actions.pop_front();
    action(pc);
    lastNs_ = pc.nowNs();
  }

 private:
  static constexpr uint64_t kTapGapNs = 110'000'000;
  uint64_t lastNs_ = 0;
};

}  // namespace test_support
