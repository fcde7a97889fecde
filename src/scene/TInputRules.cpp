#include "scene/TInputRules.h"

#include <cstdlib>

namespace velmora {

bool TInputRules::MouseMove(int32_t X, int32_t Y) {
  if (FWindowed) return false;
  if (FMoveSkip > 0) {
    --FMoveSkip;
    return false;
  }
  if (FLastMouseX == -1) FLastMouseX = X;
  if (FLastMouseY == -1) FLastMouseY = Y;
  const bool jump = std::abs(X - FLastMouseX) > LargestDrift || std::abs(Y - FLastMouseY) > LargestDrift;
  // Kept also when the saver closes on this move.
  FLastMouseX = X;
  FLastMouseY = Y;
  return jump;
}

void TInputRules::ForgetPosition() {
  FLastMouseX = -1;
  FLastMouseY = -1;
}

}  // namespace velmora
