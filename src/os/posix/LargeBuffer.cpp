#include "os/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace velmora {

namespace {

constexpr uintptr_t HugePage = uintptr_t(1) << 21;

}  // namespace

// calloc takes a large block straight from the system, already zero, and
// skips its own clearing; the whole huge pages inside it are then asked for.
void* AllocateZeroed(size_t bytes) {
  if (bytes == 0) return nullptr;
  void* block = std::calloc(bytes, 1);
  if (block == nullptr) return nullptr;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  if (bytes >= 2 * HugePage) {
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + HugePage - 1) & ~(HugePage - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(HugePage - 1);
    // Only a hint: without transparent huge pages the block works the same.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#endif
  return block;
}

void FreeZeroed(void* block) { std::free(block); }

}  // namespace velmora
