#include "os/LargeBuffer.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace velmora {

// A large block comes from VirtualAlloc: committed pages that are already
// zero, so no clearing pass is needed. A small one comes from calloc, as
// VirtualAlloc would take 64 KiB of address space for each. Every block
// starts with a header of one alignment unit that tells FreeZeroed where it
// came from.

namespace {

constexpr size_t LargeBlockBytes = size_t(1) << 20;
constexpr size_t HeaderBytes = alignof(std::max_align_t) > 16 ? alignof(std::max_align_t) : 16;

enum class TBlockSource : uint32_t { bsHeap = 0x48454150, bsPages = 0x50414745 };

}  // namespace

void* AllocateZeroed(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - HeaderBytes) return nullptr;
  const bool large = bytes >= LargeBlockBytes;
  void* block = large ? ::VirtualAlloc(nullptr, bytes + HeaderBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)
                      : std::calloc(bytes + HeaderBytes, 1);
  if (block == nullptr) return nullptr;
  *static_cast<TBlockSource*>(block) = large ? TBlockSource::bsPages : TBlockSource::bsHeap;
  return static_cast<char*>(block) + HeaderBytes;
}

void FreeZeroed(void* block) {
  if (block == nullptr) return;
  void* start = static_cast<char*>(block) - HeaderBytes;
  if (*static_cast<TBlockSource*>(start) == TBlockSource::bsPages)
    ::VirtualFree(start, 0, MEM_RELEASE);
  else
    std::free(start);
}

}  // namespace velmora
