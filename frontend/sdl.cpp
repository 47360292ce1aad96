#include "frontend/sdl.h"
#include "frontend/title.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <utility>

#include "frontend/headless.h"
#include "frontend/picture_shape.h"
#include "frontend/recording.h"
#include "frontend/sdl_display.h"
#include "frontend/sdl_keys.h"
#include "frontend/sdl_library.h"
#include "frontend/stop_signal.h"
#include "platform/emulated/emulated_pc.h"

namespace frontend {
namespace {

using platform::emulated::EmulatedPc;
using platform::emulated::FrameImage;
using platform::emulated::MachineStop;
using platform::emulated::ScannedFrame;

// The window's shape (picture_shape.h): --aspect, else what the program says
// it shows (a file's SAUCE aspect flag), else 4:3.
platform::HostShowing::Shape chosenShape(ansi::Aspect aspect, const HostChannel& channel) {
  switch (aspect) {
    case ansi::Aspect::Legacy: return platform::HostShowing::Shape::Legacy;
    case ansi::Aspect::Square: return platform::HostShowing::Shape::Square;
    case ansi::Aspect::FromSauce: break;
  }
  return channel.shown().shape;
}
// How long a program has to end after Ctrl-Break before it is stopped.
constexpr auto kStopGrace = std::chrono::seconds(5);

bool hasEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// True when the renderer draws with OpenGL that runs on the processor
// (Mesa's llvmpipe, softpipe or swrast). There every present costs several
// milliseconds of threads and shaders, where SDL's own software renderer
// does the same job for a fraction of it.
bool rendersWithSoftwareOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
  const std::string_view name = info.name;
  if (!name.starts_with("opengl")) return false;
  if (SDL_GL_GetCurrentContext() == nullptr) return false;
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  const auto* text = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (text == nullptr) return false;
  const std::string_view glRenderer = text;
  return glRenderer.find("llvmpipe") != std::string_view::npos ||
         glRenderer.find("softpipe") != std::string_view::npos || glRenderer.find("swrast") != std::string_view::npos;
}

// True when the system has a GPU device node: a DRM device (Mesa's and most
// drivers) or NVIDIA's own.
bool hasGraphicsDevice() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    (void)entry;
    return true;
  }
  return std::filesystem::exists("/dev/nvidia0", error);
}

bool isCtrlBreak(const SDL_Keysym& key) {
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  const bool pause = key.sym == SDLK_PAUSE || key.scancode == SDL_SCANCODE_PAUSE;
  return ctrl && (pause || (key.sym == SDLK_c && (key.mod & KMOD_ALT) == 0));
}

// The host's volume keys, which the DOS programs never see: the keyboard's
// media keys, and Ctrl+Alt+Up, Ctrl+Alt+Down and Ctrl+Alt+M.
enum class VolumeKey { None, Up, Down, Mute };
VolumeKey volumeKeyOf(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_VOLUMEUP: return VolumeKey::Up;
    case SDLK_VOLUMEDOWN: return VolumeKey::Down;
    case SDLK_AUDIOMUTE:
    case SDLK_MUTE: return VolumeKey::Mute;
    default: break;
  }
  if ((key.mod & KMOD_CTRL) == 0 || (key.mod & KMOD_ALT) == 0) return VolumeKey::None;
  if (key.sym == SDLK_UP) return VolumeKey::Up;
  if (key.sym == SDLK_DOWN) return VolumeKey::Down;
  if (key.sym == SDLK_m) return VolumeKey::Mute;
  return VolumeKey::None;
}
constexpr unsigned kVolumeStep = 10;
// How long the title shows a volume change.
constexpr auto kVolumeNoteTime = std::chrono::seconds(2);

bool isFullscreenToggle(const SDL_Keysym& key) {
  const bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
  return key.sym == SDLK_F11 || (enter && (key.mod & KMOD_ALT) != 0);
}

}  // namespace

SdlHost::SdlHost(const WindowOptions& options, ansi::Aspect aspect, std::string programName,
                 const HostChannel& channel)
    : options_(options),
      aspect_(aspect),
      programName_(std::move(programName)),
      channel_(channel),
      title_(programName_),
      border_(options.border.value_or(true)) {}

SdlHost::~SdlHost() { close(); }

