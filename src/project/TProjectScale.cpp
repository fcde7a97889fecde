#include "project/TProject.h"

namespace velmora {

// Placeholder until the scaling with the drawing layer's resizes lands: the
// project keeps its size.
void TProject::ScaleToSize(bool, int32_t, int32_t) {}

}  // namespace velmora
