#pragma once
// The Windows Imaging Component for the picture readers and writers: COM
// started on the calling thread for as long as a TWicSession lives, the
// codec factory, a decoder over bytes in memory, and HRESULTs as messages.
#include <windows.h>
#include <wincodec.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/TBitmap32.h"

namespace velmora {

// Holds one reference of a COM object; releases it when it goes.
template <class T>
class TComRef {
public:
  TComRef() = default;
  ~TComRef() { Reset(); }
  TComRef(const TComRef&) = delete;
  TComRef& operator=(const TComRef&) = delete;
  TComRef(TComRef&& other) noexcept : FObject(std::exchange(other.FObject, nullptr)) {}

  T* operator->() const { return FObject; }
  T* Get() const { return FObject; }
  explicit operator bool() const { return FObject != nullptr; }
  // Where a COM call stores a new reference (the old one is released first).
  T** Put() {
    Reset();
    return &FObject;
  }
  void Reset() {
    if (FObject) FObject->Release();
    FObject = nullptr;
  }

private:
  T* FObject = nullptr;
};

class TWicSession {
public:
  // Starts COM on this thread (or joins the apartment it is in) and creates
  // the codec factory. Throws std::runtime_error "<format>: ..." on failure.
  explicit TWicSession(const char* format);
  ~TWicSession();
  TWicSession(const TWicSession&) = delete;
  TWicSession& operator=(const TWicSession&) = delete;

  IWICImagingFactory* Factory() const { return FFactory.Get(); }
  // A decoder of the picture held in data[0..size); the bytes must outlive it.
  TComRef<IWICBitmapDecoder> Decoder(const uint8_t* data, size_t size, const GUID& container) const;
  // The frame at its natural size as B, G, R, A bytes (alpha not
  // premultiplied); the size is checked against the limits first.
  TBitmap32 FramePixels(IWICBitmapSource* frame) const;
  // Throws std::runtime_error "<format>: <what>: <the system's reason>" when hr failed.
  void Check(HRESULT hr, const char* what) const;

private:
  std::string FFormat;
  bool FUninitialize = false;
  TComRef<IWICImagingFactory> FFactory;
};

}  // namespace velmora