bool SdlHost::openWindow(const platform::emulated::BorderSize& border, std::string& error) {
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Sized for mode 3's picture, before the first frame is there.
  shape_ = chosenShape(aspect_, channel_);
  const PictureShape shape = pictureShape(FrameImage::kWidth + border.left + border.right,
                                          FrameImage::kHeight + border.top + border.bottom, FrameImage::kWidth, shape_);
  // A window larger than the desktop would open cut off, its title bar out
  // of reach: the largest scale that fits, said once.
  unsigned fitting = options_.scale;
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    fitting = fittingScale(shape, options_.scale, desktop.w, desktop.h);
  }
  if (fitting < options_.scale) {
    std::cerr << programName_ << ": --scale=" << options_.scale << " makes a " << shape.width * options_.scale << "x"
              << shape.height * options_.scale << " window, larger than the " << desktop.w << "x" << desktop.h
              << " desktop; using --scale=" << fitting << "\n";
  }
  const int scale = static_cast<int>(fitting);
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, shape.width * scale,
                             shape.height * scale, flags);
  if (window_ == nullptr) {
    error = std::string("SDL: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, shape.width / 2, shape.height / 2);
  return true;
}

bool SdlHost::chooseDrawing(const platform::emulated::BorderSize& border, std::string& error) {
  // No vsync: the frames are paced by machine time, and a present must not
  // block the machine.
  // SDL's software renderer shows its pictures through the X11 (or
  // Wayland) framebuffer, never through a second OpenGL context.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Without a graphics device OpenGL can only be one of Mesa's software
  // rasterisers, turned down below only after its context has started
  // (over 100 ms of the start-up): the software renderer at once.
  if (hasEnvironment("SDL_RENDER_DRIVER") || hasGraphicsDevice()) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  }
  // A renderer the user chose by SDL_RENDER_DRIVER stays.
  if (renderer_ != nullptr && !hasEnvironment("SDL_RENDER_DRIVER") && rendersWithSoftwareOpenGl(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (renderer_ == nullptr) {
    // On the processor either way: straight into the window's framebuffer
    // when its pixels are ours, else through SDL's software renderer.
    scaleOnProcessor_ = true;
    drawIntoWindowSurface_ = usableWindowSurface() != nullptr;
    if (!drawIntoWindowSurface_ && !useSoftwareRenderer()) {
      error = std::string("SDL cannot draw into the window: ") + SDL_GetError();
      return false;
    }
  } else if (!makeFrameTexture(FrameImage::kWidth + border.left + border.right,
                               FrameImage::kHeight + border.top + border.bottom)) {
    error = std::string("SDL cannot make the frame texture: ") + SDL_GetError();
    return false;
  }
  return true;
}

bool SdlHost::open(EmulatedPc& pc, std::string& error) {
  // The display first, within a bounded time: SDL would wait for a silent
  // server for ever.
  error = displayProblem();
  if (!error.empty()) return false;
  if (!loadSdl(error)) return false;
  // The stop signals are ours: they press Ctrl-Break rather than quit.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL video: ") + SDL_GetError();
    return false;
  }
  videoStarted_ = true;

  const platform::emulated::BorderSize border =
      border_ ? platform::emulated::borderSize(9) : platform::emulated::BorderSize{};
  if (!openWindow(border, error) || !chooseDrawing(border, error)) return false;
  SDL_ShowCursor(options_.fullscreen ? SDL_DISABLE : SDL_ENABLE);
  SDL_StopTextInput();
  if (drawIntoWindowSurface_) {
    SDL_FillRect(usableWindowSurface(), nullptr, 0);
    SDL_UpdateWindowSurface(window_);
  } else {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
  }

  if (options_.pacingLog) {
    pacingLog_ = std::fopen(options_.pacingLog->c_str(), "w");
    if (pacingLog_ == nullptr) {
      error = "cannot write the pacing log " + options_.pacingLog->string();
      return false;
    }
  }

  // Sound is a bonus: without a device the run is silent, and what the
  // audio drivers say while they look for one stays off the terminal. The
  // device is opened when the machine first sounds (here or in a frame).
  audio_.openWhenSounding(pc, true);
  return true;
}

void SdlHost::close() {
  audio_.close();
  if (pacingLog_ != nullptr) std::fclose(pacingLog_);
  pacingLog_ = nullptr;
  if (windowTexture_ != nullptr) SDL_DestroyTexture(windowTexture_);
  if (noticeTexture_ != nullptr) SDL_DestroyTexture(noticeTexture_);
  noticeTexture_ = nullptr;
  if (scaledTexture_ != nullptr) SDL_DestroyTexture(scaledTexture_);
  if (frameTexture_ != nullptr) SDL_DestroyTexture(frameTexture_);
  windowTexture_ = nullptr;
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  scaledTexture_ = frameTexture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (videoStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
  }
}

void SdlHost::frameScannedOut(EmulatedPc& pc, const ScannedFrame& frame) {
  audio_.openWhenSounding(pc, true);
  // The picture is made ready before the wait for its moment, so that only
  // the present itself falls after it: steadier intervals between frames.
  const bool changed = capturePictureState(frame, pc.textMemory(), picture_);
  if (catchUpUntil_) {
    // A frame of the time slept over while the program waited for a key:
    // its picture is the one shown, and it is past due.
    const auto due = idleAnchorReal_ + std::chrono::nanoseconds(pc.nowNs() - idleAnchorMachineNs_);
    frameNumber_ = frame.number;
    if (!changed && due <= *catchUpUntil_) return;
    catchUpUntil_.reset();
  }
  inputThisFrame_ = false;
  updateNotice();
  if (const auto shape = chosenShape(aspect_, channel_); shape != shape_) {
    shape_ = shape;
    needsPresent_ = anythingShown_;
    scaledIsStale_ = true;
  }
  if (!anythingShown_ || changed) {
    // Scaled on the processor, the picture is composed a line at a time
    // as the scaler writes the window's pixels (here only its size is
    // taken); otherwise SDL scales it from the frame's own texture.
    if (scaleOnProcessor_) {
      lineComposer_.start(picture_.scan, border_, image_);
    } else {
      uploadFrame();
    }
    anythingShown_ = true;
    needsPresent_ = true;
    scaledIsStale_ = true;
  }
  if (needsPresent_ && scaleOnProcessor_) {
    if (const auto target = targetRect()) prepareScaledOnProcessor(*target);
  }
  pace(pc);
  handleEvents(pc);
  if (takeStopSignals() > 0) requestStop(pc);
  if (stopRequested_ && Clock::now() > stopDeadline_) {
    throw MachineStop{kStoppedExitCode, "the program did not end after Ctrl-Break; stopped"};
  }

  frameNumber_ = frame.number;
  if (needsPresent_) present();
  updateTitle(pc);
  sleepWhileWaitingForKey(pc, frame);
}

void SdlHost::sleepWhileWaitingForKey(EmulatedPc& pc, const ScannedFrame& frame) {
  // Only a program blocked in a key read with nothing on its way to it is
  // sure to leave text memory and the registers alone until a key comes.
  if (!pc.waitingForKey() || inputThisFrame_ || stopRequested_ || needsPresent_ ||
      pc.keyboardBusyUntilNs() > pc.nowNs()) {
    return;
  }
  // Until the first frame whose blink or cursor phase shows a change (at
  // most a third of a second ahead, so that the frames slept over are few
  // and quick to run), less a little so that frame is met on time.
  const uint64_t frames = framesToNextPhaseChange(picture_, frame.number, kIdleFramesAtMost);
  const auto framePeriod = std::chrono::nanoseconds(static_cast<int64_t>(1e9 / EmulatedPc::kFramesPerSecond));
  Clock::time_point wake = lastDue_ + framePeriod * static_cast<int64_t>(frames) - kIdleWakeEarly;
  if (volumeNoteUntil_) wake = std::min(wake, *volumeNoteUntil_);
  if (const auto notice = notices_.nextChange()) wake = std::min(wake, *notice);
  // In short steps, so that a stop signal (which does not wake SDL) is
  // noticed soon.
  for (Clock::time_point now = Clock::now(); now < wake; now = Clock::now()) {
    const auto step = std::min<Clock::duration>(wake - now, kIdleStep);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(step).count();
    if (ms <= 0 || SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)) != 0 || stopRequested()) break;
  }
  // The machine runs through the frames due by now without showing them,
  // and the frame after them is paced, shown and given the input as ever.
  catchUpUntil_ = Clock::now();
  idleAnchorReal_ = lastDue_;
  idleAnchorMachineNs_ = pc.nowNs();
}

