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
  void Present(const TBitmap32& frame, int x, int y);

  // The renderer's name ("opengl", ...), or "surface" for the window surface.
  const char* RendererName() const;

private:
  void EnsureTexture(int width, int height);
  void PresentOnSurface(const TBitmap32& frame, int x, int y);

  SDL_Window* FWindow = nullptr;
  SDL_Renderer* FRenderer = nullptr;  // none: the window surface
  SDL_Texture* FTexture = nullptr;
  int FTextureWidth = 0;
  int FTextureHeight = 0;
};

}  // namespace velmora
