#pragma once
// A plain object on a manual clock with a fixed seed, stepped tick by tick.
#include <memory>

#include "objects/TAnimObject.h"
#include "platform/TClock.h"

namespace objecttest {

struct SteppedObject {
  velmora::TManualClock Clock{1000};
  std::unique_ptr<velmora::TAnimObject> Object = std::make_unique<velmora::TAnimObject>();
  velmora::TAnimObject& O = *Object;

  explicit SteppedObject(uint32_t seed = 7) {
    O.SetClock(Clock);
    O.SetSeedSource([seed] { return seed; });
    O.SetManualStepping(true);
    O.Sizes.DesignWidth = O.Sizes.OutputWidth = 800;
    O.Sizes.DesignHeight = O.Sizes.OutputHeight = 600;
    O.Settings.WidthSize = O.Settings.HeightSize = 100;
    O.Settings.MotionSpeed = 10;
    O.Settings.ObjFacing = 1;
    O.Settings.Opacity = 10;
    O.Settings.Redisplay = true;
    O.Settings.ResetPos = true;
    O.Settings.RestrictArea = true;
    O.Settings.OffScreenEdges = velmora::oeAll;
    O.Settings.PosLeft = O.Settings.PosTop = 100;
  }
  // Start, with the master alpha at the opacity value as a picture's Initialize sets it.
  void Start() {
    O.Start();
    O.Picture.SetMasterAlpha(O.OpacityAlpha());
  }
  uint32_t Elapsed() const { return Clock.Ticks() - 1000; }
  int32_t DrawLeft() const {
    const velmora::TObjectGuard guard(O);
    return O.DrawLeft(guard);
  }
  // Ticks every 5 ms until the clock is `ms` after the start.
  void RunTo(uint32_t ms) {
    while (Elapsed() + 5 <= ms) {
      Clock.Advance(5);
      O.LockedTick();
    }
  }
};

}  // namespace objecttest
