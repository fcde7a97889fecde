// Decoding GIF files with giflib into TGifImage (the painter is shared).
#include "platform/TGifImage.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/ByteOrder.h"
#include "platform/PictureFile.h"

namespace velmora {
namespace {

// The least an image is charged against MaxTotalPixels, so that floods of tiny or empty images
// reach the limit too: 1000 images of 1 x 1 count as 4,096,000 pixels.
constexpr int64_t MinPixelsPerFrame = 4096;

struct TGifSource {
  const uint8_t* Data;
  size_t Size;
  size_t Position;
};

int OnGifRead(GifFileType* gif, GifByteType* out, int count) {
  auto* source = static_cast<TGifSource*>(gif->UserData);
  // A negative count becomes 0 and a long one is cut to the bytes left; giflib takes the short
  // return as a failed read.
  const size_t n = std::min(size_t(std::max(count, 0)), source->Size - source->Position);
  if (n > 0) std::memcpy(out, source->Data + source->Position, n);
  source->Position += n;
  return int(n);
}

// Lets TGifHandle close the file when decoding throws as well; the close error is dropped.
struct TGifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using TGifHandle = std::unique_ptr<GifFileType, TGifCloser>;

std::string GifReason(int code) {
  const char* text = GifErrorString(code);
  return std::string("GIF: ") + (text ? text : "error " + std::to_string(code));
}

// Thrown when the input ends early: after a complete image it ends the file.
struct TGifEndOfData : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Copies the colours because giflib owns the map and frees it. No map gives an empty list.
std::vector<TColor32> ColorsFrom(const ColorMapObject* map) {
  std::vector<TColor32> colors;
  if (!map || !map->Colors) return colors;
  colors.reserve(size_t(std::max(map->ColorCount, 0)));
  for (int i = 0; i < map->ColorCount; ++i) {
    const GifColorType& c = map->Colors[i];
    colors.push_back(Color32(c.Red, c.Green, c.Blue));
  }
  return colors;
}

// Walks the records of an opened file and fills a TGifImage.
class TGifDecoder {
public:
  TGifDecoder(GifFileType* gif, const TGifReadOptions& options) : FGif(gif), FOptions(options) {}

  // Keeps the images completed before the data ran out and marks the result Truncated; any other
  // error discards everything. The result is moved out of FImage, so a decoder serves for one
  // call.
  TGifImage Decode() {
    ReadScreen();
    for (;;) {
      try {
        if (!ReadRecord()) break;
      } catch (const TGifEndOfData& end) {
        if (FImage.Frames.empty()) throw std::runtime_error(end.what());
        FImage.Truncated = true;
        break;
      }
    }
    SettleScreenSize();
    return std::move(FImage);
  }

private:
  // Separates running out of input, which Decode may forgive, from damaged data, which it does
  // not. Call it right after a failed giflib call, while FGif->Error still holds the reason.
  [[noreturn]] void Fail() {
    if (FGif->Error == D_GIF_ERR_READ_FAILED) throw TGifEndOfData(GifReason(FGif->Error));
    throw std::runtime_error(GifReason(FGif->Error));
  }

  void ReadScreen() {
    FImage.Width = FGif->SWidth;
    FImage.Height = FGif->SHeight;
    if (FImage.Width > 0 && FImage.Height > 0) CheckPictureSize(FImage.Width, FImage.Height);
    FImage.GlobalColors = ColorsFrom(FGif->SColorMap);
    FImage.BackgroundIndex = FGif->SBackGroundColor;
  }

  // Reads one record; false at the end of the file or after the first image
  // when only that one is wanted.
  bool ReadRecord() {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(FGif, &type) == GIF_ERROR) Fail();
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE:
        ReadImage();
        return !FOptions.FirstFrameOnly;
      case EXTENSION_RECORD_TYPE:
        ReadExtension();
        return true;
      case TERMINATE_RECORD_TYPE:
        return false;
      default:
        throw std::runtime_error(GifReason(D_GIF_ERR_WRONG_RECORD));
    }
  }

