#include "saver/TFramePresenter.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace velmora {

namespace {

// Whether the frame at (x, y) hides all of an output of the given size: only
// otherwise is black needed around it.
bool Covers(const TBitmap32& frame, int x, int y, int width, int height) {
  return !frame.Empty() && x <= 0 && y <= 0 && x + frame.Width() >= width && y + frame.Height() >= height;
}

int Pitch(const TBitmap32& frame) { return frame.Width() * static_cast<int>(sizeof(TColor32)); }

// 32-bit pixels whose word is 0x??RRGGBB, as TBitmap32's.
bool SameWords(const SDL_Surface* surface) {
  const Uint32 format = surface->format->format;
  return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

void TFramePresenter::PrepareHints(bool Always) {
  // Default priority: an environment variable of the same name still wins.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", Always ? SDL_HINT_OVERRIDE : SDL_HINT_DEFAULT);
}

TFramePresenter::TFramePresenter(SDL_Window* window, bool SoftwareOnly) : FWindow(window) {
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool driverChosen = chosen && *chosen && !SoftwareOnly;
  if (!driverChosen && SDL_GetWindowSurface(window)) return;
  FRenderer = SDL_CreateRenderer(window, -1, driverChosen ? 0 : SDL_RENDERER_SOFTWARE);
  if (!FRenderer) throw std::runtime_error(std::string("cannot create a renderer: ") + SDL_GetError());
  SDL_SetRenderDrawColor(FRenderer, 0, 0, 0, 255);
}

TFramePresenter::~TFramePresenter() {
  if (FTexture) SDL_DestroyTexture(FTexture);
  if (FRenderer) SDL_DestroyRenderer(FRenderer);
}

const char* TFramePresenter::RendererName() const {
  if (!FRenderer) return FLastDirect ? "surface, frames composed in it" : "surface";
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(FRenderer, &info) != 0) return "";
  return info.name;
}

void TFramePresenter::EnsureTexture(int width, int height) {
  if (FTexture && width == FTextureWidth && height == FTextureHeight) return;
  if (FTexture) SDL_DestroyTexture(FTexture);
  FTexture = nullptr;
  // TBitmap32 pixels are 0xAARRGGBB words; the alpha byte is not shown, so
  // the texture takes them as 0x00RRGGBB: the format of an X window of depth
  // 24, which SDL copies onto the window without converting.
  FTexture = SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!FTexture) throw std::runtime_error(std::string("cannot create a texture: ") + SDL_GetError());
  SDL_SetTextureBlendMode(FTexture, SDL_BLENDMODE_NONE);
  FTextureWidth = width;
  FTextureHeight = height;
}

TColor32* TFramePresenter::SurfacePixels(int Width, int Height) {
  if (FRenderer) return nullptr;
  SDL_Surface* surface = SDL_GetWindowSurface(FWindow);
  FDirectPixels = nullptr;
  if (!surface || SDL_MUSTLOCK(surface) || !SameWords(surface) || surface->w != Width || surface->h != Height ||
      surface->pitch != Width * static_cast<int>(sizeof(TColor32)))
    return nullptr;
  FDirectPixels = surface->pixels;
  return static_cast<TColor32*>(surface->pixels);
}

bool TFramePresenter::SurfaceChanging() const {
  if (FRenderer || !FLastSurface) return false;
  int width = 0, height = 0;
  SDL_GetWindowSize(FWindow, &width, &height);
  return width != FLastWidth || height != FLastHeight;
}

