// The SDL front end: the emulated PC in a window, in real time.
//
// The 720x400 frame is shown with the 4:3 aspect of a VGA monitor (720x540
// at scale 1), scaled sharply: first by whole multiples with nearest-pixel
// copies, then smoothly down to the window, so that the 400 lines stretched
// to 540 stay crisp. Without a graphics device the scaling runs on the
// processor, straight into the window's own surface when its pixels are
// 0x00RRGGBB (else into a texture of SDL's software renderer): the picture
// is composed a line at a time as the scaler asks for it, only the lines
// whose picture differs from the one the surface holds are redrawn (raster
// bars change colour 0 on some lines, a blinking cursor a few), and only
// the rows redrawn go to the display server. Alt+Enter and F11 toggle
// fullscreen. Keys go to the PC
// as make and break codes with their BIOS entries; Ctrl+Break (Pause with
// Ctrl, or Ctrl+C), the window's close box, SIGINT and SIGTERM all press
// Ctrl-Break, and a second such request (or a program that has not ended
// two seconds after the first) stops the run.
//
// Frames are paced by machine time against real time: each frame is shown
// at its real due time, the thread sleeping until then; a machine that has
// fallen more than a few frames behind is resynchronised, not rushed. A
// frame is composed and presented only when its picture differs from the
// last one shown (PictureState). A program blocked in a key read changes
// nothing but the blink and cursor phases, so the thread then sleeps until
// the next phase change that shows (or a third of a second), waking for any
// window event, and the machine runs through the frames slept over without
// showing them: its clock keeps up with real time at a few wakes a second.
// Audio comes from an SDL audio device whose callback renders the machine's
// output; without a device the run is silent. The volume keys (the
// keyboard's media keys, Ctrl+Alt+Up and Ctrl+Alt+Down in steps of 10%,
// Ctrl+Alt+M to mute and back) stay with the host, and the title shows the
// new volume for two seconds.
//
// The title names what the program shows (HostChannel::shown). Each hint
// shows for a few seconds on a notice line over the bottom of the window
// (notice_overlay.h), drawn in the window's pixels after the picture: into
// the window's surface over the picture and lifted again before the
// picture's lines are drawn, or blended by the renderer from a band texture.
#pragma once

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/host_channel.h"
#include "frontend/notice_line.h"
#include "frontend/notice_overlay.h"
#include "frontend/options.h"
#include "frontend/pacer.h"
#include "frontend/picture/composer.h"
#include "frontend/picture_state.h"
#include "frontend/sdl_audio.h"
#include "frontend/sharp_scaler.h"
#include "frontend/picture/composer.h"
#include "platform/emulated/frame_host.h"
#include "platform/pc.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_Surface;

namespace frontend {

class SdlHost final : public platform::emulated::Host {
 public:
  SdlHost(const WindowOptions& options, ansi::Aspect aspect, std::string programName, const HostChannel& channel);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Opens the window and, if one is there, the audio device for `pc`; false
  // with the reason ("DISPLAY=:99: no X server") when no window can be made.
  // Waits at most about a second for the display server.
  bool open(platform::emulated::EmulatedPc& pc, std::string& error);
  void frameScannedOut(platform::emulated::EmulatedPc& pc, const platform::emulated::ScannedFrame& frame) override;
  // Closes the audio device (before the machine goes) and the window.
  void close();

 private:
  using Clock = std::chrono::steady_clock;
  // A rectangle of the window's pixels (an SDL_Rect, without SDL's header).
  struct PixelArea {
    int x = 0, y = 0, w = 0, h = 0;
  };

  void pace(platform::emulated::EmulatedPc& pc);
  void sleepWhileWaitingForKey(platform::emulated::EmulatedPc& pc, const platform::emulated::ScannedFrame& frame);
  void handleEvents(platform::emulated::EmulatedPc& pc);
  void requestStop(platform::emulated::EmulatedPc& pc);
  void toggleFullscreen();
  void updateTitle(platform::emulated::EmulatedPc& pc);
  void changeVolume(platform::emulated::EmulatedPc& pc, int volumeKey);
  void present();
  std::optional<SDL_Rect> targetRect();
  bool presentScaledOnProcessor(const SDL_Rect& target);
  bool prepareScaledOnProcessor(const SDL_Rect& target);
  bool prepareInWindowSurface(const SDL_Rect& target);
  SDL_Surface* usableWindowSurface();
  bool useSoftwareRenderer();
  // The window, sized for mode 3's picture (and the border) at the scale
  // that fits the desktop.
  bool openWindow(const platform::emulated::BorderSize& border, std::string& error);
  // How frames reach the window: a renderer and its texture, or the
  // processor into the window's own surface or SDL's software renderer.
  bool chooseDrawing(const platform::emulated::BorderSize& border, std::string& error);
  void clearAround(const SDL_Rect& target);
  void finishPresent();
  // The notice line: what shows changes (a present is due); lifted from and
  // laid on the window's surface; drawn by the renderer.
  void updateNotice();
  void liftNotice(SDL_Surface* surface);
  void layNotice(SDL_Surface* surface);
  void renderNotice();
  // Adds `rows` to the part of the window's surface the next present sends.
  void addToUpdate(const PixelArea& rows);
  void uploadFrame();
  bool makeFrameTexture(int width, int height);

