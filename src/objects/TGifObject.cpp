#include "objects/TGifObject.h"

#include <algorithm>
#include <exception>

#include "objects/ObjectFolders.h"
#include "objects/TGifPainter.h"
#include "objects/TObjectThread.h"
#include "platform/Blend.h"
#include "platform/TGifImage.h"

namespace velmora {

namespace {

constexpr TColor32 GifKeyColor = 0x00FFFF00;  // yellow with alpha 0: no frame paints it

}  // namespace

TGifObject::TGifObject() { SetUpBitmaps(); }

TGifObject::~TGifObject() {
  StopAnimation();
  EndWorker();
}

void TGifObject::SetUpBitmaps() {
  for (TBitmap32* bitmap : {&Picture, &MirrorPicture}) {
    bitmap->SetDrawMode(TDrawMode::dmCustom);
    bitmap->SetPixelCombine(TPixelCombine{&TGifObject::CombineRow, this});
  }
}

int32_t TGifObject::AnimationSpeedPercent(int32_t animSpeed) {
  const int64_t percent = animSpeed <= 10 ? int64_t(animSpeed) * 10 : int64_t(animSpeed) * 50 - 400;
  return static_cast<int32_t>(std::clamp<int64_t>(percent, 0, 1000));
}

void TGifObject::ReadDefinition(const std::string& text) {
  Definition.SetText(text);
  ReadPictureFileName();
  ReadPictureKeys();
  ReadCommonKeys(text);
}

void TGifObject::Initialize(const TObjectGuard& guard) {
  // The picture file (reported once when missing), loaded, at the opacity.
  if (!ResolveFileNameSilently()) {
    ReportMissingPicture();
    return;
  }
  LoadPicture(PictureSettings.FileName);
  SetMasterAlpha(OpacityAlpha());
  TAnimObject::Initialize(guard);
  // Frame 0, then the painter plays the rest.
  if (!GifImage || GifImage->Frames.empty()) return;
  if (Painter) {
    Painter->PaintFirstFrame(Clock().Ticks());
    if (!ManualStepping()) Painter->Start();
  } else {
    Picture.Fill(KeyColor);
    GifImage->DrawFrame(0, Picture, PictureSettings.Transparent);
  }
}

void TGifObject::Stop() {
  StopAnimation();
  TAnimObject::Stop();
}

void TGifObject::StopAnimation() {
  if (Painter) Painter->Stop();
  Painter.reset();
  Painting = false;
}

// The global colour index that the transparency settings name for a frame,
// or -1 when there is none.
static int TransparentIndexFor(const TGifImage& image, const TGifFrame& frame, uint8_t type, int32_t color,
                               const TBitmap32& firstFrame) {
  if (type == 1) {
    const int row = frame.Height - 1;
    if (row < 0 || row >= firstFrame.Height() || firstFrame.Width() <= 0) return -1;
    return image.GlobalColorIndex(firstFrame.Pixel(0, row));
  }
  if (color < 0 || (uint32_t(color) & 0xFF000000u) != 0) return -1;
  return image.GlobalColorIndex(WinColorToColor32(uint32_t(color)));
}

int64_t TGifObject::HeldBytes(const TGifImage& image) const {
  const int64_t screen = int64_t(image.Width) * image.Height * int64_t(sizeof(TColor32));
  int64_t bytes = 2 * screen;
  bool restores = false;
  for (const TGifFrame& frame : image.Frames) {
    bytes += int64_t(frame.Indices.size()) + int64_t(frame.LocalColors.size() * sizeof(TColor32));
    // RefreshFrame turns every controlled frame's disposal into "restore to background".
    restores = restores || (frame.Disposal == 3 && !(PictureSettings.RefreshFrame && frame.HasControl));
  }
  if (restores && image.Frames.size() > 1) bytes += screen;
  return bytes;
}

void TGifObject::LoadPicture(const std::string& path) {
  // Any failure of the reader ends the load; the object keeps what it had.
  if (!PictureFileExists(path)) return;
  StopAnimation();
  std::unique_ptr<TGifImage> image;
  try {
    image = std::make_unique<TGifImage>(TGifImage::ReadFromFile(path));
  } catch (const std::exception&) {
    return;
  }
  if (image->Frames.empty() || image->Width <= 0 || image->Height <= 0) return;
  // What the object will hold counts against the list's budget, checked before
  // anything of the screen's size is allocated: the decoded frames, the
  // picture and its mirror, and the painter's copy of the area under a
  // "restore to previous" frame.
  if (!ChargePicture(HeldBytes(*image), path)) return;
  // Transparency (and disposal) of every frame's graphic control extension.
  TBitmap32 firstFrame;
  if (PictureSettings.TransparentType == 1) firstFrame = image->RenderFirstFrame();
  for (TGifFrame& frame : image->Frames) {
    if (!frame.HasControl) continue;
    // Every frame's flag follows Transparent, also a frame whose own flag is
    // off: its stored index then becomes see-through. Types 1 and 2 name the
    // transparent colour; type 0 (and any unknown type) keeps the index.
    const bool namesColor = PictureSettings.TransparentType == 1 || PictureSettings.TransparentType == 2;
    frame.Transparent = PictureSettings.Transparent;
    if (namesColor) {
      const int i = TransparentIndexFor(*image, frame, PictureSettings.TransparentType,
                                        PictureSettings.TransparentColor, firstFrame);
      if (i < 0)
        frame.Transparent = false;
      else
        frame.TransparentIndex = uint8_t(i);
    }
    if (PictureSettings.RefreshFrame) frame.Disposal = 2;
  }
  GifImage = std::move(image);
  // Speed, bitmaps of the logical screen's size, filled with the key colour.
  const int32_t speed = AnimationSpeedPercent(PictureSettings.AnimSpeed);
  Picture = TBitmap32(GifImage->Width, GifImage->Height);
  MirrorPicture = TBitmap32(GifImage->Width, GifImage->Height);
  SetUpBitmaps();
  KeyColor = GifKeyColor;
  Picture.Fill(KeyColor);
  MirrorPicture.Fill(KeyColor);
  // A painter for an animation; a single frame has none.
  if (GifImage->Frames.size() > 1)
    Painter =
        std::make_unique<TGifPainter>(*GifImage, Picture, Lock(), KeyColor, PictureSettings.Transparent, speed);
  Painting = true;
  PicWidth = GifImage->Width;
  PicHeight = GifImage->Height;
}

void TGifObject::PixelCombine(TColor32 F, TColor32& B, TColor32 M) const {
  if (F == KeyColor) return;
  B = BlendPixel(F, B, M);
}

void TGifObject::CombineRow(void* context, const TColor32* F, TColor32* B, const TColor32* M, int count) {
  BlendRGBSpan(F, B, M, count, true, static_cast<const TGifObject*>(context)->KeyColor);
}

void TGifObject::AdvanceAnimation(uint32_t now) {
  TObjectGuard guard(*this);
  if (Painter && ManualStepping()) Painter->AdvanceTo(now);
}

}  // namespace velmora
