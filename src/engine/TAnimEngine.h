#pragma once
// The frame engine: turns a loaded project into animation frames. Each
// RenderFrame composes, bottom to top, the background with its water layers
// displaced, the animated objects in list order, rain or snow, and the clock,
// all on the wave bitmap: what is drawn over the waves is put back (see
// TUnderlay) before the next wave pass.
//
// The engine borrows the project (which must outlive it) and is driven by its
// owner: a clock gives the milliseconds between frames and the clock face's
// time, a seed (or the system clock) seeds its generator. RenderFrame
// touches no file, locks one object at a time, and allocates nothing once the
// store of the pixels under objects, particles and clock has reached its size.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/TClock.h"
#include "engine/TUnderlay.h"
#include "engine/TWeatherEffect.h"
#include "engine/TWavePass.h"
#include "platform/TBitmap32.h"
#include "platform/TClock.h"
#include "platform/TRandom.h"
#include "project/CommonConst.h"

namespace velmora {

class TProject;
class TAnimObjects;

class TAnimEngine {
public:
  // Time of the parts of the last RenderFrame in milliseconds, by the system's
  // steady clock and by the CPU time of the calling thread (for measuring
  // only; the frame never depends on it).
  struct TFrameTimes {
    double WavesMs = 0;
    double FrameMs = 0;
    double WavesCpuMs = 0;
    double FrameCpuMs = 0;
  };

  // clock: ticks between frames and the clock face's time; it must outlive the
  // engine. seed: fixed seed for every Prepare; without one each Prepare seeds
  // from the system clock.
  explicit TAnimEngine(const velmora::TClock& clock, std::optional<uint32_t> seed = std::nullopt);
  ~TAnimEngine();
  TAnimEngine(const TAnimEngine&) = delete;
  TAnimEngine& operator=(const TAnimEngine&) = delete;

  // How an owner starts the engine.
  struct TStartOptions {
    int Threads = 1;         // threads of the wave pass; every count gives the same frames
    bool ShowClock = false;  // draw the clock face
    uint8_t ClockPos = 1;    // its corner: 0 top left, 1 top right, 2 bottom left, 3 bottom right
    bool Weather = true;     // rain or snow, when the project has a weather kind
  };

  // Starts (or restarts) the engine on a project, which must outlive it or
  // the next Start: takes the project's references and speed, sizes the
  // bitmaps, builds the wave tables, starts every object, composes and
  // discards a first frame, then switches the weather on or off.
  void Start(TProject& project, const TStartOptions& options);
  // Switches the project's weather effect on (new particles) or off while running.
  void SetWeather(bool on);
  // Composes the next frame.
  void RenderFrame();
  // The frame, in the wave bitmap. Valid until the next RenderFrame, Start,
  // SetWeather or destruction.
  TBitmap32& OutputBitmap() { return FWaveBitmap; }
  // The frames from now on are composed straight in memory of the caller's
  // (Width() * Height() words, rows back to back: a window surface's pixels,
  // so that showing a frame copies nothing); the frame so far is copied
  // there. nullptr: back into memory of the engine's own (copied). The memory
  // must stay until the next call or the engine's end; a Start keeps it.
  void RenderInto(TColor32* memory) { FWaveBitmap.MovePixels(memory); }
  bool RendersIntoForeignMemory() const { return FWaveBitmap.PixelsBorrowed(); }
  // The memory given to RenderInto went away without notice: the engine
  // starts again in memory of its own, since the frames build on the one
  // before.
  void LostForeignMemory();
  // The rectangles of the frame that may differ from the frame before (they
  // may overlap): what the frame before drew over the waves and was put
  // back, the rows the wave pass writes, and what this frame drew over the
  // waves; the whole frame after Start or SetWeather. Showing only these on
  // the frame before shows this frame.
  const std::vector<TRect>& Damage() const { return FDamage; }

  // Read by the owner: the project's background (its size centres the frame).
  const TBitmap32* Background() const { return FBackground; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int32_t Speed() const { return FSpeed; }
  bool WeatherOn() const { return FWeatherOn; }
  const TBitmap32& WaveBitmap() const { return FWaveBitmap; }
  // The pixels under what the last frame drew over the waves.
  const TUnderlay& Underlay() const { return FUnderlay; }
  // The particle effect while the weather is on and its kind has one.
  const TWeatherEffect* WeatherEffect() const { return FWeather.get(); }
  TWavePass& Waves() { return FWaves; }
  uint32_t LastTick() const { return FLastTick; }
  const TFrameTimes& LastFrameTimes() const { return FTimes; }
  int ThreadCount() const { return FWaves.ThreadCount(); }
  bool ShowClock() const { return FShowClock; }
  const engine::TClock& Clock() const { return FClock; }

private:
  void SetProject(TProject& project);
  void Prepare();
  void DrawObjects();
  void StepWeather(uint32_t elapsed);
  void DrawClock();
  uint32_t NextSeed();
  TRect WaveRows() const;

  const velmora::TClock& FTimeSource;
  std::optional<uint32_t> FSeed;
  TRandom FRandom;

  TProject* FProject = nullptr;
  const TBitmap32* FBackground = nullptr;
  const TBitmap32* FAreaMask = nullptr;
  TWavePass::TWaveParams FWaveParams{};
  int32_t FSpeed = 100;
  TAnimObjects* FObjects = nullptr;
  int FWidth = 0;
  int FHeight = 0;
  // The rows the wave pass writes (empty without water), and this frame's damage.
  TRect FWaveRows;
  std::vector<TRect> FDamage;
  bool FDamageAll = true;

  TBitmap32 FWaveBitmap;
  TUnderlay FUnderlay;  // declared after the bitmap it hooks into
  TWavePass FWaves;
  uint32_t FLastTick = 0;
  bool FWeatherOn = false;
  bool FShowClock = false;
  std::unique_ptr<TWeatherEffect> FWeather;
  int32_t FWeatherKind = wkNone;  // the kind FWeather was made for
  engine::TClock FClock;
  TFrameTimes FTimes;
};

}  // namespace velmora
