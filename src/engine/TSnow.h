#pragma once
// Drifting snowflakes over the composed frame. Larger flakes fall faster, so
// the sizes read as depth. The engine points the effect at its frame bitmap,
// hands it the elapsed time and the weather values before each Step, and Step
// moves every flake and draws it.
#include <cstdint>
#include <vector>

#include "engine/TWeatherEffect.h"
#include "platform/TBitmap32.h"
#include "platform/TRandom.h"

namespace velmora {

class TSnow final : public TWeatherEffect {
public:
  struct TFlake {
    double X = 0;  // centre pixel
    double Y = 0;
    int32_t Size = 0;
    double Drift = 0;  // -1, 0 or +1: sideways per unit of fall step
  };

  static constexpr int32_t MaxCount = 1000;

  explicit TSnow(uint32_t seed = TRandom::ClockSeed()) : FRandom(seed) {}

  // Set by the owner: the target (not owned) and, before each Step, the frame's values.
  TBitmap32* Bitmap = nullptr;
  int32_t SpeedIndex = 2;  // into SpeedTable; clamped into it
  int32_t SpeedPercent = 100;
  int32_t Elapsed = 0;     // milliseconds since the previous frame
  int32_t Opacity = 10;    // tenths; treated as 0..10
  int32_t MaxSize = 8;     // largest flake; 8 until the engine hands over the weather's size

  // At most MaxCount; a negative count gives no flakes.
  void SetCount(int32_t n);
  int32_t Count() const { return FCount; }
  // Count flakes at random places on the bitmap.
  void Reset();
  // Moves every flake by Elapsed, then draws them all onto Bitmap.
  void Step();

  // The weather effect: Bitmap, SetCount and Reset; the record's speed,
  // opacity and largest size, then Move; Draw.
  void Reset(TBitmap32& target, int32_t count) override;
  void Advance(const TWeatherParam& weather, int32_t elapsed, int32_t speedPercent) override;
  void Draw() override;

  // One flake with its centre pixel at (x, y).
  void DrawFlake(int x, int y, int32_t size);
  // A blended disc of radius r: one span per row, both ends included.
  void FillDisc(int x, int y, int r, TColor32 colour);

  std::vector<TFlake>& Flakes() { return FFlakes; }
  const std::vector<TFlake>& Flakes() const { return FFlakes; }
  TRandom& Random() { return FRandom; }

private:
  // White at the alphas of one flake size: k = MaxSize - size.
  struct TFlakeAlphas {
    TColor32 Main, Rim, Size2Side, Size3Side, Size3Diagonal;
  };
  TFlakeAlphas Alphas(int64_t k) const;
  void DrawFlake(int x, int y, int32_t size, const TFlakeAlphas& alphas);
  int BitmapWidth() const { return Bitmap ? Bitmap->Width() : 0; }
  int BitmapHeight() const { return Bitmap ? Bitmap->Height() : 0; }
  void Move();

  int32_t FCount = 0;
  std::vector<TFlake> FFlakes;
  TRandom FRandom;
};

}  // namespace velmora
