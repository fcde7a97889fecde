#pragma once
// The records a project stores for its water layers and its weather, and the
// speed table that the weather effects and the speed setting share.
#include <algorithm>
#include <array>
#include <cstdint>

namespace velmora {

// The first eight bytes of a project file.
inline constexpr char ProjectMagic[] = "ZQ060697";

// One water wave layer. Layer number n (1..6) of the area mask uses record n - 1.
// A new record is all zero; the file reader starts its records at ReaderDefaults().
struct TWaveParam {
  int32_t Amplitude = 0;   // pixels: largest displacement of a source position
  int32_t Frequency = 0;   // wave periods over the picture height
  int32_t WaveSpeed = 0;   // degrees per 50 ms at speed 100
  int32_t Direction = 0;   // 0..5: phase sign and wave shape
  bool HorzShift = false;  // the source column moves as well
  bool WaveOn = false;     // rows get the wave displacement
  bool Perspective = false;
  int32_t WaveLength = 0;  // degrees; the angle is taken modulo this
  int32_t Jitter = 0;      // pixels: range of the random row offset per column
  bool Reflection = false;

  static constexpr TWaveParam ReaderDefaults() {
    TWaveParam p;
    p.Amplitude = 6;
    p.Frequency = 17;
    p.WaveSpeed = 15;
    p.Direction = 1;
    p.HorzShift = false;
    p.WaveOn = true;
    p.Perspective = true;
    p.WaveLength = 360;
    p.Jitter = 0;
    p.Reflection = false;
    return p;
  }
  friend bool operator==(const TWaveParam&, const TWaveParam&) = default;
};

// Rain or snow.
// The weather kinds as project files store them; any other positive kind
// turns the weather on without an effect.
enum TWeatherKind : int32_t { wkNone = 0, wkSnow = 1, wkRain = 2 };

struct TWeatherParam {
  int32_t Kind = wkNone;    // a TWeatherKind, kept as stored
  int32_t Count = 0;        // flakes or drops; the effects use at most 1000
  int32_t SpeedIndex = 0;   // position in SpeedTable
  int32_t SizeOrAngle = 0;  // snow: largest flake size; rain: slant in degrees
  int32_t DropLength = 0;   // rain: drop length in tenths
  int32_t Opacity = 0;      // tenths
  friend bool operator==(const TWeatherParam&, const TWeatherParam&) = default;
};

// The load-time fix-ups of zero weather values, in their order. Rain keeps a
// SizeOrAngle of 0 (an angle of 180 degrees).
inline void FixUpWeather(TWeatherParam& w) {
  if (w.Opacity == 0 && w.Kind == wkSnow) w.Opacity = 9;
  if (w.Opacity == 0 && w.Kind == wkRain) w.Opacity = 6;
  if (w.SizeOrAngle == 0 && w.Kind == wkSnow) w.SizeOrAngle = 4;
}

// Speed percentages by position; position 10 is normal speed.
inline constexpr std::array<int32_t, 21> SpeedTable = {10,  20,  30,  45,  50,  60,  70,  75,  80,  90, 100,
                                                       120, 140, 160, 180, 200, 220, 240, 360, 480, 500};

// The speed percentage of a position; a position outside the table takes its nearest end.
inline int32_t SpeedEntry(int32_t index) {
  return SpeedTable[static_cast<size_t>(std::clamp<int32_t>(index, 0, SpeedTable.size() - 1))];
}

}  // namespace velmora
