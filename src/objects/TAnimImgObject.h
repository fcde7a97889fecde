#pragma once
// An animated object that carries a picture: the picture file and the
// transparency settings shared by still pictures and GIF animations.
#include <cstdint>
#include <string>

#include "objects/TAnimObject.h"
#include "objects/TPictureSettings.h"

namespace velmora {

class TPictureBudget;

class TAnimImgObject : public TAnimObject {
public:
  // Gives back what the picture charged to the budget.
  ~TAnimImgObject() override;

  // Loads the (UTF-8) text into Definition and reads this object's section:
  // the kind's keys, then the common keys.
  virtual void ReadDefinition(const std::string& text) = 0;
  // The common keys, then "ObjType", "Filename" and the picture keys.
  std::string WriteDefinition() override;
  // The kind among the picture kinds (a TPictureKind).
  virtual uint8_t PictureKind() const = 0;
  // Loads the picture file into Picture and MirrorPicture and sets PicWidth,
  // PicHeight and KeyColor.
  virtual void LoadPicture(const std::string& path) = 0;
  // The combine applied to every source pixel F drawn over the destination
  // pixel B with the alpha M.
  virtual void PixelCombine(TColor32 F, TColor32& B, TColor32 M) const = 0;

  void Draw(TBitmap32& target, const TObjectGuard& guard) override;
  std::optional<std::string> PictureFileName() const override { return PictureSettings.FileName; }
  void SetPictureFileName(const std::string& name) override { PictureSettings.FileName = name; }

  // The picture settings read from the definition.
  TPictureSettings PictureSettings;
  TColor32 KeyColor = 0;

  // TransparentColor (0x00BBGGRR, negative: a system colour) as an opaque pixel.
  static TColor32 TransparentColorToColor32(int32_t color);

  // The budget the picture is charged to (the list's); without one, pictures
  // are not bounded together. It must outlive the object.
  void SetPictureBudget(TPictureBudget* budget) { FPictureBudget = budget; }
  // The bytes this object's picture holds in the budget.
  int64_t PictureCharge() const { return FPictureCharge; }

protected:
  // Reads "Filename" and resolves it to a file; returns whether the stored
  // name was kept (else it names the images folder).
  bool ReadPictureFileName();
  // Reads the picture keys of this kind (after "Filename").
  void ReadPictureKeys();
  void ReportPictureKeys(std::vector<TReportedKey>& keys) const override;
  // Charges the memory of a picture about to be held, in place of what the
  // object holds now. When the budget has no room, tells the notifier which
  // object's picture is refused and returns false; nothing changes then.
  bool ChargePicture(int64_t bytes, const std::string& path);
  // The most a new picture of this object may take (its own charge counted
  // as free); -1 when there is no budget.
  int64_t PictureRoom() const;
  // Gives back the whole charge (the object holds no picture any more).
  void ReleasePicture();

  // Resolves FileName once more; returns whether a file now exists there.
  bool ResolveFileNameSilently();
  // The picture file is still missing as the object starts: tells the
  // notifier once in the object's life, naming the object and the file.
  void ReportMissingPicture();
  // Writes "Filename": the bare name when the file lies in the images folder.
  std::string StoredFileName() const;
  // The blend of the combine: each colour byte (F x m + B x (255 - m)) div 255,
  // alpha byte m (the low 8 bits of M).
  static TColor32 BlendPixel(TColor32 F, TColor32 B, TColor32 M);

private:
  TPictureBudget* FPictureBudget = nullptr;
  int64_t FPictureCharge = 0;
  bool FMissingPictureTold = false;
};

}  // namespace velmora