void SdlHost::updateNotice() {
  notices_.follow(channel_.hintsToShow());
  const std::string& glyphs = notices_.at(Clock::now());
  if (glyphs == noticeShown_) return;
  noticeShown_ = glyphs;
  needsPresent_ = anythingShown_;
}

void SdlHost::updateTitle(EmulatedPc& pc) {
  bool changed = std::exchange(titleStale_, false);
  if (channel_.showingChanges() != showingChanges_) {
    showingChanges_ = channel_.showingChanges();
    title_ = titleFor(channel_.shown(), programName_);
    changed = true;
  }
  if (volumeNoteUntil_ && Clock::now() >= *volumeNoteUntil_) {
    volumeNoteUntil_.reset();
    changed = true;
  }
  if (!changed) return;
  std::string title = title_;
  if (volumeNoteUntil_) {
    const unsigned volume = pc.volume();
    title = (volume == 0 ? std::string("muted") : "volume " + std::to_string(volume) + "%") + " - " + title;
  }
  SDL_SetWindowTitle(window_, title.c_str());
}

void SdlHost::changeVolume(EmulatedPc& pc, int key) {
  const unsigned volume = pc.volume();
  switch (static_cast<VolumeKey>(key)) {
    case VolumeKey::Up: pc.setVolume(volume + kVolumeStep); break;
    case VolumeKey::Down: pc.setVolume(volume > kVolumeStep ? volume - kVolumeStep : 0); break;
    case VolumeKey::Mute:
      if (volume == 0) {
        pc.setVolume(volumeBeforeMute_ == 0 ? 100 : volumeBeforeMute_);
      } else {
        volumeBeforeMute_ = volume;
        pc.setVolume(0);
      }
      break;
    case VolumeKey::None: return;
  }
  // The note in the title, and the title again once its time is up.
  volumeNoteUntil_ = Clock::now() + kVolumeNoteTime;
  titleStale_ = true;
}