void TFramePresenter::Present(const TBitmap32& frame, int x, int y, const std::vector<TRect>* Damage) {
  FLastDirect = false;
  if (!FRenderer) {
    const bool inSurface = FDirectPixels != nullptr && frame.Bits() == FDirectPixels;
    SDL_Surface* surface = SDL_GetWindowSurface(FWindow);
    if (inSurface && (!surface || surface->pixels != FDirectPixels)) {
      // SDL made a new surface and freed the one the frame was composed in.
      FDirectPixels = nullptr;
      FDirectLost = true;
      FWholeNext = true;
      return;
    }
    if (inSurface && x == 0 && y == 0) {
      const bool whole = FWholeNext || surface != FLastSurface;
      FWholeNext = false;
      FLastSurface = surface;
      FLastWidth = surface->w;
      FLastHeight = surface->h;
      FLastDirect = true;
      PresentDirect(whole ? nullptr : Damage);
      return;
    }
    const bool whole = !Damage || FWholeNext || !surface || surface != FLastSurface || surface->w != FLastWidth ||
                       surface->h != FLastHeight;
    FWholeNext = false;
    FLastSurface = surface;
    FLastWidth = surface ? surface->w : 0;
    FLastHeight = surface ? surface->h : 0;
    if (whole)
      PresentOnSurface(surface, frame, x, y);
    else
      PresentDamage(surface, frame, x, y, *Damage);
    return;
  }
  int outWidth = 0, outHeight = 0;
  SDL_GetRendererOutputSize(FRenderer, &outWidth, &outHeight);
  const SDL_Rect target{x, y, frame.Width(), frame.Height()};
  if (!Covers(frame, x, y, outWidth, outHeight)) SDL_RenderClear(FRenderer);
  if (!frame.Empty()) {
    EnsureTexture(frame.Width(), frame.Height());
    SDL_UpdateTexture(FTexture, nullptr, frame.Bits(), Pitch(frame));
    SDL_RenderCopy(FRenderer, FTexture, nullptr, &target);
  }
  SDL_RenderPresent(FRenderer);
}

// The frame is the surface: nothing to copy, only the X server told what
// changed (everything without Damage).
void TFramePresenter::PresentDirect(const std::vector<TRect>* Damage) {
  if (!Damage) {
    SDL_UpdateWindowSurface(FWindow);
    return;
  }
  if (Damage->empty()) return;
  FRects.clear();
  for (const TRect& r : *Damage) FRects.push_back(SDL_Rect{r.Left, r.Top, r.Width(), r.Height()});
  SDL_UpdateWindowSurfaceRects(FWindow, FRects.data(), static_cast<int>(FRects.size()));
}

// Only the damaged rectangles: the frame's part of each copied, the rest of it
// black, and only those rectangles sent to the X server.
void TFramePresenter::PresentDamage(SDL_Surface* surface, const TBitmap32& frame, int x, int y,
                                    const std::vector<TRect>& Damage) {
  FRects.clear();
  if (Damage.empty()) return;
  SDL_Surface* source = frame.Empty() ? nullptr
                                      : SDL_CreateRGBSurfaceWithFormatFrom(const_cast<TColor32*>(frame.Bits()),
                                                                           frame.Width(), frame.Height(), 32,
                                                                           Pitch(frame), SDL_PIXELFORMAT_RGB888);
  const SDL_Rect frameArea{x, y, frame.Width(), frame.Height()};
  const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
  for (const TRect& r : Damage) {
    SDL_Rect area{r.Left, r.Top, r.Width(), r.Height()};
    SDL_Rect inFrame{};
    const bool overlaps = source && SDL_IntersectRect(&area, &frameArea, &inFrame);
    if (!overlaps || inFrame.w != area.w || inFrame.h != area.h) SDL_FillRect(surface, &area, black);
    if (overlaps) {
      SDL_Rect from{inFrame.x - x, inFrame.y - y, inFrame.w, inFrame.h};
      SDL_Rect to = inFrame;
      SDL_BlitSurface(source, &from, surface, &to);
    }
    FRects.push_back(area);
  }
  if (source) SDL_FreeSurface(source);
  SDL_UpdateWindowSurfaceRects(FWindow, FRects.data(), static_cast<int>(FRects.size()));
}

// The whole window. The surface is asked for on every frame: SDL makes a new
// one after the window's size changed.
void TFramePresenter::PresentOnSurface(SDL_Surface* surface, const TBitmap32& frame, int x, int y) {
  if (!surface) return;
  if (!Covers(frame, x, y, surface->w, surface->h)) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  if (!frame.Empty()) {
    // The frame's pixels as they are (0xAARRGGBB words, the alpha byte not
    // shown), wrapped without a copy; the blit clips to the window and is a
    // copy of rows when the window's format is the same (depth 24).
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<TColor32*>(frame.Bits()), frame.Width(),
                                                             frame.Height(), 32, Pitch(frame), SDL_PIXELFORMAT_RGB888);
    if (source) {
      SDL_Rect target{x, y, frame.Width(), frame.Height()};
      SDL_BlitSurface(source, nullptr, surface, &target);
      SDL_FreeSurface(source);
    }
  }
  SDL_UpdateWindowSurface(FWindow);
}

}  // namespace velmora
