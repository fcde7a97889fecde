#pragma once
// Falling rain streaks over the composed frame. The engine points the effect
// at its frame bitmap, hands it the elapsed time and the weather values before
// each Step, and Step moves every drop and draws it as two blended lines.
#include <cstdint>
#include <vector>

#include "engine/TWeatherEffect.h"
#include "platform/TBitmap32.h"
#include "platform/TRandom.h"

namespace velmora {

class TRain final : public TWeatherEffect {
public:
  struct TDrop {
    double X = 0;            // top end of the streak
    double Y = 0;
    int32_t Depth = 2;       // 2..4: deeper drops fall faster, brighter and longer
    int32_t LengthFactor = 1;  // 1..4
  };

  static constexpr int32_t MaxCount = 1000;
  static constexpr int32_t MinDepth = 2;
  static constexpr int32_t MaxDepth = 4;

  explicit TRain(uint32_t seed = TRandom::ClockSeed()) : FRandom(seed) {}

  // Set by the owner: the target (not owned) and, before each Step, the frame's values.
  TBitmap32* Bitmap = nullptr;
  int32_t SpeedIndex = 2;     // into SpeedTable; clamped into it
  int32_t Elapsed = 0;        // milliseconds since the previous frame
  int32_t SpeedPercent = 100;
  int32_t Angle = 90;         // degrees: 180 - the weather's SizeOrAngle
  int32_t StreakLength = 10;  // tenths of the normal length
  int32_t Opacity = 10;       // tenths; treated as 0..10

  // At most MaxCount; a negative count gives no drops.
  void SetCount(int32_t n);
  int32_t Count() const { return FCount; }
  // Count drops at random places on the bitmap.
  void Reset();
  // Moves every drop by Elapsed, then draws them all onto Bitmap.
  void Step();

  // The weather effect: Bitmap, SetCount and Reset; the record's speed,
  // streak length, opacity and slant (Angle = 180 - SizeOrAngle), then Move; Draw.
  void Reset(TBitmap32& target, int32_t count) override;
  void Advance(const TWeatherParam& weather, int32_t elapsed, int32_t speedPercent) override;
  void Draw() override;

  std::vector<TDrop>& Drops() { return FDrops; }
  const std::vector<TDrop>& Drops() const { return FDrops; }
  TRandom& Random() { return FRandom; }

private:
  int BitmapWidth() const { return Bitmap ? Bitmap->Width() : 0; }
  int BitmapHeight() const { return Bitmap ? Bitmap->Height() : 0; }
  void Move();
  void DrawDrop(const TDrop& drop, double slope, long double lengthScale);

  int32_t FCount = 0;
  std::vector<TDrop> FDrops;
  TRandom FRandom;
  // Tail and head colours by depth, set at the start of each Draw.
  TColor32 FTailColour[MaxDepth - MinDepth + 1] = {};
  TColor32 FHeadColour[MaxDepth - MinDepth + 1] = {};
};

}  // namespace velmora