void SdlHost::pace(EmulatedPc& pc) {
  const Clock::time_point now = Clock::now();
  const auto due = pacer_.due(pc.nowNs(), now);
  lastDue_ = due.value_or(now);
  if (due && *due > now) std::this_thread::sleep_until(*due);
}

void SdlHost::handleEvents(EmulatedPc& pc) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT: requestStop(pc); break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            // A new size is a new window surface, whose pixels are not yet drawn.
            scaledIsStale_ = true;
            drawnValid_ = false;
            wholeUpdate_ = true;
            needsPresent_ = anythingShown_;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_RESTORED:
            wholeUpdate_ = true;
            needsPresent_ = anythingShown_;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // Keys held while the focus goes would never see their release.
            inputThisFrame_ = inputThisFrame_ || !pressedKeys_.empty();
            for (const auto& [scancode, key] : pressedKeys_) pc.releaseKey(key);
            pressedKeys_.clear();
            break;
          default: break;
        }
        break;
      case SDL_KEYDOWN: {
        const SDL_Keysym& keysym = event.key.keysym;
        if (isFullscreenToggle(keysym)) {
          if (event.key.repeat == 0) toggleFullscreen();
          break;
        }
        if (const VolumeKey volumeKey = volumeKeyOf(keysym); volumeKey != VolumeKey::None) {
          changeVolume(pc, static_cast<int>(volumeKey));
          break;
        }
        if (isCtrlBreak(keysym)) {
          if (event.key.repeat == 0) pc.pressCtrlBreak();
          inputThisFrame_ = true;
          break;
        }
        inputThisFrame_ = true;
        // A held key repeats its make code and BIOS entry, as the keyboard's
        // typematic repeat does.
        const auto held = pressedKeys_.find(keysym.scancode);
        if (held != pressedKeys_.end()) {
          pc.pressKey(held->second);
          break;
        }
        if (const auto key = pcKeyForSdl(keysym.scancode, keysym.sym, keysym.mod)) {
          pressedKeys_[keysym.scancode] = *key;
          pc.pressKey(*key);
        }
        break;
      }
      case SDL_KEYUP: {
        inputThisFrame_ = true;
        const auto held = pressedKeys_.find(event.key.keysym.scancode);
        if (held != pressedKeys_.end()) {
          pc.releaseKey(held->second);
          pressedKeys_.erase(held);
        }
        break;
      }
      default: break;
    }
  }
}

void SdlHost::requestStop(EmulatedPc& pc) {
  if (stopRequested_) {
    throw MachineStop{kStoppedExitCode, "stopped"};
  }
  stopRequested_ = true;
  stopDeadline_ = Clock::now() + kStopGrace;
  pc.pressCtrlBreak();
}

void SdlHost::toggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
  needsPresent_ = anythingShown_;
}

}  // namespace frontend
