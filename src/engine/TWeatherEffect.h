#pragma once
// A particle effect drawn over the composed frame, chosen by the project's
// weather kind. A new effect is one class of this interface in its own file
// and one line in the table of WeatherEffectMaker.
#include <cstdint>
#include <memory>

#include "platform/TBitmap32.h"
#include "project/CommonConst.h"

namespace velmora {

class TWeatherEffect {
public:
  virtual ~TWeatherEffect() = default;

  // Points the effect at its target (not owned) and puts count particles
  // (at most the effect's maximum) at random places on it.
  virtual void Reset(TBitmap32& target, int32_t count) = 0;
  // One frame: takes the weather record's values (so a change shows at once)
  // and moves every particle by the elapsed milliseconds at the speed percent.
  virtual void Advance(const TWeatherParam& weather, int32_t elapsed, int32_t speedPercent) = 0;
  // Draws every particle onto the target.
  virtual void Draw() = 0;
};

using TWeatherEffectMaker = std::unique_ptr<TWeatherEffect> (*)(uint32_t seed);

// The maker of a weather kind's effect, seeded by the caller; nullptr for a
// kind without one (no weather, or a kind this program does not know).
TWeatherEffectMaker WeatherEffectMaker(int32_t kind);

}  // namespace velmora
