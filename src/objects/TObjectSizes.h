#pragma once
// The sizes an object is placed and scaled with: the scene it was designed
// for and the output it is drawn on. The engine sets them before a start.
#include <cstdint>

namespace velmora {

struct TObjectSizes {
  int32_t DesignWidth = 0;
  int32_t DesignHeight = 0;
  int32_t OutputWidth = 0;
  int32_t OutputHeight = 0;
};

}  // namespace velmora
