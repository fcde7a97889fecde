/*
 * Owns or borrows one block of 32-bit words, and FOwned decides whether Release frees it or just
 * lets go of it. Operations that need new memory allocate before they release, so a std::bad_alloc
 * leaves the old contents in place. Release leaves FCount alone, so its callers set the count
 * themselves.
 */
#include "platform/TPixelBuffer.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "os/LargeBuffer.h"

namespace velmora {

namespace {

uint32_t* AllocateWords(size_t count) {
  if (count == 0) return nullptr;
  // Without this check the byte count could wrap: with a 32-bit size_t, 0x40000000 words times 4
  // gives 0.
  if (count > std::numeric_limits<size_t>::max() / sizeof(uint32_t)) throw std::bad_alloc();
  void* block = AllocateZeroed(count * sizeof(uint32_t));
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<uint32_t*>(block);
}

}  // namespace

TPixelBuffer::TPixelBuffer(const TPixelBuffer& other) : FData(AllocateWords(other.FCount)), FCount(other.FCount) {
  if (FCount > 0) std::memcpy(FData, other.FData, FCount * sizeof(uint32_t));
}

TPixelBuffer& TPixelBuffer::operator=(const TPixelBuffer& other) {
  if (&other == this) return *this;
  // An equal count reuses the block, even a borrowed one, so the copy then lands in the lender's
  // memory.
  if (other.FCount != FCount) {
    uint32_t* data = AllocateWords(other.FCount);
    Release();
    FData = data;
    FCount = other.FCount;
  }
  if (FCount > 0) std::memcpy(FData, other.FData, FCount * sizeof(uint32_t));
  return *this;
}

// Borrowed state travels with the pointer; the source is left empty and owning.
TPixelBuffer::TPixelBuffer(TPixelBuffer&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)),
      FCount(std::exchange(other.FCount, 0)),
      FOwned(std::exchange(other.FOwned, true)) {}

TPixelBuffer& TPixelBuffer::operator=(TPixelBuffer&& other) noexcept {
  if (&other == this) return *this;
  Release();
  FData = std::exchange(other.FData, nullptr);
  FCount = std::exchange(other.FCount, 0);
  FOwned = std::exchange(other.FOwned, true);
  return *this;
}

TPixelBuffer::~TPixelBuffer() { Release(); }

// Frees the block when it is this buffer's own; borrowed memory is its owner's.
void TPixelBuffer::Release() {
  if (FOwned) FreeZeroed(FData);
  FData = nullptr;
  FOwned = true;
}

void TPixelBuffer::Reset(size_t count) {
  if (count == FCount) {
    if (count > 0) std::memset(FData, 0, count * sizeof(uint32_t));
    return;
  }
  uint32_t* data = AllocateWords(count);
  Release();
  FData = data;
  FCount = count;
}

void TPixelBuffer::Clear() {
  Release();
  FCount = 0;
}

void TPixelBuffer::MoveTo(uint32_t* memory) {
  if (memory == FData || FCount == 0 || (memory == nullptr && FOwned)) return;
  uint32_t* target = memory != nullptr ? memory : AllocateWords(FCount);
  // The copy has to precede Release, which may free the words being read.
  std::memcpy(target, FData, FCount * sizeof(uint32_t));
  Release();
  FData = target;
  FOwned = memory == nullptr;
}

void TPixelBuffer::Abandon() {
  if (FOwned) return;
  FData = AllocateWords(FCount);
  FOwned = true;
}

}  // namespace velmora
