#pragma once
// An object that plays an animated GIF: its frames are composed into Picture
// by a painter thread of its own (or, in manual stepping, by AdvanceAnimation).
#include <cstdint>
#include <memory>
#include <string>

#include "objects/TAnimImgObject.h"
#include "platform/TGifImage.h"

namespace velmora {

class TGifPainter;

class TGifObject final : public TAnimImgObject {
public:
  TGifObject();
  ~TGifObject() override;

  const char* ObjType() const override { return "GIF"; }
  uint8_t PictureKind() const override { return pkAnimation; }
  void ReadDefinition(const std::string& text) override;
  // Stops the frame painter, then the worker.
  void Stop() override;
  void LoadPicture(const std::string& path) override;
  void PixelCombine(TColor32 F, TColor32& B, TColor32 M) const override;
  // PixelCombine over a whole row of the draw at once (vectorised, same result).
  static void CombineRow(void* context, const TColor32* F, TColor32* B, const TColor32* M, int count);
  void AdvanceAnimation(uint32_t now) override;
  // Stops the frame painter and waits for it to end.
  void StopAnimation();

  // The animation speed in percent for an "AnimSpeed" value, clamped to 0..1000.
  static int32_t AnimationSpeedPercent(int32_t animSpeed);

  std::unique_ptr<TGifImage> GifImage;
  std::unique_ptr<TGifPainter> Painter;
  bool Painting = false;

protected:
  // Loads the picture, sets the master alpha, the common Initialize, then
  // draws frame 0 (and starts the painter of an animation).
  void Initialize(const TObjectGuard& guard) override;

private:
  // The bytes this object holds for a decoded image: frames, picture, mirror
  // and the painter's saved area.
  int64_t HeldBytes(const TGifImage& image) const;
  // Draw mode and combine of both bitmaps.
  void SetUpBitmaps();
};

}  // namespace velmora
