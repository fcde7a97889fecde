// Decoding GIF files on Windows into TGifImage. Our own walk over the file's
// blocks reads the logical screen, the colour tables, the image descriptors,
// the graphic control extensions and the loop count; the Windows Imaging
// Component decodes each image's compressed data into its raw colour
// indices. Our own painter (shared with Linux) then composes the frames.
#include "platform/TGifImage.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/ByteOrder.h"
#include "platform/PictureFile.h"
#include "platform/win32/WicCodec.h"

namespace velmora {

namespace {

constexpr int64_t MinGifPixelsPerFrame = 4096;
constexpr uint8_t GifImageBlock = 0x2C;
constexpr uint8_t GifExtensionBlock = 0x21;
constexpr uint8_t GifTrailer = 0x3B;
constexpr uint8_t GifControlLabel = 0xF9;
constexpr uint8_t GifApplicationLabel = 0xFF;
constexpr uint8_t GifTableFlag = 0x80;
constexpr uint8_t GifInterlaceFlag = 0x40;

// Thrown when the file ends before a block is complete.
struct TGifCut {};

// The blocks of a GIF file as stored, without the compressed pixel data.
class TGifWalk {
public:
  TGifWalk(const uint8_t* data, size_t size, TGifImage& image) : FData(data), FSize(size), FImage(image) {}

  // Reads the screen and every block; a file ending early keeps the complete
  // images (Truncated set, CompleteEnd where the last one ends).
  void Walk(bool firstOnly) {
    if (FSize < 13 || (std::memcmp(FData, "GIF87a", 6) != 0 && std::memcmp(FData, "GIF89a", 6) != 0))
      throw std::runtime_error("GIF: Data is not in GIF format");
    FImage.Width = ReadLe16(FData + 6);
    FImage.Height = ReadLe16(FData + 8);
    if (FImage.Width > 0 && FImage.Height > 0) CheckPictureSize(FImage.Width, FImage.Height);
    const uint8_t packed = FData[10];
    FImage.BackgroundIndex = FData[11];
    FAt = 13;
    try {
      if (packed & GifTableFlag) FImage.GlobalColors = ReadColors(packed);
      while (!(firstOnly && !FImage.Frames.empty())) {
        const uint8_t kind = Byte();
        if (kind == GifTrailer) break;
        if (kind == GifExtensionBlock)
          ReadExtension();
        else if (kind == GifImageBlock)
          ReadImage();
        else
          throw std::runtime_error("GIF: Wrong record type detected");
      }
    } catch (const TGifCut&) {
      if (FImage.Frames.empty()) throw std::runtime_error("GIF: Failed to read from given file");
      FImage.Truncated = true;
    }
  }

  // Where the last complete image ends.
  size_t CompleteEnd() const { return FCompleteEnd; }

private:
  uint8_t Byte() {
    if (FAt >= FSize) throw TGifCut();
    return FData[FAt++];
  }
  const uint8_t* Take(size_t n) {
    if (FSize - FAt < n) throw TGifCut();
    const uint8_t* p = FData + FAt;
    FAt += n;
    return p;
  }
  std::vector<TColor32> ReadColors(uint8_t packed) {
    const size_t count = size_t(1) << ((packed & 7) + 1);
    const uint8_t* p = Take(count * 3);
    std::vector<TColor32> colors;
    colors.reserve(count);
    for (size_t i = 0; i < count; ++i, p += 3) colors.push_back(Color32(p[0], p[1], p[2]));
    return colors;
  }
  // Sub-blocks up to the empty one; the first two are returned, each with
  // its length byte first, as giflib hands them over.
  std::vector<std::vector<uint8_t>> SubBlocks() {
    std::vector<std::vector<uint8_t>> kept;
    for (;;) {
      const uint8_t n = Byte();
      if (n == 0) return kept;
      const uint8_t* p = Take(n);
      if (kept.size() < 2) kept.emplace_back(p - 1, p + n);
    }
  }

