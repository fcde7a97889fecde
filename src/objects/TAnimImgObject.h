#pragma once
// An animated object that carries a picture: the picture file and the
// transparency settings shared by still pictures and GIF animations.
#include <cstdint>
#include <string>

#include "objects/TAnimObject.h"

namespace velmora {

class TAnimImgObject : public TAnimObject {
public:
  // Loads the (UTF-8) text into Definition and reads this object's section:
  // the kind's keys, then the common keys.
  virtual void ReadDefinition(const std::string& text) = 0;
  // Loads the picture file into Picture and MirrorPicture and sets PicWidth,
  // PicHeight and KeyColor.
  virtual void LoadPicture(const std::string& path) = 0;
  // The combine applied to every source pixel F drawn over the destination
  // pixel B with the alpha M.
  virtual void PixelCombine(TColor32 F, TColor32& B, TColor32 M) const = 0;

  void Draw(TBitmap32& target) override;

  std::string FileName;
  TColor32 KeyColor = 0;
  bool Transparent = false;
  uint8_t TransparentType = 0;
  int32_t TransparentColor = 0;

  // TransparentColor (0x00BBGGRR, negative: a system colour) as an opaque pixel.
  static TColor32 TransparentColorToColor32(int32_t color);

protected:
  // Resolves FileName once more; returns whether a file now exists there.
  bool ResolveFileNameSilently();
  // Writes "Filename": the bare name when the file lies in the images folder.
  std::string StoredFileName() const;
  // The blend of the combine: each colour byte (F x m + B x (255 - m)) div 255,
  // alpha byte m (the low 8 bits of M).
  static TColor32 BlendPixel(TColor32 F, TColor32 B, TColor32 M);
};

}  // namespace velmora
