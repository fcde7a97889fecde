#pragma once
// An object that shows a still picture (PNG, JPEG, BMP, GIF's first frame).
#include <cstdint>
#include <string>
#include <vector>

#include "objects/TAnimImgObject.h"

namespace velmora {

class TImgObject final : public TAnimImgObject {
public:
  TImgObject();
  ~TImgObject() override;

  const char* ObjType() const override { return "IMG"; }
  uint8_t PictureKind() const override { return pkStill; }
  // Also tells the notifier the rebuilt path when no file existed under the stored name.
  void ReadDefinition(const std::string& text) override;
  void LoadPicture(const std::string& path) override;
  void PixelCombine(TColor32 F, TColor32& B, TColor32 M) const override;
  // Whether PixelCombine leaves pixels of the key colour alone.
  bool SkipsKeyColor() const {
    return PictureSettings.Transparent && !(IsPNG && PictureSettings.TransparentType == 0);
  }
  // PixelCombine over a whole row of the draw at once (vectorised, same result).
  static void CombineRow(void* context, const TColor32* F, TColor32* B, const TColor32* M, int count);
  // The alpha query of the picture (or of its mirrored copy): the alpha of
  // each drawn pixel of a row, its own alpha times the master alpha for a PNG
  // with an alpha channel drawn with TransparentType 0, else the master
  // alpha. The object's settings are looked at once per row.
  template <bool kMirrored>
  static void RowAlphas(void* context, int row, const int* columns, TColor32* alphas, int count);

  bool IsPNG = false;
  bool HasAlpha = false;
  std::vector<uint8_t> AlphaData;  // PicWidth x PicHeight bytes, rows from the top

protected:
  // Loads the picture, sets the master alpha, then the common Initialize.
  void Initialize(const TObjectGuard& guard) override;

private:
  // Draw mode, combine and alpha query of both bitmaps.
  void SetUpBitmaps();
};

}  // namespace velmora
