#pragma once
// What an object's run changes: position, motion, schedule and the
// on-screen flags. The object's worker changes it under the object's lock and
// the engine reads it under that lock; TAnimObject::State hands it out only
// against a TObjectGuard of that object.
#include <cstdint>

namespace velmora {

// The range of an object's position, computed by Initialize.
struct TMotionBounds {
  int32_t MinX = 0;
  int32_t MinY = 0;
  int32_t MaxX = 0;
  int32_t MaxY = 0;
};

struct TObjectState {
  // Position in design pixels (the picture's centre) and its scale to the output.
  double X = 0;
  double Y = 0;
  double ScaleX = 0;
  double ScaleY = 0;
  int32_t LastDrawLeft = 0;
  int32_t LastDrawTop = 0;
  // Where a display starts, and the step size (MotionSpeed x 10).
  int32_t StartLeft = 0;
  int32_t StartTop = 0;
  int32_t StepSpeed = 100;
  TMotionBounds Bounds;
  // Bouncing and crossing.
  int32_t StepCount = 0;
  double BounceX = 0;
  double BounceY = 0;
  int32_t DirX = 0;
  int32_t DirY = 0;
  int32_t InitDirX = 0;
  int32_t InitDirY = 0;
  // Wandering.
  double WanderX = 0;
  double WanderY = 0;
  int32_t WanderDirX = 0;
  int32_t WanderDirY = 0;
  int32_t WanderStep = 0;
  int32_t WanderSteps = 0;
  int32_t WanderRangeX = 500;
  int32_t WanderRangeY = 1000;
  // Schedule: the clock at the start of the wait (-1: never shown again),
  // the wait in seconds, and whether the object is shown.
  int32_t StartTick = 0;
  int32_t CurrentDelay = 0;
  bool Displayed = false;
  bool Mirrored = false;
  bool OffScreen = false;
};

}  // namespace velmora
