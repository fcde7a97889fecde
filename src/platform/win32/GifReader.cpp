// Decoding GIF files through the Windows Imaging Component into TGifImage:
// the frames' raw colour indices, their colour tables and the fields of the
// image descriptors and control extensions, so that our own painter (shared
// with Linux) composes them.
#include "platform/TGifImage.h"

#include <propidl.h>

#include <algorithm>
#include <stdexcept>

#include "platform/PictureFile.h"
#include "platform/win32/WicCodec.h"

namespace velmora {

namespace {

constexpr int64_t MinGifPixelsPerFrame = 4096;

// A metadata value read by its query path; empty when the file has none.
class TGifQuery {
public:
  explicit TGifQuery(IWICMetadataQueryReader* reader) : FReader(reader) {}

  // The value as a number (unsigned bytes, words, flags), or fallback.
  int Number(const wchar_t* path, int fallback) const {
    PROPVARIANT value;
    ::PropVariantInit(&value);
    int result = fallback;
    if (FReader && SUCCEEDED(FReader->GetMetadataByName(path, &value))) {
      switch (value.vt) {
        case VT_UI1: result = value.bVal; break;
        case VT_UI2: result = value.uiVal; break;
        case VT_UI4: result = int(value.ulVal); break;
        case VT_BOOL: result = value.boolVal ? 1 : 0; break;
        default: break;
      }
    }
    ::PropVariantClear(&value);
    return result;
  }

