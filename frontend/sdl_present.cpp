// How the picture reaches the window: the target rectangle for the shape
// and the window's size, then either the window's own surface (no graphics
// device: the frame is composed and scaled straight into it, only the lines
// that changed) or SDL's renderer with a streaming texture.
#include "frontend/sdl.h"

#include <SDL.h>

#include <optional>

#include "frontend/picture_shape.h"
#include "frontend/sdl_library.h"

namespace frontend {
namespace {

using platform::emulated::FrameImage;

// SDL counts the pitch in bytes, the notice in pixels: 5120 bytes are 1280 pixels. This holds for
// surfaces that usableWindowSurface() has passed, with four bytes to a pixel. The pixels stay
// SDL's, so a surface that must be locked is locked before this is used.
SurfaceNotice::Surface noticeSurfaceOf(SDL_Surface* surface) {
  return {static_cast<uint32_t*>(surface->pixels), surface->w, surface->h,
          static_cast<std::size_t>(surface->pitch) / sizeof(uint32_t)};
}

PictureShape shapeOf(const FrameImage& image, platform::HostShowing::Shape shape) {
  return pictureShape(image.width, image.height, image.textWidth, shape, image.textHeight);
}

}  // namespace

// Nothing when there is no renderer, its size cannot be read, or the size is zero; present() then
// draws nothing.
std::optional<SDL_Rect> SdlHost::targetRect() {
  int outputWidth = 0;
  int outputHeight = 0;
  if (drawIntoWindowSurface_) {
    // An unusable surface leaves both sizes at 0, which the check below catches.
    if (SDL_Surface* surface = usableWindowSurface()) {
      outputWidth = surface->w;
      outputHeight = surface->h;
    }
  } else if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) {
    return std::nullopt;
  }
  if (outputWidth <= 0 || outputHeight <= 0) return std::nullopt;
  // The largest rectangle of the picture's shape that fits, centred.
  const PictureShape shape = shapeOf(image_, shape_);
  // Full width is tried first, then full height if that is too tall. A 4:3 shape in 1920x1080
  // would be 1440 high, so it becomes 1080 high and 1440 wide, with 240 pixels left on each side.
  // Multiplying before dividing keeps the rounding under one pixel.
  SDL_Rect target{0, 0, outputWidth, outputWidth * shape.height / shape.width};
  if (target.h > outputHeight) {
    target.h = outputHeight;
    target.w = outputHeight * shape.width / shape.height;
  }
  target.x = (outputWidth - target.w) / 2;
  target.y = (outputHeight - target.h) / 2;
  return target;
}

void SdlHost::present() {
  // Cleared before anything can return, so it stays cleared even when there is no place to draw.
  needsPresent_ = false;
  const std::optional<SDL_Rect> maybeTarget = targetRect();
  if (!maybeTarget) return;
  const SDL_Rect target = *maybeTarget;

  // When this fails it may have turned processor scaling off and filled frameTexture_, so the
  // renderer's path below can go on with the current picture.
  if (scaleOnProcessor_ && presentScaledOnProcessor(target)) return;
  if (renderer_ == nullptr) return;

  // Sharp scaling: whole multiples first (nearest), then the last step
  // smoothly, which is less than a doubling in each direction.
  const int xMultiple = (target.w + image_.width - 1) / image_.width;
  // Both multiples round up, so the enlarged picture is never smaller than the target. A 720x400
  // frame for a 1600x1200 target gets 3 and 3: it grows to 2160x1200, then shrinks in width alone.
  const int yMultiple = (target.h + image_.height - 1) / image_.height;
  const int scaledWidth = image_.width * xMultiple;
  const int scaledHeight = image_.height * yMultiple;
  SDL_Texture* source = frameTexture_;
  // When the multiples hit the target exactly, the frame's own texture is copied straight to the
  // window and no texture in between is needed.
  if (scaledWidth != target.w || scaledHeight != target.h) {
    // Kept from one present to the next and made again only for another size, or when making it
    // failed before.
    if (scaledTexture_ == nullptr || scaledWidth_ != scaledWidth || scaledHeight_ != scaledHeight) {
      if (scaledTexture_ != nullptr) SDL_DestroyTexture(scaledTexture_);
      scaledTexture_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, scaledWidth, scaledHeight);
      scaledWidth_ = scaledWidth;
      scaledHeight_ = scaledHeight;
      if (scaledTexture_ != nullptr) SDL_SetTextureScaleMode(scaledTexture_, SDL_ScaleModeLinear);
    }
    if (scaledTexture_ != nullptr && SDL_SetRenderTarget(renderer_, scaledTexture_) == 0) {
      SDL_RenderCopy(renderer_, frameTexture_, nullptr, nullptr);
      // Back to the window before the bars and the picture are drawn, or they would land in the
      // texture.
      SDL_SetRenderTarget(renderer_, nullptr);
      source = scaledTexture_;
    } else {
      // No render targets: one smooth step from the frame itself.
      SDL_SetTextureScaleMode(frameTexture_, SDL_ScaleModeLinear);
    }
  }
  clearAround(target);
  SDL_RenderCopy(renderer_, source, nullptr, &target);
  renderNotice();
  finishPresent();
}

