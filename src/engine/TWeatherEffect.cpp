/*
 * Finds the function that constructs a weather kind's effect from a seed by searching a small
 * constant table.
 */
#include "engine/TWeatherEffect.h"

#include "engine/TRain.h"
#include "engine/TSnow.h"

namespace velmora {

namespace {

// Each instantiation has the same signature, so different effect classes fit one table of plain
// function pointers.
template <class TEffect>
std::unique_ptr<TWeatherEffect> Make(uint32_t seed) {
  return std::make_unique<TEffect>(seed);
}

struct TWeatherEffectEntry {
  TWeatherKind Kind;
  TWeatherEffectMaker Maker;
};

constexpr TWeatherEffectEntry WeatherEffects[] = {
    {wkSnow, &Make<TSnow>},
    {wkRain, &Make<TRain>},
};

}  // namespace

TWeatherEffectMaker WeatherEffectMaker(int32_t kind) {
  for (const TWeatherEffectEntry& entry : WeatherEffects)
    if (entry.Kind == kind) return entry.Maker;
  return nullptr;
}

}  // namespace velmora
