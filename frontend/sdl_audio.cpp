#include "frontend/sdl_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <span>

#include "frontend/recording.h"
#include "platform/emulated/emulated_pc.h"

namespace frontend {
namespace {

using platform::emulated::EmulatedPc;

void audioCallback(void* user, Uint8* stream, int length) {
  auto* pc = static_cast<EmulatedPc*>(user);
  pc->renderAudio(
      std::span<int16_t>(reinterpret_cast<int16_t*>(stream), static_cast<std::size_t>(length) / sizeof(int16_t)),
      kAudioSampleRate);
}

// stderr to /dev/null for as long as it lives.
class SilencedStderr {
 public:
  SilencedStderr() {
    saved_ = dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~SilencedStderr() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
  }
  SilencedStderr(const SilencedStderr&) = delete;
  SilencedStderr& operator=(const SilencedStderr&) = delete;

 private:
  int saved_ = -1;
};

// Every signal held back for as long as it lives, so that the threads made
// meanwhile (SDL's audio thread, the music thread) take none: the stop
// signals go to the machine's thread, whose waits they cut short.
class BlockedSignals {
 public:
  BlockedSignals() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous_);
  }
  ~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t previous_;
};

// The music made ahead of the device: topped up to kAheadMost when it falls
// under kAheadLeast, so the music thread runs the OPL for four seconds of
// music at a time (under a tenth of a second of work) and sleeps between.
// A fade, the volume and a stop act on the samples as they are handed out,
// so the depth adds no delay to them.
constexpr std::size_t kAheadLeast = kAudioSampleRate;     // 1 s
constexpr std::size_t kAheadMost = 5 * kAudioSampleRate;  // 5 s
// A run is made in steps of this much, one straight after the other, so
// that close() waits for one step at most.
constexpr std::size_t kAheadStep = kAudioSampleRate / 4;  // 0.25 s
// How often the thread looks when the music has just started or stopped.
constexpr auto kAheadLook = std::chrono::milliseconds(250);

}  // namespace

bool SdlAudioOutput::open(EmulatedPc& pc, bool quiet) {
  close();
  std::optional<SilencedStderr> silenced;
  if (quiet) silenced.emplace();
  const BlockedSignals blocked;
  // The front ends handle the signals themselves.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  started_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(kAudioSampleRate);
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  // 43 ms: the thread that feeds the device wakes 23 times a second, and
  // what it hands over is made already.
  wanted.samples = 2048;
  wanted.callback = audioCallback;
  wanted.userdata = &pc;
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    close();
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  aheadStop_ = false;
  ahead_ = std::thread([this, &pc] { renderAheadLoop(pc); });
  return true;
}

void SdlAudioOutput::openWhenSounding(EmulatedPc& pc, bool quiet) {
  if (tried_ || !pc.sounding()) return;
  tried_ = true;
  open(pc, quiet);
}

void SdlAudioOutput::renderAheadLoop(EmulatedPc& pc) {
  pthread_setname_np(pthread_self(), "music ahead");  // for top, perf and the tests
  std::unique_lock lock(aheadMutex_);
  while (!aheadStop_) {
    lock.unlock();
    // How much is ahead (a least of 0 makes nothing); under the low mark, a
    // run up to kAheadMost, step after step. A step that falls short (the
    // music stopped or was muted) ends the run.
    std::size_t ahead = pc.renderAudioAhead(0, 0, kAudioSampleRate);
    if (ahead < kAheadLeast) {
      while (!aheadStop_ && ahead < kAheadMost) {
        const std::size_t target = std::min(ahead + kAheadStep, kAheadMost);
        ahead = pc.renderAudioAhead(target, target, kAudioSampleRate);
        if (ahead < target) break;
      }
    }
    lock.lock();
    // Back when the samples ahead fall to the low mark, or soon to see
    // whether music that was not playing (or muted) plays now.
    std::chrono::milliseconds wait = kAheadLook;
    if (ahead > kAheadLeast) {
      wait = std::clamp(std::chrono::milliseconds((ahead - kAheadLeast) * 1000 / kAudioSampleRate),
                        std::chrono::milliseconds(10), kAheadLook);
    }
    aheadWake_.wait_for(lock, wait, [this] { return aheadStop_.load(); });
  }
}

void SdlAudioOutput::stopRenderingAhead() {
  if (!ahead_.joinable()) return;
  {
    std::lock_guard lock(aheadMutex_);
    aheadStop_ = true;
  }
  aheadWake_.notify_all();
  ahead_.join();
}

void SdlAudioOutput::close() {
  stopRenderingAhead();
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (started_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    started_ = false;
  }
}

}  // namespace frontend
