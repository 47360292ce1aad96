#include "frontend/sdl_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <span>

#include "frontend/recording.h"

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

}  // namespace

bool SdlAudioOutput::open(EmulatedPc& pc, bool quiet) {
  close();
  std::optional<SilencedStderr> silenced;
  if (quiet) silenced.emplace();
  // The front ends handle the signals themselves.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  started_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(kAudioSampleRate);
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;  // 21 ms
  wanted.callback = audioCallback;
  wanted.userdata = &pc;
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    close();
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioOutput::close() {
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