void SdlHost::clearAround(const SDL_Rect& target) {
  // Only the bars beside or above and below the picture: the picture
  // covers the rest, and a whole clear of the window costs as much as the
  // copy of the picture itself when the renderer runs on the processor.
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_Surface* surface = drawIntoWindowSurface_ ? usableWindowSurface() : nullptr;
  if (surface != nullptr) {
    outputWidth = surface->w;
    outputHeight = surface->h;
  } else if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) {
    return;
  }
  // The upper and lower bars take the full width and the side bars only the picture's height, so
  // none overlap. With a 1440x1080 picture at x 240 in 1920x1080, the first two have no height and
  // are skipped; the others are 240 wide, at 0 and at 1680.
  const SDL_Rect bars[4] = {
      {0, 0, outputWidth, target.y},
      {0, target.y + target.h, outputWidth, outputHeight - target.y - target.h},
      {0, target.y, target.x, target.h},
      {target.x + target.w, target.y, outputWidth - target.x - target.w, target.h},
  };
  if (surface == nullptr) SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  for (const SDL_Rect& bar : bars) {
    if (bar.w <= 0 || bar.h <= 0) continue;
    if (surface != nullptr) {
      // 0 is black in the format usableWindowSurface() asks for. The bars are not added to the
      // update: they change only with the surface or the target, and then prepareInWindowSurface()
      // has the whole window shown.
      SDL_FillRect(surface, &bar, 0);
    } else {
      SDL_RenderFillRect(renderer_, &bar);
    }
  }
}

bool SdlHost::presentScaledOnProcessor(const SDL_Rect& target) {
  if (!prepareScaledOnProcessor(target)) return false;
  // The notice goes over the picture and the bars beside it alike: lifted
  // while they are drawn, laid again on top.
  SDL_Surface* surface = drawIntoWindowSurface_ ? usableWindowSurface() : nullptr;
  if (surface != nullptr) liftNotice(surface);
  clearAround(target);
  if (surface != nullptr) {
    layNotice(surface);
  } else {
    // The texture has the target's size, so this copy scales nothing.
    SDL_RenderCopy(renderer_, windowTexture_, nullptr, &target);
    renderNotice();
  }
  finishPresent();
  return true;
}

void SdlHost::liftNotice(SDL_Surface* surface) {
  if (!surfaceNotice_.laid()) return;
  const bool lock = SDL_MUSTLOCK(surface);
  // The notice counts as laid still, so a later present can lift it.
  if (lock && SDL_LockSurface(surface) != 0) return;
  const auto rows = surfaceNotice_.lift(noticeSurfaceOf(surface));
  if (lock) SDL_UnlockSurface(surface);
  // `end` is one past the last row, and the rows go in at the window's full width, since the
  // notice may cover the bars too.
  if (rows) addToUpdate(PixelArea{0, rows->first, surface->w, rows->end - rows->first});
}

void SdlHost::layNotice(SDL_Surface* surface) {
  if (noticeShown_.empty()) return;
  const bool lock = SDL_MUSTLOCK(surface);
  if (lock && SDL_LockSurface(surface) != 0) return;
  const auto rows = surfaceNotice_.lay(noticeSurfaceOf(surface), noticeShown_);
  if (lock) SDL_UnlockSurface(surface);
  if (rows) addToUpdate(PixelArea{0, rows->first, surface->w, rows->end - rows->first});
}