  const WindowOptions& options_;
  const ansi::Aspect aspect_;  // --aspect
  std::string programName_;
  const HostChannel& channel_;
  std::string title_;  // for what is shown
  uint64_t showingChanges_ = 0;
  bool titleStale_ = false;
  std::optional<Clock::time_point> volumeNoteUntil_;  // the title shows the volume until then
  unsigned volumeBeforeMute_ = 100;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  const bool border_;                    // the overscan border around the text
  SDL_Texture* frameTexture_ = nullptr;  // the composed frame, 738x415 with the border in mode 3
  int frameTextureWidth_ = 0;
  int frameTextureHeight_ = 0;
  SDL_Texture* scaledTexture_ = nullptr;  // whole multiples of it, for sharp scaling
  int scaledWidth_ = 0;
  int scaledHeight_ = 0;
  // Without a graphics device: the frame scaled on the processor into a
  // texture of the window's size, which SDL then only copies.
  bool scaleOnProcessor_ = false;
  SharpScaler scaler_;
  // Without a graphics device, when the window's framebuffer holds
  // 0x00RRGGBB pixels: no renderer at all. The frame is scaled straight into
  // the window's surface, which SDL hands to the display server as it is
  // (an X11 shared-memory image): no texture and no copy of it by SDL.
  bool drawIntoWindowSurface_ = false;
  SDL_Surface* windowSurface_ = nullptr;  // the surface scaled into last
  void* windowSurfacePixels_ = nullptr;
  int windowSurfaceWidth_ = 0;
  int windowSurfaceHeight_ = 0;
  // The scan whose picture the window's surface holds (while drawnValid_),
  // so that a new picture redraws only the lines that differ from it, and
  // the display server is sent only the rows redrawn.
  platform::emulated::TextScan drawnScan_;
  bool drawnValid_ = false;
  PixelArea drawnTarget_;  // where in the surface
  std::vector<uint8_t> changedLines_;
  bool wholeUpdate_ = true;                 // the next present sends the whole window
  std::optional<PixelArea> partialUpdate_;  // else these rows of it (none when empty)
  SDL_Texture* windowTexture_ = nullptr;
  bool scaledIsStale_ = true;
  SdlAudioOutput audio_;
  bool videoStarted_ = false;

  // The notice line: the hints in turn, the glyphs the window shows now
  // (none: empty), over the surface or from a band texture of these glyphs.
  NoticeLine notices_;
  std::string noticeShown_;
  SurfaceNotice surfaceNotice_;
  SDL_Texture* noticeTexture_ = nullptr;
  std::string noticeTextureGlyphs_;
  int noticeTextureWidth_ = 0;
  int noticeTextureHeight_ = 0;

  // The picture shown: its size always, its pixels only where SDL scales
  // it from a texture (on the processor it is composed a line at a time).
  platform::emulated::FrameImage image_;
  platform::emulated::LineComposer lineComposer_{true};  // keeping lines between frames
  PictureState picture_;                                 // of the frame shown last
  bool anythingShown_ = false;
  bool needsPresent_ = false;
  platform::HostShowing::Shape shape_ = platform::HostShowing::Shape::Legacy;  // the window's

  // --pacing-log: a line per present, its steady-clock time in nanoseconds
  // and the machine frame shown.
  std::FILE* pacingLog_ = nullptr;
  uint64_t frameNumber_ = 0;

  // Four frames behind is too slow to catch up unnoticed.
  RealTimePacer pacer_{std::chrono::milliseconds(57)};
  Clock::time_point lastDue_;  // of the last frame paced

  // While the program waits for a key: the frames due by catchUpUntil_ run
  // unpaced and unshown as long as their picture is the one shown, frame
  // times taken from the anchor (the last frame paced).
  static constexpr uint64_t kIdleFramesAtMost = 24;
  static constexpr auto kIdleWakeEarly = std::chrono::milliseconds(2);
  static constexpr auto kIdleStep = std::chrono::milliseconds(100);
  std::optional<Clock::time_point> catchUpUntil_;
  Clock::time_point idleAnchorReal_;
  uint64_t idleAnchorMachineNs_ = 0;
  bool inputThisFrame_ = false;  // the frame's events gave the machine input

  std::map<int, platform::emulated::KeyEvent> pressedKeys_;  // by SDL scan code
  bool stopRequested_ = false;
  Clock::time_point stopDeadline_;
};

}  // namespace frontend
