// JPEG decoding through the Windows Imaging Component.
#include "platform/JpegDecoder.h"

#include <stdexcept>

#include "platform/win32/WicCodec.h"

namespace velmora {

TBitmap32 DecodeJpeg(const uint8_t* data, size_t size) {
  if (size == 0 || data == nullptr) throw std::runtime_error("Empty input file");
  TWicSession wic("JPEG");
  TComRef<IWICBitmapDecoder> decoder = wic.Decoder(data, size, GUID_ContainerFormatJpeg);
  TComRef<IWICBitmapFrameDecode> frame;
  wic.Check(decoder->GetFrame(0, frame.Put()), "no picture");
  TBitmap32 bitmap = wic.FramePixels(frame.Get());
  // Every pixel opaque, whatever the converter filled in.
  for (int y = 0; y < bitmap.Height(); ++y) {
    TColor32* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) row[x] |= 0xFF000000u;
  }
  return bitmap;
}

}  // namespace velmora