// Grows one rectangle around all that was drawn since the last present; finishPresent() shows that
// rectangle alone.
void SdlHost::addToUpdate(const PixelArea& rows) {
  // An area without height is kept only when nothing is recorded yet. It then means that nothing
  // changed, which finishPresent() tells apart from no record at all.
  if (wholeUpdate_ || (rows.h <= 0 && partialUpdate_)) return;
  // An empty record is replaced, not joined, as its position would stretch the rectangle for
  // nothing.
  if (!partialUpdate_ || partialUpdate_->h <= 0) {
    partialUpdate_ = rows;
    return;
  }
  PixelArea& update = *partialUpdate_;
  // The far edges are taken before x and y move. Rows 100-119 joined with rows 300-315 give y 100
  // and a height of 216.
  const int right = std::max(update.x + update.w, rows.x + rows.w);
  const int bottom = std::max(update.y + update.h, rows.y + rows.h);
  update.x = std::min(update.x, rows.x);
  update.y = std::min(update.y, rows.y);
  update.w = right - update.x;
  update.h = bottom - update.y;
}

// The renderer's counterpart of layNotice(): the band has a translucent texture of its own,
// blended over the finished picture, so there is nothing to lift afterwards.
void SdlHost::renderNotice() {
  if (noticeShown_.empty() || renderer_ == nullptr) return;
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
  const std::optional<NoticeBand> band = noticeBand(width, height);
  if (!band) return;
  if (noticeTexture_ == nullptr || noticeTextureWidth_ != width || noticeTextureHeight_ != band->height) {
    if (noticeTexture_ != nullptr) SDL_DestroyTexture(noticeTexture_);
    noticeTexture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, band->height);
    if (noticeTexture_ == nullptr) return;
    SDL_SetTextureBlendMode(noticeTexture_, SDL_BLENDMODE_BLEND);
    noticeTextureWidth_ = width;
    noticeTextureHeight_ = band->height;
    // A new texture holds no text yet; emptying the record makes the comparison below draw it.
    noticeTextureGlyphs_.clear();
  }
  if (noticeTextureGlyphs_ != noticeShown_) {
    void* pixels = nullptr;
    int pitch = 0;
    // The record is left alone, so the next present tries again.
    if (SDL_LockTexture(noticeTexture_, nullptr, &pixels, &pitch) != 0) return;
    const auto pitchPixels = static_cast<std::size_t>(pitch) / sizeof(uint32_t);
    drawNoticeBand(
        std::span<uint32_t>(static_cast<uint32_t*>(pixels), pitchPixels * static_cast<std::size_t>(band->height)),
        pitchPixels, width, *band, noticeShown_, NoticePixels::Translucent);
    SDL_UnlockTexture(noticeTexture_);
    noticeTextureGlyphs_ = noticeShown_;
  }
  const SDL_Rect rect{0, band->y, width, band->height};
  SDL_RenderCopy(renderer_, noticeTexture_, nullptr, &rect);
}

SDL_Surface* SdlHost::usableWindowSurface() {
  // SDL makes the surface again after the window's size changed.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->format == nullptr) return nullptr;
  const SDL_PixelFormat& format = *surface->format;
  // The picture is written as plain 32-bit values with red in bits 16-23, green in 8-15 and blue
  // in 0-7. Another layout would show wrong colours, and a pitch that is no multiple of four could
  // not be stepped through in pixels.
  const bool ours = format.BytesPerPixel == sizeof(uint32_t) && format.Rmask == 0xFF0000 && format.Gmask == 0x00FF00 &&
                    format.Bmask == 0x0000FF && surface->pitch % sizeof(uint32_t) == 0;
  return ours ? surface : nullptr;
}

bool SdlHost::useSoftwareRenderer() {
  drawIntoWindowSurface_ = false;
  windowSurface_ = nullptr;
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) return false;
  // Whatever was scaled before went into the window's surface, so it has to be scaled anew for the
  // renderer.
  scaledIsStale_ = true;
  return makeFrameTexture(image_.width, image_.height);
}