  void ReadImage() {
    if (DGifGetImageDesc(FGif) == GIF_ERROR) Fail();
    const GifImageDesc& desc = FGif->Image;
    // The pending control applies to this image alone, so it is taken over and reset before
    // anything else is read.
    TGifFrame frame = FControl;
    FControl = TGifFrame();
    frame.Left = desc.Left;
    frame.Top = desc.Top;
    frame.Width = desc.Width;
    frame.Height = desc.Height;
    frame.Interlaced = desc.Interlace;
    frame.LocalColors = ColorsFrom(desc.ColorMap);
    const int64_t pixels = int64_t(frame.Width) * frame.Height;
    if (pixels > 0) CheckPictureSize(frame.Width, frame.Height);
    // Charged before ReadIndices allocates, so an image that exceeds the total fails without
    // costing its memory.
    FPixelsUsed += std::max(pixels, MinPixelsPerFrame);
    if (FPixelsUsed > FOptions.MaxTotalPixels)
      throw std::runtime_error("GIF: the images need more than " + std::to_string(FOptions.MaxTotalPixels) +
                               " pixels together");
    // An image without area still has data blocks in the stream; they must be consumed or the next
    // record would be read from the wrong place.
    if (pixels > 0)
      ReadIndices(frame);
    else
      SkipImageData();
    // Added last, so an image cut off halfway never enters Frames.
    FImage.Frames.push_back(std::move(frame));
  }

  // Rows arrive in storage order: interlaced images in four passes.
  void ReadIndices(TGifFrame& frame) {
    frame.Indices.resize(size_t(frame.Width) * size_t(frame.Height));
    auto readRow = [&](int y) {
      if (DGifGetLine(FGif, frame.Indices.data() + size_t(y) * size_t(frame.Width), frame.Width) == GIF_ERROR)
        Fail();
    };
    if (!frame.Interlaced) {
      for (int y = 0; y < frame.Height; ++y) readRow(y);
      return;
    }
    // For a height of 10 the passes fill rows 0, 8; then 4; then 2, 6; then 1, 3, 5, 7, 9.
    constexpr int passStart[4] = {0, 4, 2, 1};
    constexpr int passStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = passStart[pass]; y < frame.Height; y += passStep[pass]) readRow(y);
  }

  void SkipImageData() {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(FGif, &codeSize, &block) == GIF_ERROR) Fail();
    // giflib sets block to null at the terminator that ends the image data.
    while (block)
      if (DGifGetCodeNext(FGif, &block) == GIF_ERROR) Fail();
  }

  void ReadExtension() {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(FGif, &code, &block) == GIF_ERROR) Fail();
    // block[0] is the length of the data that follows, so testing it for 11 first keeps the
    // comparison inside the block.
    const bool netscape = code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 &&
                          std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
    if (code == GRAPHICS_EXT_FUNC_CODE && block) ReadControl(block);
    bool first = true;
    // Runs to the terminator for unknown extensions too, leaving the stream at the next record.
    while (block) {
      if (DGifGetExtensionNext(FGif, &block) == GIF_ERROR) Fail();
      // Only the first block after the name can set the loop count: an id of 1, then two bytes,
      // low byte first, so 5, 0 gives 5.
      if (netscape && first && block && block[0] >= 3 && block[1] == 1) FImage.LoopCount = ReadLe16(block + 2);
      first = false;
    }
  }

  // Packed byte: disposal in bits 2-4, user input in bit 1, transparency in bit 0.
  void ReadControl(const GifByteType* block) {
    // A control too short for all its fields is ignored whole.
    if (block[0] < 4) return;
    FControl.HasControl = true;
    // A packed byte of 0x09 gives disposal 2, no user input and transparency on.
    FControl.Disposal = (block[1] >> 2) & 7;
    FControl.UserInput = (block[1] & 2) != 0;
    FControl.Transparent = (block[1] & 1) != 0;
    FControl.DelayCs = ReadLe16(block + 2);
    FControl.TransparentIndex = block[4];
  }

  // A logical screen of 0 takes the extent of the first image.
  void SettleScreenSize() {
    // If either side is 0 both are replaced: a first image 100 wide at Left 10 gives a width of
    // 110. ReadScreen skipped the size check in that case, so it is made here.
    if ((FImage.Width > 0 && FImage.Height > 0) || FImage.Frames.empty()) return;
    const TGifFrame& first = FImage.Frames.front();
    FImage.Width = first.Left + first.Width;
    FImage.Height = first.Top + first.Height;
    CheckPictureSize(FImage.Width, FImage.Height);
  }

  GifFileType* FGif;
  // Held by reference, so the options must outlive the decoder.
  const TGifReadOptions& FOptions;
  TGifImage FImage;
  TGifFrame FControl;  // the graphic control waiting for the next image
  int64_t FPixelsUsed = 0;
};

}  // namespace

// giflib keeps a pointer to source, which is declared before the handle and therefore outlives it.
// The bytes at data must stay valid until the call returns.
TGifImage TGifImage::ReadFromMemory(const uint8_t* data, size_t size, const TGifReadOptions& options) {
  TGifSource source{data, size, 0};
  int error = 0;
  TGifHandle gif(DGifOpen(&source, &OnGifRead, &error));
  if (!gif) throw std::runtime_error(GifReason(error));
  return TGifDecoder(gif.get(), options).Decode();
}

}  // namespace velmora
