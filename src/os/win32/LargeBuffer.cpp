#include "os/LargeBuffer.h"

#include <windows.h>

namespace velmora {

// VirtualAlloc hands out committed pages that are already zero, aligned to
// the allocation granularity (64 KiB), so no clearing pass is needed.
void* AllocateZeroed(size_t bytes) {
  if (bytes == 0) return nullptr;
  return ::VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void FreeZeroed(void* block) {
  if (block) ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace velmora