// True when the surface holds the current picture at `target`; only what differs from the last one
// is drawn when that one is still there.
bool SdlHost::prepareInWindowSurface(const SDL_Rect& target) {
  SDL_Surface* surface = usableWindowSurface();
  if (surface == nullptr) {
    // The window's pixels changed their format (another screen): SDL's
    // software renderer converts them instead.
    if (useSoftwareRenderer()) uploadFrame();
    return false;
  }
  // The pixels and size are compared too, as the same surface address can come back with other
  // memory behind it. What a new surface shows is unknown, so the whole picture is drawn again.
  if (surface != windowSurface_ || surface->pixels != windowSurfacePixels_ || surface->w != windowSurfaceWidth_ ||
      surface->h != windowSurfaceHeight_) {
    windowSurface_ = surface;
    windowSurfacePixels_ = surface->pixels;
    windowSurfaceWidth_ = surface->w;
    windowSurfaceHeight_ = surface->h;
    scaledIsStale_ = true;
    drawnValid_ = false;
  }
  // The scaler writes through a bare pointer, so a target that reaches outside the surface would
  // write beyond its memory.
  if (target.x < 0 || target.y < 0 || target.x + target.w > surface->w || target.y + target.h > surface->h) {
    return false;
  }
  if (scaler_.width() != target.w || scaler_.height() != target.h || scaler_.sourceWidth() != image_.width ||
      scaler_.sourceHeight() != image_.height) {
    scaler_.resize(target.w, target.h, image_.width, image_.height);
    scaledIsStale_ = true;
    drawnValid_ = false;
  }
  if (drawnValid_ && (drawnTarget_.x != target.x || drawnTarget_.y != target.y)) drawnValid_ = false;
  // No rows are recorded here. Unless some are already, or the notice adds its own,
  // finishPresent() shows the whole window.
  if (!scaledIsStale_) return true;
  const bool lock = SDL_MUSTLOCK(surface);
  if (lock && SDL_LockSurface(surface) != 0) return false;
  const auto pitchPixels = static_cast<std::size_t>(surface->pitch) / sizeof(uint32_t);
  uint32_t* origin = static_cast<uint32_t*>(surface->pixels) + static_cast<std::size_t>(target.y) * pitchPixels +
                     static_cast<std::size_t>(target.x);
  // The picture's lines are drawn with the notice lifted, or over all of it.
  if (drawnValid_) {
    // Only changed lines are drawn below, so the unchanged ones under the notice need their
    // picture back first.
    if (const auto rows = surfaceNotice_.lift(noticeSurfaceOf(surface))) {
      addToUpdate(PixelArea{0, rows->first, surface->w, rows->end - rows->first});
    }
  } else {
    // What was under the notice belongs to an older picture or surface and must not be put back
    // over the new one.
    surfaceNotice_.forget();
  }
  lineComposer_.start(picture_.scan, border_, image_);
  // Only the lines that differ from the picture the surface holds.
  std::span<const uint8_t> changed;
  if (drawnValid_) {
    platform::emulated::changedLines(picture_.scan, drawnScan_, border_, changedLines_);
    changed = changedLines_;
  }
  // The last row counts only the target's width, since the span starts target.x pixels into a row
  // and a full pitch would run past the surface. For 1440x1080 at x 240 with a pitch of 1920, that
  // is 1920 * 1079 + 1440 pixels.
  const SharpScaler::Rows rows =
      scaler_.scale(lineComposer_,
                    std::span<uint32_t>(origin, pitchPixels * static_cast<std::size_t>(target.h - 1) +
                                                    static_cast<std::size_t>(target.w)),
                    pitchPixels, changed);
  if (lock) SDL_UnlockSurface(surface);
  if (drawnValid_) {
    // The rows of this picture and those of any drawn since the last present.
    addToUpdate(PixelArea{target.x, target.y + rows.first, target.w, rows.end - rows.first});
  } else {
    wholeUpdate_ = true;
  }
  // Kept for the next changedLines() call, so it may be replaced only after this picture's lines
  // have been compared and drawn.
  drawnScan_ = picture_.scan;
  drawnValid_ = true;
  drawnTarget_ = PixelArea{target.x, target.y, target.w, target.h};
  scaledIsStale_ = false;
  return true;
}