  // A byte vector value (application extension blocks).
  std::vector<uint8_t> Bytes(const wchar_t* path) const {
    PROPVARIANT value;
    ::PropVariantInit(&value);
    std::vector<uint8_t> result;
    if (FReader && SUCCEEDED(FReader->GetMetadataByName(path, &value)) && value.vt == (VT_VECTOR | VT_UI1))
      result.assign(value.caub.pElems, value.caub.pElems + value.caub.cElems);
    ::PropVariantClear(&value);
    return result;
  }

private:
  IWICMetadataQueryReader* FReader;
};

std::vector<TColor32> PaletteColors(const TWicSession& wic, IWICPalette* palette) {
  UINT count = 0;
  wic.Check(palette->GetColorCount(&count), "cannot read a colour table");
  std::vector<WICColor> colors(count);
  UINT read = 0;
  if (count > 0) wic.Check(palette->GetColors(count, colors.data(), &read), "cannot read a colour table");
  std::vector<TColor32> result;
  result.reserve(read);
  // WICColor is $AARRGGBB; the table's entries are opaque whatever WIC made
  // of the transparent index.
  for (UINT i = 0; i < read; ++i) result.push_back(colors[i] | 0xFF000000u);
  return result;
}

}  // namespace

TGifImage TGifImage::ReadFromMemory(const uint8_t* data, size_t size, const TGifReadOptions& options) {
  if (size < 6 || (std::string(reinterpret_cast<const char*>(data), 6) != "GIF87a" &&
                   std::string(reinterpret_cast<const char*>(data), 6) != "GIF89a"))
    throw std::runtime_error("GIF: Data is not in GIF format");
  TWicSession wic("GIF");
  TComRef<IWICBitmapDecoder> decoder = wic.Decoder(data, size, GUID_ContainerFormatGif);

  TGifImage image;
  TComRef<IWICMetadataQueryReader> screen;
  if (FAILED(decoder->GetMetadataQueryReader(screen.Put()))) screen.Reset();
  const TGifQuery screenQuery(screen.Get());
  image.Width = screenQuery.Number(L"/logscrdesc/Width", 0);
  image.Height = screenQuery.Number(L"/logscrdesc/Height", 0);
  if (image.Width > 0 && image.Height > 0) CheckPictureSize(image.Width, image.Height);
  image.BackgroundIndex = screenQuery.Number(L"/logscrdesc/BackgroundColorIndex", 0);
  if (screenQuery.Number(L"/logscrdesc/GlobalColorTableFlag", 0)) {
    TComRef<IWICPalette> palette;
    wic.Check(wic.Factory()->CreatePalette(palette.Put()), "no palette");
    if (SUCCEEDED(decoder->CopyPalette(palette.Get()))) image.GlobalColors = PaletteColors(wic, palette.Get());
  }
  const std::vector<uint8_t> application = screenQuery.Bytes(L"/appext/Application");
  if (application.size() >= 11 && std::equal(application.begin(), application.begin() + 11, "NETSCAPE2.0")) {
    // The data sub-block as stored: its length, 1, then the loop count.
    const std::vector<uint8_t> loop = screenQuery.Bytes(L"/appext/Data");
    if (loop.size() >= 4 && loop[0] >= 3 && loop[1] == 1) image.LoopCount = loop[2] | loop[3] << 8;
  }

  UINT frameCount = 0;
  wic.Check(decoder->GetFrameCount(&frameCount), "cannot count the images");
  if (frameCount == 0) throw std::runtime_error("GIF: the file holds no image");
  if (options.FirstFrameOnly) frameCount = 1;
  int64_t pixelsUsed = 0;
  for (UINT i = 0; i < frameCount; ++i) {
    TComRef<IWICBitmapFrameDecode> source;
    wic.Check(decoder->GetFrame(i, source.Put()), "cannot read an image");
    TComRef<IWICMetadataQueryReader> reader;
    if (FAILED(source->GetMetadataQueryReader(reader.Put()))) reader.Reset();
    const TGifQuery query(reader.Get());

    TGifFrame frame;
    frame.Left = query.Number(L"/imgdesc/Left", 0);
    frame.Top = query.Number(L"/imgdesc/Top", 0);
    UINT width = 0, height = 0;
    wic.Check(source->GetSize(&width, &height), "cannot read an image's size");
    frame.Width = query.Number(L"/imgdesc/Width", int(width));
    frame.Height = query.Number(L"/imgdesc/Height", int(height));
    frame.Interlaced = query.Number(L"/imgdesc/InterlaceFlag", 0) != 0;
    frame.HasControl = query.Number(L"/grctlext/Disposal", -1) >= 0;
    if (frame.HasControl) {
      frame.Disposal = query.Number(L"/grctlext/Disposal", 0);
      frame.DelayCs = query.Number(L"/grctlext/Delay", 0);
      frame.UserInput = query.Number(L"/grctlext/UserInputFlag", 0) != 0;
      frame.Transparent = query.Number(L"/grctlext/TransparencyFlag", 0) != 0;
      frame.TransparentIndex = uint8_t(query.Number(L"/grctlext/TransparentColorIndex", 0));
    }
    if (query.Number(L"/imgdesc/LocalColorTableFlag", 0)) {
      TComRef<IWICPalette> palette;
      wic.Check(wic.Factory()->CreatePalette(palette.Put()), "no palette");
      wic.Check(source->CopyPalette(palette.Get()), "cannot read a local colour table");
      frame.LocalColors = PaletteColors(wic, palette.Get());
    }

    const int64_t pixels = int64_t(frame.Width) * frame.Height;
    if (pixels > 0) CheckPictureSize(frame.Width, frame.Height);
    pixelsUsed += std::max(pixels, MinGifPixelsPerFrame);
    if (pixelsUsed > options.MaxTotalPixels)
      throw std::runtime_error("GIF: the images need more than " + std::to_string(options.MaxTotalPixels) +
                               " pixels together");
    if (pixels > 0) {
      if (int64_t(width) * height != pixels) throw std::runtime_error("GIF: an image's size does not match its pixels");
      // The frame's own pixel format is its colour indices, rows from the top.
      WICPixelFormatGUID format{};
      wic.Check(source->GetPixelFormat(&format), "cannot read an image's format");
      if (format != GUID_WICPixelFormat8bppIndexed) throw std::runtime_error("GIF: an image is not indexed");
      frame.Indices.resize(size_t(pixels));
      wic.Check(source->CopyPixels(nullptr, width, UINT(pixels), frame.Indices.data()), "cannot decode an image");
    }
    image.Frames.push_back(std::move(frame));
  }
  // A logical screen of 0 takes the extent of the first image.
  if ((image.Width <= 0 || image.Height <= 0) && !image.Frames.empty()) {
    const TGifFrame& first = image.Frames.front();
    image.Width = first.Left + first.Width;
    image.Height = first.Top + first.Height;
    CheckPictureSize(image.Width, image.Height);
  }
  return image;
}

}  // namespace velmora
