#include "objects/TImgObject.h"

#include <algorithm>
#include <exception>

#include "objects/ObjectFolders.h"
#include "platform/PathNames.h"
#include "objects/TObjectThread.h"
#include "platform/Blend.h"
#include "platform/PictureLoader.h"
#include "platform/PngReader.h"

namespace velmora {

TImgObject::TImgObject() { SetUpBitmaps(); }

TImgObject::~TImgObject() { EndWorker(); }

void TImgObject::SetUpBitmaps() {
  for (TBitmap32* bitmap : {&Picture, &MirrorPicture}) {
    bitmap->SetDrawMode(TDrawMode::dmCustom);
    bitmap->SetPixelCombine(TPixelCombine{&TImgObject::CombineRow, this});
  }
  Picture.SetPixelAlpha(IsPNG ? TPixelAlpha{&TImgObject::RowAlphas<false>, this} : TPixelAlpha{});
  MirrorPicture.SetPixelAlpha(IsPNG ? TPixelAlpha{&TImgObject::RowAlphas<true>, this} : TPixelAlpha{});
}

void TImgObject::ReadDefinition(const std::string& text) {
  // The document and the picture file.
  Definition.SetText(text);
  if (!ReadPictureFileName() && Notifier()) Notifier()(PictureSettings.FileName);
  // Transparency, then the keys every object has.
  ReadPictureKeys();
  ReadCommonKeys(text);
}

void TImgObject::Initialize(const TObjectGuard& guard) {
  if (!ResolveFileNameSilently()) {
    ReportMissingPicture();
    return;
  }
  LoadPicture(PictureSettings.FileName);
  SetMasterAlpha(OpacityAlpha());
  Picture.SetStretchFilter(TStretchFilter::sfDraft);
  MirrorPicture.SetStretchFilter(TStretchFilter::sfDraft);
  TAnimObject::Initialize(guard);
}

void TImgObject::LoadPicture(const std::string& path) {
  // The picture by the loader that its extension names; a picture that
  // cannot be read leaves the object without one (it draws nothing).
  if (!PictureFileExists(path)) return;
  IsPNG = false;
  HasAlpha = false;
  AlphaData.clear();
  try {
    Picture = LoadPictureFile(path);
  } catch (const std::exception&) {
    Picture = TBitmap32();
  }
  // The picture, its mirror and a PNG's alpha bytes count against the list's
  // budget; a picture beyond it is dropped (the object then draws nothing).
  const bool isPng = UpperAscii(FileExtension(path)) == ".PNG";
  const int64_t pixels = int64_t(Picture.Width()) * Picture.Height();
  if (!ChargePicture(pixels * int64_t(2 * sizeof(TColor32) + (isPng ? 1 : 0)), path)) {
    Picture = TBitmap32();
    ReleasePicture();
  }
  // A PNG's alpha channel, read again by the PNG reader.
  if (isPng) IsPNG = true;
  if (isPng && !Picture.Empty()) {
    try {
      TPngPicture png = ReadPngFile(path);
      if (png.Picture.Width() == Picture.Width() && png.Picture.Height() == Picture.Height()) {
        HasAlpha = png.HasAlphaChannel;
        AlphaData = std::move(png.AlphaData);
      }
    } catch (const std::exception&) {
      HasAlpha = false;
    }
  }
  // The key colour.
  KeyColor = Picture.Empty() ? 0 : Picture.Pixel(0, Picture.Height() - 1);
  if (PictureSettings.TransparentType == 2)
    KeyColor = TransparentColorToColor32(PictureSettings.TransparentColor);
  // The scratch copy for mirroring, and the size.
  MirrorPicture = TBitmap32(Picture.Width(), Picture.Height());
  SetUpBitmaps();
  PicWidth = Picture.Width();
  PicHeight = Picture.Height();
}

void TImgObject::PixelCombine(TColor32 F, TColor32& B, TColor32 M) const {
  if (F == KeyColor && SkipsKeyColor()) return;
  B = BlendPixel(F, B, M);
}

void TImgObject::CombineRow(void* context, const TColor32* F, TColor32* B, const TColor32* M, int count) {
  const auto* self = static_cast<const TImgObject*>(context);
  BlendRGBSpan(F, B, M, count, self->SkipsKeyColor(), self->KeyColor);
}

template <bool kMirrored>
void TImgObject::RowAlphas(void* context, int row, const int* columns, TColor32* alphas, int count) {
  const auto* self = static_cast<const TImgObject*>(context);
  const uint8_t master = self->Picture.MasterAlpha();
  const int32_t width = self->PicWidth;
  const bool perPixel = self->PictureSettings.Transparent && self->PictureSettings.TransparentType == 0 &&
                        self->HasAlpha && row >= 0 && row < self->PicHeight &&
                        self->AlphaData.size() == size_t(width) * size_t(self->PicHeight);
  if (!perPixel) {
    std::fill(alphas, alphas + count, TColor32(master));
    return;
  }
  const uint8_t* data = self->AlphaData.data() + size_t(row) * size_t(width);
  for (int i = 0; i < count; ++i) {
    const int32_t column = kMirrored ? width - 1 - columns[i] : columns[i];
    alphas[i] = column >= 0 && column < width ? TColor32(uint8_t(data[column] * master / 255)) : TColor32(master);
  }
}

}  // namespace velmora
