#pragma once
// One sound effect slot of a project.
#include <cstdint>
#include <string>

namespace velmora {

// An empty SoundFile means the slot holds no sound. The slots in use are the
// leading ones.
struct SoundSlot {
  std::string SoundFile;
  int32_t PlayMode = 0;   // 0 loop, 1 again after a random pause, 2 again every Interval1 seconds
  int32_t Interval1 = 0;  // seconds
  int32_t Interval2 = 0;  // seconds
  friend bool operator==(const SoundSlot&, const SoundSlot&) = default;
};

}  // namespace velmora
