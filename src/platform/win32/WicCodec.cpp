/*
 * Gives the picture codecs their common ground on WIC: a session starts COM and creates the
 * imaging factory, which then supplies decoders, streams and pixel converters. A reader asks for a
 * decoder over its bytes, takes a frame from it and has the frame converted to a 32-bit bitmap.
 * Failed COM calls end in one check that throws with the session's format name in front. A session
 * has to outlive the COM references obtained through it, as its end may shut COM down on the
 * thread.
 */
#include "platform/win32/WicCodec.h"

#include <cstdio>
#include <stdexcept>

#include "platform/PictureFile.h"

namespace velmora {

namespace {

// The system allocates the message buffer, which LocalFree must release. Line breaks, trailing
// spaces and full stops are removed and non-ASCII characters become '?', so "Access is denied."
// with 0x80070005 reads "Access is denied (0x80070005)". A code without a message gives "error
// 0x...".
std::string HresultText(HRESULT hr) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      DWORD(hr), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  for (DWORD i = 0; i < n && buffer; ++i)
    if (buffer[i] != L'\r' && buffer[i] != L'\n') text += buffer[i] < 128 ? char(buffer[i]) : '?';
  if (buffer) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  return text.empty() ? std::string("error ") + code : text + " (" + code + ")";
}

}  // namespace

TWicSession::TWicSession(const char* format) : FFormat(format) {
  const HRESULT started = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // S_FALSE: already started here; RPC_E_CHANGED_MODE: the thread is in a
  // single-threaded apartment, where WIC works as well.
  FUninitialize = SUCCEEDED(started);
  // Throwing here leaves nothing to undo, because a failed start must not be matched by
  // CoUninitialize.
  if (FAILED(started) && started != RPC_E_CHANGED_MODE) Check(started, "cannot start COM");
  const HRESULT created = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IWICImagingFactory, reinterpret_cast<void**>(FFactory.Put()));
  if (FAILED(created)) {
    // The destructor does not run when a constructor throws, so the successful start is balanced
    // here before Check throws.
    if (FUninitialize) ::CoUninitialize();
    FUninitialize = false;
    Check(created, "no imaging component");
  }
}

TWicSession::~TWicSession() {
  // Members are destroyed only after this body, so the factory must be released by hand while COM
  // is still running.
  FFactory.Reset();
  if (FUninitialize) ::CoUninitialize();
}

void TWicSession::Check(HRESULT hr, const char* what) const {
  if (FAILED(hr)) throw std::runtime_error(FFormat + ": " + what + ": " + HresultText(hr));
}

TComRef<IWICBitmapDecoder> TWicSession::Decoder(const uint8_t* data, size_t size, const GUID& container) const {
  // The WIC stream takes its length as a DWORD, and a larger size would be cut by the cast below.
  if (size > MAXDWORD) throw std::runtime_error(FFormat + ": the file is too large");
  TComRef<IWICStream> stream;
  Check(FFactory->CreateStream(stream.Put()), "cannot create a stream");
  Check(stream->InitializeFromMemory(const_cast<BYTE*>(data), DWORD(size)), "cannot read the bytes");
  TComRef<IWICBitmapDecoder> decoder;
  Check(FFactory->CreateDecoder(container, nullptr, decoder.Put()), "no decoder");
  Check(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnLoad), "not a valid file");
  return decoder;
}

TBitmap32 TWicSession::FramePixels(IWICBitmapSource* frame) const {
  UINT width = 0, height = 0;
  Check(frame->GetSize(&width, &height), "cannot read the size");
  try {
    CheckPictureSize(width, height);
  } catch (const std::runtime_error& error) {
    // Puts the format name in front of the size check's message, as Check does for COM errors.
    throw std::runtime_error(FFormat + ": " + error.what());
  }
  TComRef<IWICFormatConverter> converter;
  Check(FFactory->CreateFormatConverter(converter.Put()), "no format converter");
  Check(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                              WICBitmapPaletteTypeCustom),
        "cannot convert the pixels");
  TBitmap32 bitmap{int(width), int(height)};
  // One call fills the bitmap from its first row on, which relies on rows lying top down without
  // gaps, four bytes per pixel.
  const UINT stride = width * 4;
  Check(converter->CopyPixels(nullptr, stride, stride * height, reinterpret_cast<BYTE*>(bitmap.ScanLine(0))),
        "cannot decode the pixels");
  return bitmap;
}

}  // namespace velmora
