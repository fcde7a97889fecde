#include "objects/TGifObject.h"

#include <algorithm>

#include "objects/ObjectFolders.h"
#include "objects/TObjectThread.h"

namespace velmora {

class TGifImage {};
class TGifPainter {};

TGifObject::TGifObject() = default;

TGifObject::~TGifObject() {
  StopAnimation();
  EndWorker();
}

int32_t TGifObject::AnimationSpeedPercent(int32_t animSpeed) {
  const int64_t percent = animSpeed <= 10 ? int64_t(animSpeed) * 10 : int64_t(animSpeed) * 50 - 400;
  return static_cast<int32_t>(std::clamp<int64_t>(percent, 0, 1000));
}

void TGifObject::ReadDefinition(const std::string& text) {
  Definition.SetText(text);
  const std::string s = SectionName();
  FileName = Definition.ReadString(s, "Filename", FileName);
  ResolvePictureFileName(FileName, ImagesFolder());
  AnimSpeed = Definition.ReadInteger(s, "AnimSpeed", 10);
  Transparent = Definition.ReadBool(s, "Transparent", true);
  TransparentType = Definition.ReadByte(s, "TransparentType", 0);
  TransparentColor = Definition.ReadInteger(s, "TransparentColor", TransparentColor);
  RefreshFrame = Definition.ReadBool(s, "RefreshFrame", false);
  ReadCommonKeys(text);
}

std::string TGifObject::WriteDefinition() {
  WriteCommonKeys();
  const std::string s = SectionName();
  Definition.WriteString(s, "ObjType", "GIF");
  Definition.WriteString(s, "Filename", StoredFileName());
  Definition.WriteInteger(s, "AnimSpeed", AnimSpeed);
  Definition.WriteBool(s, "Transparent", Transparent);
  Definition.WriteInteger(s, "TransparentType", TransparentType);
  Definition.WriteInteger(s, "TransparentColor", TransparentColor);
  Definition.WriteBool(s, "RefreshFrame", RefreshFrame);
  return DefinitionText();
}

void TGifObject::Initialize() {
  if (!ResolveFileNameSilently()) return;
  LoadPicture(FileName);
  SetMasterAlpha(OpacityAlpha());
  TAnimObject::Initialize();
}

void TGifObject::Stop() {
  StopAnimation();
  TAnimObject::Stop();
}

void TGifObject::StopAnimation() { Painting = false; }

void TGifObject::LoadPicture(const std::string& path) {
  if (!PictureFileExists(path)) return;
  StopAnimation();
}

void TGifObject::PixelCombine(TColor32 F, TColor32& B, TColor32 M) const {
  if (F == KeyColor) return;
  B = BlendPixel(F, B, M);
}

void TGifObject::AdvanceAnimation(uint32_t) {}

}  // namespace velmora
