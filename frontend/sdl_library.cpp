/*
 * Defines the SDL functions the program calls under SDL's own names, and opens the real library
 * when one of them, or loadSdl(), first needs it. Calls go through `library`, whose symbol() runs
 * openSdl() before it looks a name up. openSdl() does its work once and keeps the result, a
 * failure included, so SDL is not tried again later in the run. loadSdl() gives the same result
 * together with the loader's reason, for a caller that wants to know before it calls SDL.
 */
#include "frontend/sdl_library.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/emulated/loader/lazy_library.h"

namespace {

// The name of SDL2's runtime library, which is there without the development package. The loading
// itself is left to openSdl(); the forwarders and both error paths share this one object.
platform::emulated::LazyLibrary sdl2("libSDL2-2.0.so.0");

// SDL's "disk" audio driver writes the sound to a file, by default
// ./sdlaudio.raw: it gets /dev/null instead. Set before SDL is opened, and
// so before any of its audio starts.
void keepDriversFromWritingFiles() { setenv("SDL_DISKAUDIOFILE", "/dev/null", 1); }

// The local static is set up once even when several threads arrive together: the others wait until
// the first has finished, then read its result.
bool openSdl() {
  // The order matters: the variable has to be in the environment before SDL's audio code can read
  // it. The 1 passed to setenv() replaces a value the user has set.
  static const bool opened = [] {
    keepDriversFromWritingFiles();
    return sdl2.load();
  }();
  return opened;
}

// Every forwarder opens SDL the first time through this library.
struct Sdl2Library {
  // Null when SDL could not be opened, without asking `sdl2` for the name. It holds no state of
  // its own, so a lookup from any forwarder leads to the same single opening.
  void* symbol(const char* name) { return openSdl() ? sdl2.symbol(name) : nullptr; }
} library;

}  // namespace

namespace frontend {

// `error` is written only on failure; on success the caller's string stays as it was. Calling it
// again is cheap and gives the same answer.
bool loadSdl(std::string& error) {
  if (openSdl()) return true;
  error = sdl2.error();
  return false;
}

}  // namespace frontend

// Without SDL the error is the loader's.
extern "C" const char* SDL_GetError(void) {
  // Looked up once and kept for later calls. The type comes from SDL.h's own declaration, so the
  // pointer cannot drift from the real signature.
  static const auto real = reinterpret_cast<decltype(&SDL_GetError)>(library.symbol("SDL_GetError"));
  // The loader's text stands in here, so a front end can report SDL_GetError() after a failed call
  // without first asking whether SDL was there at all.
  return real != nullptr ? real() : sdl2.error().c_str();
}

// Each line gives the return type, the name, the parameters, the same parameters as arguments and,
// unless the function is void, a last value. The parameters must agree with SDL.h. The last value
// is one that callers already read as failure or as nothing there: -1 from SDL_InitSubSystem or 0
// from SDL_OpenAudioDevice makes SdlAudioOutput::open() return false, and 0 from SDL_PollEvent
// means no event.
TMA_FORWARD(library, SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)
TMA_FORWARD(library, int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
TMA_FORWARD_VOID(library, SDL_QuitSubSystem, (Uint32 flags), (flags))

// Audio.
TMA_FORWARD(library, SDL_AudioDeviceID, SDL_OpenAudioDevice,
            (const char* device, int capture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
             int allowedChanges),
            (device, capture, desired, obtained, allowedChanges), 0)
TMA_FORWARD_VOID(library, SDL_PauseAudioDevice, (SDL_AudioDeviceID device, int pause), (device, pause))
TMA_FORWARD_VOID(library, SDL_CloseAudioDevice, (SDL_AudioDeviceID device), (device))
TMA_FORWARD(library, const char*, SDL_GetCurrentAudioDriver, (void), (), nullptr)

// The window and its events.
TMA_FORWARD(library, SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
            (title, x, y, w, h, flags), nullptr)
TMA_FORWARD_VOID(library, SDL_DestroyWindow, (SDL_Window * window), (window))
TMA_FORWARD(library, int, SDL_GetDesktopDisplayMode, (int displayIndex, SDL_DisplayMode* mode), (displayIndex, mode),
            -1)
TMA_FORWARD(library, Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window), 0)
TMA_FORWARD(library, int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags), -1)
TMA_FORWARD_VOID(library, SDL_SetWindowMinimumSize, (SDL_Window * window, int w, int h), (window, w, h))
TMA_FORWARD_VOID(library, SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title))
TMA_FORWARD(library, int, SDL_ShowCursor, (int toggle), (toggle), -1)
TMA_FORWARD_VOID(library, SDL_StopTextInput, (void), ())
TMA_FORWARD(library, int, SDL_PollEvent, (SDL_Event * event), (event), 0)
TMA_FORWARD(library, int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout), 0)

