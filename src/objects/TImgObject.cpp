#include "objects/TImgObject.h"

#include "objects/ObjectFolders.h"
#include "objects/TObjectThread.h"

namespace velmora {

TImgObject::TImgObject() = default;

TImgObject::~TImgObject() { EndWorker(); }

void TImgObject::ReadDefinition(const std::string& text) {
  // 1-2: the document and the picture file.
  Definition.SetText(text);
  const std::string s = SectionName();
  FileName = Definition.ReadString(s, "Filename", FileName);
  if (!ResolvePictureFileName(FileName, ImagesFolder()) && Notifier()) Notifier()(FileName);
  // 3: transparency.
  Transparent = Definition.ReadBool(s, "Transparent", true);
  const uint8_t defaultType = UpperAscii(FileExtension(FileName)) == ".PNG" ? 0 : 1;
  TransparentType = Definition.ReadByte(s, "TransparentType", defaultType);
  TransparentColor = Definition.ReadInteger(s, "TransparentColor", TransparentColor);
  // 4.
  ReadCommonKeys(text);
}

std::string TImgObject::WriteDefinition() {
  WriteCommonKeys();
  const std::string s = SectionName();
  Definition.WriteString(s, "ObjType", "IMG");
  Definition.WriteString(s, "Filename", StoredFileName());
  Definition.WriteBool(s, "Transparent", Transparent);
  Definition.WriteInteger(s, "TransparentType", TransparentType);
  Definition.WriteInteger(s, "TransparentColor", TransparentColor);
  return DefinitionText();
}

void TImgObject::Initialize() {
  if (!ResolveFileNameSilently()) return;
  LoadPicture(FileName);
  SetMasterAlpha(OpacityAlpha());
  TAnimObject::Initialize();
}

void TImgObject::LoadPicture(const std::string& path) {
  if (!PictureFileExists(path)) return;
  // The picture readers arrive with the drawing layer.
  PicWidth = Picture.Width();
  PicHeight = Picture.Height();
}

void TImgObject::PixelCombine(TColor32 F, TColor32& B, TColor32 M) const {
  if (F == KeyColor && Transparent && !(IsPNG && TransparentType == 0)) return;
  B = BlendPixel(F, B, M);
}

uint8_t TImgObject::PixelAlpha(int32_t column, int32_t row) const {
  if (Transparent && TransparentType == 0 && HasAlpha && column >= 0 && row >= 0 && column < PicWidth &&
      row < PicHeight && AlphaData.size() == size_t(PicWidth) * size_t(PicHeight))
    return static_cast<uint8_t>(AlphaData[size_t(row) * size_t(PicWidth) + size_t(column)] * MasterAlpha() / 255);
  return MasterAlpha();
}

}  // namespace velmora
