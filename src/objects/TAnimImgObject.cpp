#include "objects/TAnimImgObject.h"

#include <array>

#include "objects/ObjectFolders.h"
#include "platform/PathNames.h"
#include "objects/TPictureBudget.h"

namespace velmora {

namespace {

// The classic Windows default system colours (0x00BBGGRR), by index; a
// negative colour names entry (colour and 0xFF). Unknown entries are black.
constexpr std::array<uint32_t, 31> SystemColors = {
    0xC8D0D4,  // scroll bar
    0xA56E3A,  // desktop
    0x6A240A,  // active caption
    0x808080,  // inactive caption
    0xC8D0D4,  // menu
    0xFFFFFF,  // window
    0x000000,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0xFFFFFF,  // caption text
    0xC8D0D4,  // active border
    0xC8D0D4,  // inactive border
    0x808080,  // application workspace
    0x6A240A,  // highlight
    0xFFFFFF,  // highlight text
    0xC8D0D4,  // button face
    0x808080,  // button shadow
    0x808080,  // grey text
    0x000000,  // button text
    0xC8D0D4,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x404040,  // 3D dark shadow
    0xC8D0D4,  // 3D light
    0x000000,  // info text
    0xE1FFFF,  // info background
    0xB5B5B5,  // alternate button face
    0x800000,  // hot tracking
    0xF0CAA6,  // gradient active caption
    0xC0C0C0,  // gradient inactive caption
    0x6A240A,  // menu highlight
    0xC8D0D4,  // menu bar
};

}  // namespace

TAnimImgObject::~TAnimImgObject() { ReleasePicture(); }

bool TAnimImgObject::ChargePicture(int64_t bytes, const std::string& path) {
  if (!FPictureBudget || FPictureBudget->Replace(FPictureCharge, bytes)) return true;
  constexpr int64_t MB = 1024 * 1024;
  const int64_t room = FPictureBudget->RoomFor(FPictureCharge);
  if (Notifier())
    Notifier()(SectionName() + ": the picture \"" + path + "\" is not shown: it needs " +
               std::to_string((bytes + MB - 1) / MB) + " MB, and only " + std::to_string(room / MB) +
               " MB are left of the " + std::to_string(FPictureBudget->Limit() / MB) +
               " MB that the pictures of all objects may take together");
  return false;
}

int64_t TAnimImgObject::PictureRoom() const { return FPictureBudget ? FPictureBudget->RoomFor(FPictureCharge) : -1; }

void TAnimImgObject::ReleasePicture() {
  if (FPictureBudget) FPictureBudget->Replace(FPictureCharge, 0);
  FPictureCharge = 0;
}

TColor32 TAnimImgObject::TransparentColorToColor32(int32_t color) {
  uint32_t winColor = static_cast<uint32_t>(color);
  if (color < 0) {
    const uint32_t index = winColor & 0xFF;
    winColor = index < SystemColors.size() ? SystemColors[index] : 0;
  }
  return WinColorToColor32(winColor & 0xFFFFFF);
}

TColor32 TAnimImgObject::BlendPixel(TColor32 F, TColor32 B, TColor32 M) {
  const uint32_t m = M & 0xFF;
  const uint32_t n = 255 - m;
  const uint32_t r = (RedOf(F) * m + RedOf(B) * n) / 255;
  const uint32_t g = (GreenOf(F) * m + GreenOf(B) * n) / 255;
  const uint32_t b = (BlueOf(F) * m + BlueOf(B) * n) / 255;
  return (m << 24) | (r << 16) | (g << 8) | b;
}

bool TAnimImgObject::ReadPictureFileName() {
  std::string& name = PictureSettings.FileName;
  name = Definition.ReadString(SectionName(), "Filename", name);
  return ResolvePictureFileName(name, ImagesFolder());
}

void TAnimImgObject::ReadPictureKeys() {
  TPictureSettings::Keys().Read(Definition, SectionName(), PictureSettings, PictureKind());
}

std::string TAnimImgObject::WriteDefinition() {
  WriteCommonKeys();
  const std::string s = SectionName();
  Definition.WriteString(s, "ObjType", ObjType());
  Definition.WriteString(s, "Filename", StoredFileName());
  TPictureSettings::Keys().Write(Definition, s, PictureSettings, PictureKind());
  return DefinitionText();
}

void TAnimImgObject::ReportPictureKeys(std::vector<TReportedKey>& keys) const {
  TPictureSettings::Keys().Report(PictureSettings, keys, PictureKind());
}

bool TAnimImgObject::ResolveFileNameSilently() {
  ResolvePictureFileName(PictureSettings.FileName, ImagesFolder());
  return PictureFileExists(PictureSettings.FileName);
}

void TAnimImgObject::ReportMissingPicture() {
  if (FMissingPictureTold || !Notifier()) return;
  FMissingPictureTold = true;
  Notifier()(SectionName() + ": the picture \"" + PictureSettings.FileName + "\" is missing; the object shows nothing");
}

std::string TAnimImgObject::StoredFileName() const {
  const std::string& name = PictureSettings.FileName;
  return FileFolder(name) == ImagesFolder() ? BareFileName(name) : name;
}

void TAnimImgObject::Draw(TBitmap32& target, const TObjectGuard& guard) {
  // Only a displayed object with a picture, into its scaled rectangle.
  const TObjectState& state = State(guard);
  if (!state.Displayed || Picture.Empty() || PicWidth <= 0 || PicHeight <= 0) return;
  const TRect r = DrawRect(guard);
  // A mirrored object draws a flipped copy (pixels and drawing properties).
  const TBitmap32* source = &Picture;
  if (state.Mirrored) {
    MirrorPicture.Assign(Picture);
    MirrorPicture.FlipHorz();
    source = &MirrorPicture;
  }
  // Stretched, through the picture's own combine, alpha and filter.
  source->DrawTo(target, TRect{r.Left, r.Top, r.Right, r.Bottom}, TRect{0, 0, PicWidth, PicHeight});
}

}  // namespace velmora
