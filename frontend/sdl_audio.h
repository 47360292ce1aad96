// The emulated PC's sound through SDL's audio device: a callback on SDL's
// audio thread renders the machine's output (music kit and speaker mixed)
// as 16-bit mono, from music that a thread of its own makes seconds ahead
// in long runs (a processor that sleeps between short bursts of the OPL
// runs them at about half speed). Only SDL's audio subsystem is started, so
// a front end without a window can use it. Without a device the run is
// silent.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/emulated/frame_host.h"

namespace frontend {

class SdlAudioOutput {
 public:
  SdlAudioOutput() = default;
  ~SdlAudioOutput() { close(); }
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  // Starts playing `pc`'s output; false (silence) when there is no device.
  // With `quiet`, what the audio drivers print while they look for a device
  // is kept off the terminal (stderr goes to /dev/null meanwhile).
  bool open(platform::emulated::EmulatedPc& pc, bool quiet = false);
  // open() the first time `pc` sounds (EmulatedPc::sounding), once: for the
  // front ends to call every frame, so that a run without sound never takes
  // the sound device nor wakes a thread to feed it silence.
  void openWhenSounding(platform::emulated::EmulatedPc& pc, bool quiet = false);
  // Stops the callback and the music thread; to be called before the
  // machine goes away.
  void close();

 private:
  void renderAheadLoop(platform::emulated::EmulatedPc& pc);
  void stopRenderingAhead();

  uint32_t device_ = 0;
  bool started_ = false;
  bool tried_ = false;  // openWhenSounding() has opened, or failed to
  std::thread ahead_;
  std::mutex aheadMutex_;
  std::condition_variable aheadWake_;
  std::atomic<bool> aheadStop_ = false;  // set under aheadMutex_, read without it too
};

}  // namespace frontend