bool SdlHost::prepareScaledOnProcessor(const SDL_Rect& target) {
  if (drawIntoWindowSurface_) return prepareInWindowSurface(target);
  if (renderer_ == nullptr) return false;
  // The texture and the scaler are renewed together, so the scaler's size always tells the size of
  // the texture.
  if (scaler_.width() != target.w || scaler_.height() != target.h || scaler_.sourceWidth() != image_.width ||
      scaler_.sourceHeight() != image_.height || windowTexture_ == nullptr) {
    if (windowTexture_ != nullptr) SDL_DestroyTexture(windowTexture_);
    windowTexture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, target.w, target.h);
    if (windowTexture_ == nullptr) {
      scaleOnProcessor_ = false;  // let SDL scale instead
      // present() goes on with frameTexture_ after the false below, and processor scaling has not
      // been filling it, so it gets the current picture here.
      uploadFrame();
      return false;
    }
    scaler_.resize(target.w, target.h, image_.width, image_.height);
    scaledIsStale_ = true;
  }
  if (scaledIsStale_) {
    // Straight into the texture's memory: one copy of the picture fewer.
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(windowTexture_, nullptr, &pixels, &pitch) != 0) {
      scaleOnProcessor_ = false;
      uploadFrame();
      return false;
    }
    const auto pitchPixels = static_cast<std::size_t>(pitch) / sizeof(uint32_t);
    // All lines are written, unlike in the window's surface: a locked streaming texture need not
    // still hold its earlier pixels.
    lineComposer_.start(picture_.scan, border_, image_);
    scaler_.scale(lineComposer_,
                  std::span<uint32_t>(static_cast<uint32_t*>(pixels), pitchPixels * static_cast<std::size_t>(target.h)),
                  pitchPixels);
    SDL_UnlockTexture(windowTexture_);
    scaledIsStale_ = false;
  }
  return true;
}

bool SdlHost::makeFrameTexture(int width, int height) {
  if (renderer_ == nullptr) return false;
  if (frameTexture_ != nullptr) SDL_DestroyTexture(frameTexture_);
  frameTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (frameTexture_ == nullptr) return false;
  frameTextureWidth_ = width;
  frameTextureHeight_ = height;
  // Nearest keeps the pixels sharp when present() enlarges the frame by whole multiples.
  SDL_SetTextureScaleMode(frameTexture_, SDL_ScaleModeNearest);
  return true;
}

void SdlHost::uploadFrame() {
  platform::emulated::composeFrame(picture_.scan, image_, border_);
  // A picture of another size (8-dot characters): a texture of its size.
  if ((frameTextureWidth_ != image_.width || frameTextureHeight_ != image_.height) &&
      !makeFrameTexture(image_.width, image_.height)) {
    return;
  }
  // The rows of image_ lie without gaps, so the pitch is the width times four bytes.
  SDL_UpdateTexture(frameTexture_, nullptr, image_.pixels.data(), image_.width * static_cast<int>(sizeof(uint32_t)));
}

void SdlHost::finishPresent() {
  if (drawIntoWindowSurface_) {
    // Three cases: the whole window when asked for or when nothing was recorded, the recorded
    // rectangle when it has height, and nothing at all when the record is empty.
    if (wholeUpdate_ || !partialUpdate_) {
      SDL_UpdateWindowSurface(window_);
    } else if (partialUpdate_->h > 0) {
      const SDL_Rect rows{partialUpdate_->x, partialUpdate_->y, partialUpdate_->w, partialUpdate_->h};
      SDL_UpdateWindowSurfaceRects(window_, &rows, 1);
    }
    // Both start afresh, so the next present collects only what is drawn from here on.
    wholeUpdate_ = false;
    partialUpdate_.reset();
  } else {
    SDL_RenderPresent(renderer_);
  }
  if (pacingLog_ != nullptr) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
    std::fprintf(pacingLog_, "%lld %llu\n", static_cast<long long>(ns.count()),
                 static_cast<unsigned long long>(frameNumber_));
  }
}

}  // namespace frontend
