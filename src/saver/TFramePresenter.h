#pragma once
// Shows frames in an SDL window, black wherever the frame does not reach. It
// works on any SDL window, also one made with SDL_CreateWindowFrom around
// another program's window.
//
// By default the frame is copied straight into the window's surface, SDL's
// X shared-memory frame buffer: one copy of the frame, the fastest path on a
// machine without a GPU (a renderer would copy it into a texture, then the
// texture into that same frame buffer). When the user chose a driver with
// SDL_RENDER_DRIVER (or its hint), a streaming texture of that renderer.
#include <SDL.h>

#include <utility>
#include <vector>

#include "platform/TBitmap32.h"

namespace velmora {

class TFramePresenter {
public:
  // Before SDL_CreateWindow: asks for the plain frame buffer (no GL behind
  // it), unless the user's environment says otherwise. Always: the GL paths
  // can hang for ever when another program destroys the window drawn into.
  static void PrepareHints(bool Always = false);

  // Throws std::runtime_error when the window has neither a surface nor a
  // renderer. SoftwareOnly: the window surface whatever SDL_RENDER_DRIVER says.
  explicit TFramePresenter(SDL_Window* window, bool SoftwareOnly = false);
  ~TFramePresenter();
  TFramePresenter(const TFramePresenter&) = delete;
  TFramePresenter& operator=(const TFramePresenter&) = delete;

  // Black everywhere, the frame unscaled with its top-left corner at (x, y).
  // With Damage (in window coordinates), on the window surface only those
  // rectangles are copied and updated, the rest of the window keeping what
  // the last present showed; the whole window when the surface is new or
  // RequestWhole was called.
  void Present(const TBitmap32& frame, int x, int y, const std::vector<TRect>* Damage = nullptr);
  // The next present shows the whole window (after it was exposed, or a
  // frame was not shown).
  void RequestWhole() { FWholeNext = true; }

  // Where a frame of Width x Height covers the window unscaled, it can be
  // composed straight in the window surface's memory, and Present then only
  // tells the X server which rectangles changed: the surface's pixels when
  // it is that size with 32-bit 0x??RRGGBB pixels, rows back to back (no
  // renderer); nullptr otherwise. They stay until SurfaceChanging().
  TColor32* SurfacePixels(int Width, int Height);
  // Whether SDL makes a new surface at the next look at it (the window's size
  // changed), freeing the old one's memory: a frame in it must move out
  // before the next Present or SurfacePixels.
  bool SurfaceChanging() const;
  // Whether the last Present found the frame's memory gone with the
  // surface it was in (nothing was shown): once, then false.
  bool TakeDirectFrameLost() { return std::exchange(FDirectLost, false); }
  // Whether the last Present showed a frame that lives in the surface.
  bool LastWasDirect() const { return FLastDirect; }

  // The renderer's name ("opengl", ...), or "surface" for the window surface
  // ("surface, frames composed in it" when the last frame lived in it).
  const char* RendererName() const;

private:
  void EnsureTexture(int width, int height);
  void PresentOnSurface(SDL_Surface* surface, const TBitmap32& frame, int x, int y);
  void PresentDamage(SDL_Surface* surface, const TBitmap32& frame, int x, int y, const std::vector<TRect>& Damage);
  void PresentDirect(const std::vector<TRect>* Damage);

  SDL_Window* FWindow = nullptr;
  SDL_Renderer* FRenderer = nullptr;  // none: the window surface
  SDL_Texture* FTexture = nullptr;
  int FTextureWidth = 0;
  int FTextureHeight = 0;
  // The surface the last present drew on, and its size: another one is shown whole.
  SDL_Surface* FLastSurface = nullptr;
  int FLastWidth = 0;
  int FLastHeight = 0;
  bool FWholeNext = true;
  // The surface pixels last handed out by SurfacePixels.
  void* FDirectPixels = nullptr;
  bool FDirectLost = false;
  bool FLastDirect = false;
  std::vector<SDL_Rect> FRects;
};

}  // namespace velmora
