#pragma once
// Shows frames in an SDL window: the frame goes into a streaming texture that
// the renderer copies onto a black window. It works on any SDL window, also
// one made with SDL_CreateWindowFrom around another program's window.
//
// The renderer is SDL's software renderer over the X shared-memory frame
// buffer, the fastest path on a machine without a GPU, unless the user chose
// a driver with SDL_RENDER_DRIVER (or its hint).
#include <SDL.h>

#include "platform/TBitmap32.h"

namespace velmora {

class TFramePresenter {
public:
  // Before SDL_CreateWindow: asks for the plain frame buffer (no GL behind
  // it), unless the user's environment says otherwise. Always: the GL paths
  // can hang for ever when another program destroys the window drawn into.
  static void PrepareHints(bool Always = false);

  // Throws std::runtime_error when no renderer can be made. SoftwareOnly:
  // the software renderer whatever SDL_RENDER_DRIVER says.
  explicit TFramePresenter(SDL_Window* window, bool SoftwareOnly = false);
  ~TFramePresenter();
  TFramePresenter(const TFramePresenter&) = delete;
  TFramePresenter& operator=(const TFramePresenter&) = delete;

  // Black everywhere, the frame unscaled with its top-left corner at (x, y).
  void Present(const TBitmap32& frame, int x, int y);

  // The renderer's name ("software", "opengl", ...).
  const char* RendererName() const;

private:
  void EnsureTexture(int width, int height);

  SDL_Renderer* FRenderer = nullptr;
  SDL_Texture* FTexture = nullptr;
  int FTextureWidth = 0;
  int FTextureHeight = 0;
};

}  // namespace velmora
