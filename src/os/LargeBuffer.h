#pragma once
// Large blocks of zeroed memory. A large block comes zeroed from the system
// (no pass of clearing over it) and, where the system offers them, on huge
// pages, so that a full-screen bitmap costs a few page faults, not thousands.
#include <cstddef>

namespace velmora {

// bytes of zeroed memory, aligned for any type; nullptr when there is none.
void* AllocateZeroed(size_t bytes);
// Frees a block of AllocateZeroed (nullptr is allowed).
void FreeZeroed(void* block);

}  // namespace velmora
