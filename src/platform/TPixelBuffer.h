#pragma once
// The pixel memory of a bitmap: a block of 32-bit words that starts out
// zero. A large block comes zeroed from the system (no pass of clearing over
// it) and asks for transparent huge pages, so that a full-screen bitmap costs
// a few page faults instead of thousands; a picture of 1920 x 1080 touched
// for the first time was a fifth of the saver's start.
#include <cstddef>
#include <cstdint>

namespace velmora {

class TPixelBuffer {
public:
  TPixelBuffer() = default;
  TPixelBuffer(const TPixelBuffer& other);
  TPixelBuffer& operator=(const TPixelBuffer& other);
  TPixelBuffer(TPixelBuffer&& other) noexcept;
  TPixelBuffer& operator=(TPixelBuffer&& other) noexcept;
  ~TPixelBuffer();

  // count words, all 0 (the old contents are gone); throws std::bad_alloc.
  // A borrowed block of another count is let go (not freed) for one of its own.
  void Reset(size_t count);
  void Clear();

  // The words move into memory of the caller's (size() words, e.g. a window
  // surface's pixels): copied there, then used in place of this buffer's
  // own block, which is freed. The caller frees that memory itself, after
  // the next MoveTo, Reset to another count, Clear or the end of this
  // buffer. nullptr: back into a block of this buffer's own (copied).
  void MoveTo(uint32_t* memory);
  bool Borrowed() const { return !FOwned; }
  // The borrowed memory is gone (its words unreadable): a block of this
  // buffer's own, all 0, takes its place.
  void Abandon();

  uint32_t* data() { return FData; }
  const uint32_t* data() const { return FData; }
  size_t size() const { return FCount; }
  uint32_t* begin() { return FData; }
  uint32_t* end() { return FData + FCount; }

private:
  void Release();

  uint32_t* FData = nullptr;
  size_t FCount = 0;
  bool FOwned = true;
};

}  // namespace velmora