// Drawing.
TMA_FORWARD(library, SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags),
            (window, index, flags), nullptr)
TMA_FORWARD_VOID(library, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
TMA_FORWARD(library, int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo* info), (renderer, info), -1)
TMA_FORWARD(library, int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h), (renderer, w, h), -1)
TMA_FORWARD(library, int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
            (renderer, r, g, b, a), -1)
TMA_FORWARD(library, int, SDL_SetRenderTarget, (SDL_Renderer * renderer, SDL_Texture* texture), (renderer, texture), -1)
TMA_FORWARD(library, int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), -1)
TMA_FORWARD(library, int, SDL_RenderFillRect, (SDL_Renderer * renderer, const SDL_Rect* rect), (renderer, rect), -1)
TMA_FORWARD(library, int, SDL_RenderCopy,
            (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* source, const SDL_Rect* target),
            (renderer, texture, source, target), -1)
TMA_FORWARD_VOID(library, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
TMA_FORWARD(library, SDL_Texture*, SDL_CreateTexture,
            (SDL_Renderer * renderer, Uint32 format, int access, int w, int h), (renderer, format, access, w, h),
            nullptr)
TMA_FORWARD_VOID(library, SDL_DestroyTexture, (SDL_Texture * texture), (texture))
TMA_FORWARD(library, int, SDL_SetTextureScaleMode, (SDL_Texture * texture, SDL_ScaleMode mode), (texture, mode), -1)
TMA_FORWARD(library, int, SDL_SetTextureBlendMode, (SDL_Texture * texture, SDL_BlendMode mode), (texture, mode), -1)
TMA_FORWARD(library, int, SDL_LockTexture, (SDL_Texture * texture, const SDL_Rect* rect, void** pixels, int* pitch),
            (texture, rect, pixels, pitch), -1)
TMA_FORWARD_VOID(library, SDL_UnlockTexture, (SDL_Texture * texture), (texture))
TMA_FORWARD(library, int, SDL_UpdateTexture,
            (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),
            (texture, rect, pixels, pitch), -1)
// The window's own framebuffer, drawn into without a renderer.
TMA_FORWARD(library, SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window), nullptr)
TMA_FORWARD(library, int, SDL_UpdateWindowSurface, (SDL_Window * window), (window), -1)
TMA_FORWARD(library, int, SDL_UpdateWindowSurfaceRects, (SDL_Window * window, const SDL_Rect* rects, int count),
            (window, rects, count), -1)
TMA_FORWARD(library, int, SDL_FillRect, (SDL_Surface * surface, const SDL_Rect* rect, Uint32 colour),
            (surface, rect, colour), -1)
TMA_FORWARD(library, int, SDL_LockSurface, (SDL_Surface * surface), (surface), -1)
TMA_FORWARD_VOID(library, SDL_UnlockSurface, (SDL_Surface * surface), (surface))
TMA_FORWARD(library, SDL_GLContext, SDL_GL_GetCurrentContext, (void), (), nullptr)
TMA_FORWARD(library, void*, SDL_GL_GetProcAddress, (const char* name), (name), nullptr)
