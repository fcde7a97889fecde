// JPEG encoding through the Windows Imaging Component.
#include "platform/JpegEncoder.h"

#include <ocidl.h>
#include <objbase.h>

#include <algorithm>
#include <stdexcept>

#include "platform/win32/WicCodec.h"

namespace velmora {

std::vector<uint8_t> EncodeJpeg(const TBitmap32& bitmap, int quality) {
  if (bitmap.Empty()) throw std::runtime_error("cannot encode JPEG: the bitmap is empty");
  // Declared before the COM references below, so it is destroyed after them and COM still runs on
  // this thread while they are released.
  TWicSession wic("JPEG");
  TComRef<IStream> stream;
  // TRUE hands the memory block to the stream, which frees it with its last reference.
  wic.Check(::CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), "no memory stream");
  TComRef<IWICBitmapEncoder> encoder;
  wic.Check(wic.Factory()->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, encoder.Put()), "no encoder");
  wic.Check(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), "cannot start the encoder");
  TComRef<IWICBitmapFrameEncode> frame;
  TComRef<IPropertyBag2> options;
  wic.Check(encoder->CreateNewFrame(frame.Put(), options.Put()), "cannot add a picture");
  PROPBAG2 name{};
  name.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
  VARIANT value;
  ::VariantInit(&value);
  value.vt = VT_R4;
  // The codec takes the quality as a fraction: 85 becomes 0.85, while 0 or a negative value is
  // clamped to 1 and becomes 0.01.
  value.fltVal = float(std::clamp(quality, 1, 100)) / 100.0f;
  wic.Check(options->Write(1, &name, &value), "cannot set the quality");
  name.pstrName = const_cast<LPOLESTR>(L"JpegYCrCbSubsampling");
  value.vt = VT_UI1;
  value.bVal = WICJpegYCrCbSubsampling420;
  options->Write(1, &name, &value);  // a codec without the option keeps its own sampling
  // The options take effect here, so both must be written to the bag before this call.
  wic.Check(frame->Initialize(options.Get()), "cannot start the picture");
  const UINT width = UINT(bitmap.Width()), height = UINT(bitmap.Height());
  wic.Check(frame->SetSize(width, height), "cannot set the size");
  // The encoder takes 24-bit B, G, R rows.
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  wic.Check(frame->SetPixelFormat(&format), "cannot set the pixel format");
  std::vector<uint8_t> rows(size_t(width) * 3 * height);
  for (UINT y = 0; y < height; ++y) {
    const TColor32* row = bitmap.ScanLine(int(y));
    // Rows are packed without padding, matching the stride of width * 3 given below: at width 5,
    // row 2 starts at byte 30.
    uint8_t* out = rows.data() + size_t(y) * width * 3;
    for (UINT x = 0; x < width; ++x) {
      *out++ = uint8_t(row[x]);
      *out++ = uint8_t(row[x] >> 8);
      *out++ = uint8_t(row[x] >> 16);
    }
  }
  TComRef<IWICBitmap> source;
  wic.Check(wic.Factory()->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat24bppBGR, width * 3,
                                                  UINT(rows.size()), rows.data(), source.Put()),
            "cannot hand over the pixels");
  wic.Check(frame->WriteSource(source.Get(), nullptr), "cannot encode the pixels");
  wic.Check(frame->Commit(), "cannot finish the picture");
  // The frame has to be committed before the encoder, whose own commit completes the stream.
  wic.Check(encoder->Commit(), "cannot finish the file");

  // The length comes from the stream, since the memory block behind it can be larger than what was
  // written.
  STATSTG facts{};
  wic.Check(stream->Stat(&facts, STATFLAG_NONAME), "cannot measure the file");
  std::vector<uint8_t> bytes(size_t(facts.cbSize.QuadPart));
  LARGE_INTEGER start{};
  // Encoding leaves the position wherever the codec last wrote, so reading has to start again from
  // the beginning.
  wic.Check(stream->Seek(start, STREAM_SEEK_SET, nullptr), "cannot read the file back");
  ULONG read = 0;
  if (!bytes.empty()) wic.Check(stream->Read(bytes.data(), ULONG(bytes.size()), &read), "cannot read the file back");
  // Keeps only the bytes really delivered, so a short read leaves no zero padding at the end.
  bytes.resize(read);
  return bytes;
}

}  // namespace velmora
