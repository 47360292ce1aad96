// The viewer's objects on a fresh emulated PC, with a Host that types keys at
// given frames and a recording of every frame's display origin.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/emulated/emulated_pc.h"
#include "tests/support/art_rig.h"
#include "tests/support/recording_host.h"
#include "tests/support/recording_pc.h"
#include "viewer/scroller.h"

namespace viewer_test {

using platform::emulated::EmulatedPc;
using platform::emulated::keyFromName;

// Types the scheduled keys after the frames of the given numbers (counted
// from the first frame this host sees, 0 on) and records what every frame
// showed. Stops the machine after `frameLimit` frames, so that a view that
// never ends fails instead of hanging.
class KeyScriptHost final : public platform::emulated::Host {
 public:
  // The registers that place the canvas on the screen, as a frame took them.
  struct Shown {
    uint16_t startAddress;
    uint8_t presetRowScan;
    uint8_t horizontalPanning;
    uint8_t rowOffset;
    // The display origin in scanlines and the horizontal position in dots
    // (9-dot cells) that they stand for.
    int origin() const { return startAddress / (rowOffset * 2) * 16 + presetRowScan; }
    int pan() const {
      const int dots = horizontalPanning < 8 ? horizontalPanning + 1 : 0;
      return startAddress % (rowOffset * 2) * 9 + dots;
    }
  };

  std::multimap<int, std::string> keys;
  std::vector<int> frameOrigins;
  std::vector<Shown> shown;
  // Whole frames kept for these frame numbers, to compose their pictures.
  std::map<int, platform::emulated::ScannedFrame> kept;
  int frameLimit = 5000;

  void frameScannedOut(EmulatedPc& pc, const platform::emulated::ScannedFrame& frame) override {
    frameOrigins.push_back(frame.startAddress / 80 * 16 + frame.presetRowScan);
    shown.push_back({frame.startAddress, frame.presetRowScan, frame.horizontalPanning, frame.rowOffset});
    if (auto it = kept.find(frames_); it != kept.end()) it->second = frame;
    const int number = frames_++;
    const auto [first, last] = keys.equal_range(number);
    for (auto it = first; it != last; ++it) {
      if (it->second == "Ctrl-Break") {
        pc.pressCtrlBreak();
      } else {
        pc.typeKey(keyFromName(it->second).value());
      }
    }
    if (frames_ > frameLimit) throw platform::emulated::MachineStop{3, "frame limit"};
  }
  int frames() const { return frames_; }

 private:
  int frames_ = 0;
};

// The origins that setDisplayOrigin was called with, read back from the
// CRT controller writes of a transcript.
inline std::vector<int> originCalls(const std::vector<std::string>& transcript) {
  std::vector<int> origins;
  int address = 0;
  for (const std::string& line : transcript) {
    unsigned index = 0, value = 0;
    if (std::sscanf(line.c_str(), "crtc %02X<-%02X", &index, &value) != 2) continue;
    if (index == platform::kCrtcStartAddressHigh) address = static_cast<int>(value) << 8;
    if (index == platform::kCrtcStartAddressLow) address |= static_cast<int>(value);
    if (index == platform::kCrtcPresetRowScan) origins.push_back(address / 80 * 16 + static_cast<int>(value));
  }
  return origins;
}

struct ScrollRig {
  explicit ScrollRig(std::string commandTail = {})
      : art(std::move(commandTail)), recording(art.pc), scroller(recording, art.console, art.canvas) {
    art.pc.setHost(&host);
  }
  ~ScrollRig() { art.pc.setHost(nullptr); }

  // Types a key now, as if during the drawing.
  void typeNow(const std::string& name) { art.pc.typeKey(keyFromName(name).value()); }
  std::vector<int> origins() const { return originCalls(recording.transcript); }

  test_support::ArtRig art;
  KeyScriptHost host;
  test_support::RecordingPc recording;
  test_support::RecordingHost channel{&recording.transcript};  // the host beside the PC
  viewer::SmoothScroller scroller;
};

}  // namespace viewer_test