  void ReadExtension() {
    const uint8_t label = Byte();
    const std::vector<std::vector<uint8_t>> blocks = SubBlocks();
    if (blocks.empty()) return;
    const std::vector<uint8_t>& block = blocks[0];
    if (label == GifControlLabel && block.size() >= 5 && block[0] >= 4) {
      // Packed byte: disposal in bits 2-4, user input in bit 1, transparency in bit 0.
      FControl.HasControl = true;
      FControl.Disposal = (block[1] >> 2) & 7;
      FControl.UserInput = (block[1] & 2) != 0;
      FControl.Transparent = (block[1] & 1) != 0;
      FControl.DelayCs = ReadLe16(block.data() + 2);
      FControl.TransparentIndex = block[4];
    }
    const bool netscape =
        label == GifApplicationLabel && block.size() == 12 && std::memcmp(block.data() + 1, "NETSCAPE2.0", 11) == 0;
    if (netscape && blocks.size() > 1 && blocks[1].size() >= 4 && blocks[1][0] >= 3 && blocks[1][1] == 1)
      FImage.LoopCount = ReadLe16(blocks[1].data() + 2);
  }

  void ReadImage() {
    const uint8_t* desc = Take(9);
    TGifFrame frame = FControl;
    FControl = TGifFrame();
    frame.Left = ReadLe16(desc);
    frame.Top = ReadLe16(desc + 2);
    frame.Width = ReadLe16(desc + 4);
    frame.Height = ReadLe16(desc + 6);
    frame.Interlaced = (desc[8] & GifInterlaceFlag) != 0;
    if (desc[8] & GifTableFlag) frame.LocalColors = ReadColors(desc[8]);
    Byte();  // the LZW minimum code size
    SubBlocks();
    FImage.Frames.push_back(std::move(frame));
    FCompleteEnd = FAt;
  }

  const uint8_t* FData;
  size_t FSize;
  TGifImage& FImage;
  size_t FAt = 0;
  size_t FCompleteEnd = 0;
  TGifFrame FControl;  // the graphic control waiting for the next image
};

}  // namespace

TGifImage TGifImage::ReadFromMemory(const uint8_t* data, size_t size, const TGifReadOptions& options) {
  TGifImage image;
  TGifWalk walk(data, size, image);
  walk.Walk(options.FirstFrameOnly);

  int64_t pixelsUsed = 0;
  for (const TGifFrame& frame : image.Frames) {
    const int64_t pixels = int64_t(frame.Width) * frame.Height;
    if (pixels > 0) CheckPictureSize(frame.Width, frame.Height);
    pixelsUsed += std::max(pixels, MinGifPixelsPerFrame);
    if (pixelsUsed > options.MaxTotalPixels)
      throw std::runtime_error("GIF: the images need more than " + std::to_string(options.MaxTotalPixels) +
                               " pixels together");
  }

  // WIC reads the file up to the end of the last image wanted, closed with a
  // trailer, so that a file cut short or read for its first image only
  // decodes as the complete images it holds.
  std::vector<uint8_t> whole(data, data + walk.CompleteEnd());
  whole.push_back(GifTrailer);
  TWicSession wic("GIF");
  TComRef<IWICBitmapDecoder> decoder = wic.Decoder(whole.data(), whole.size(), GUID_ContainerFormatGif);
  UINT frameCount = 0;
  wic.Check(decoder->GetFrameCount(&frameCount), "cannot count the images");
  if (frameCount != image.Frames.size()) throw std::runtime_error("GIF: the images could not all be decoded");
  for (UINT i = 0; i < frameCount; ++i) {
    TGifFrame& frame = image.Frames[i];
    const int64_t pixels = int64_t(frame.Width) * frame.Height;
    if (pixels <= 0) continue;
    TComRef<IWICBitmapFrameDecode> source;
    wic.Check(decoder->GetFrame(i, source.Put()), "cannot read an image");
    UINT width = 0, height = 0;
    wic.Check(source->GetSize(&width, &height), "cannot read an image's size");
    WICPixelFormatGUID format{};
    wic.Check(source->GetPixelFormat(&format), "cannot read an image's format");
    if (int(width) != frame.Width || int(height) != frame.Height || format != GUID_WICPixelFormat8bppIndexed)
      throw std::runtime_error("GIF: an image does not decode to its colour indices");
    // The frame's own pixels are its colour indices, rows from the top.
    frame.Indices.resize(size_t(pixels));
    wic.Check(source->CopyPixels(nullptr, width, UINT(pixels), frame.Indices.data()), "cannot decode an image");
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
