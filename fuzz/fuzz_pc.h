// Shared pieces of the fuzz targets: a Pc that forwards every service to an
// emulated PC, so that a target overrides only what it feeds from the fuzz
// input (a file held in memory, a key queue), and the check that ends a run
// with a readable message when a property does not hold.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/emulated/emulated_pc.h"
#include "platform/pc.h"
#include "tests/support/forwarding_pc.h"

namespace fuzz {

// A broken property is a finding like a crash: print it and abort, so that
// libFuzzer keeps the input.
#define FUZZ_CHECK(condition, ...)                                                               \
  do {                                                                                           \
    if (!(condition)) {                                                                          \
      std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n  ", #condition, __FILE__, __LINE__); \
      std::fprintf(stderr, __VA_ARGS__);                                                         \
      std::fprintf(stderr, "\n");                                                                \
      std::abort();                                                                              \
    }                                                                                            \
  } while (0)

// Forwards every service to an emulated PC, which it also keeps at hand for
// its clock.
class ForwardingPc : public test_support::ForwardingPc {
 public:
  explicit ForwardingPc(platform::emulated::EmulatedPc& machine)
      : test_support::ForwardingPc(machine), machine_(machine) {}

 protected:
  platform::emulated::EmulatedPc& machine_;
};

// Keys from the fuzz input, each due at a frame of the machine: the key test
// sees a key only once its frame has come. Once they are used up the user
// presses Esc, again and again, so that every loop that waits for Esc ends.
class KeyQueuePc : public ForwardingPc {
 public:
  using ForwardingPc::ForwardingPc;

  struct Key {
    uint64_t dueFrame = 0;
    uint16_t biosCode = 0;  // (scan << 8) | character; 0 stands for Ctrl-Break
  };
  std::deque<Key> keys;
  uint64_t keysRead = 0;
  static constexpr uint16_t kEscKey = 0x011B;

  std::optional<uint16_t> biosPeekKey() override {
    if (keys.empty()) return kEscKey;
    if (keys.front().dueFrame > machine_.frameNumber()) return std::nullopt;
    return keys.front().biosCode;
  }
  uint16_t biosReadKey() override {
    ++keysRead;
    if (keys.empty()) return kEscKey;
    const Key key = keys.front();
    keys.pop_front();
    if (key.biosCode == 0) {
      breakPending_ = true;
      return 0;
    }
    return key.biosCode;
  }
  bool takeCtrlBreak() override {
    const bool pending = breakPending_;
    breakPending_ = false;
    return pending;
  }

 private:
  bool breakPending_ = false;
};

}  // namespace fuzz
