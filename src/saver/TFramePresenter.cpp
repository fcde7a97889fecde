#include "saver/TFramePresenter.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace velmora {

void TFramePresenter::PrepareHints(bool Always) {
  // Default priority: an environment variable of the same name still wins.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", Always ? SDL_HINT_OVERRIDE : SDL_HINT_DEFAULT);
}

TFramePresenter::TFramePresenter(SDL_Window* window, bool SoftwareOnly) {
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const Uint32 flags = chosen && *chosen && !SoftwareOnly ? 0 : SDL_RENDERER_SOFTWARE;
  FRenderer = SDL_CreateRenderer(window, -1, flags);
  if (!FRenderer) throw std::runtime_error(std::string("cannot create a renderer: ") + SDL_GetError());
  SDL_SetRenderDrawColor(FRenderer, 0, 0, 0, 255);
}

TFramePresenter::~TFramePresenter() {
  if (FTexture) SDL_DestroyTexture(FTexture);
  if (FRenderer) SDL_DestroyRenderer(FRenderer);
}

const char* TFramePresenter::RendererName() const {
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

void TFramePresenter::Present(const TBitmap32& frame, int x, int y) {
  int outWidth = 0, outHeight = 0;
  SDL_GetRendererOutputSize(FRenderer, &outWidth, &outHeight);
  const SDL_Rect target{x, y, frame.Width(), frame.Height()};
  // The black is needed only where the frame leaves something uncovered.
  const bool covers = x <= 0 && y <= 0 && x + frame.Width() >= outWidth && y + frame.Height() >= outHeight;
  if (frame.Empty() || !covers) SDL_RenderClear(FRenderer);
  if (!frame.Empty()) {
    EnsureTexture(frame.Width(), frame.Height());
    SDL_UpdateTexture(FTexture, nullptr, frame.Bits(), frame.Width() * static_cast<int>(sizeof(TColor32)));
    SDL_RenderCopy(FRenderer, FTexture, nullptr, &target);
  }
  SDL_RenderPresent(FRenderer);
}

}  // namespace velmora
