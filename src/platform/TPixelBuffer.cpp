#include "platform/TPixelBuffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace velmora {

namespace {

constexpr uintptr_t HugePage = uintptr_t(1) << 21;

// calloc takes a large block straight from the system, already zero, and
// skips its own clearing; the whole huge pages inside it are then asked for.
uint32_t* AllocateZeroed(size_t count) {
  if (count == 0) return nullptr;
  void* block = std::calloc(count, sizeof(uint32_t));
  if (block == nullptr) throw std::bad_alloc();
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  const size_t bytes = count * sizeof(uint32_t);
  if (bytes >= 2 * HugePage) {
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + HugePage - 1) & ~(HugePage - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(HugePage - 1);
    // Only a hint: without transparent huge pages the block works the same.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#endif
  return static_cast<uint32_t*>(block);
}

}  // namespace

TPixelBuffer::TPixelBuffer(const TPixelBuffer& other) : FData(AllocateZeroed(other.FCount)), FCount(other.FCount) {
  if (FCount > 0) std::memcpy(FData, other.FData, FCount * sizeof(uint32_t));
}

TPixelBuffer& TPixelBuffer::operator=(const TPixelBuffer& other) {
  if (&other == this) return *this;
  if (other.FCount != FCount) {
    uint32_t* data = AllocateZeroed(other.FCount);
    std::free(FData);
    FData = data;
    FCount = other.FCount;
  }
  if (FCount > 0) std::memcpy(FData, other.FData, FCount * sizeof(uint32_t));
  return *this;
}

TPixelBuffer::TPixelBuffer(TPixelBuffer&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)), FCount(std::exchange(other.FCount, 0)) {}

TPixelBuffer& TPixelBuffer::operator=(TPixelBuffer&& other) noexcept {
  if (&other == this) return *this;
  std::free(FData);
  FData = std::exchange(other.FData, nullptr);
  FCount = std::exchange(other.FCount, 0);
  return *this;
}

TPixelBuffer::~TPixelBuffer() { std::free(FData); }

void TPixelBuffer::Reset(size_t count) {
  if (count == FCount) {
    if (count > 0) std::memset(FData, 0, count * sizeof(uint32_t));
    return;
  }
  uint32_t* data = AllocateZeroed(count);
  std::free(FData);
  FData = data;
  FCount = count;
}

void TPixelBuffer::Clear() {
  std::free(FData);
  FData = nullptr;
  FCount = 0;
}

}  // namespace velmora
