#include "engine/TAnimEngine.h"

#include <algorithm>
#include <chrono>

#include "objects/TAnimObject.h"
#include "objects/TAnimObjects.h"
#include "os/CpuTime.h"
#include "platform/Numerics.h"
#include "project/TProject.h"

namespace velmora {

namespace {

using TSteady = std::chrono::steady_clock;

double MsBetween(TSteady::time_point from, TSteady::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

TAnimEngine::TAnimEngine(const velmora::TClock& clock, std::optional<uint32_t> seed)
    : FTimeSource(clock), FSeed(seed), FRandom(seed.value_or(0)), FClock(clock) {}

TAnimEngine::~TAnimEngine() = default;

void TAnimEngine::Start(TProject& project, const TStartOptions& options) {
  FWaves.SetThreadCount(options.Threads);
  SetProject(project);
  FShowClock = options.ShowClock;
  FClock.ClockPos = options.ClockPos;
  Prepare();
  SetWeather(options.Weather && project.Weather.Kind > 0);
}

void TAnimEngine::SetProject(TProject& project) {
  FProject = &project;
  FBackground = &project.Background;
  FAreaMask = &project.AreaMask;
  for (size_t i = 0; i < TWavePass::LayerCount; ++i) FWaveParams[i] = &project.WaveParams[i];
  FObjects = project.Objects.get();
  FSpeed = project.Speed;
}

void TAnimEngine::Prepare() {
  // The tick the first frame measures from, and the picture's size.
  FLastTick = FTimeSource.Ticks();
  FWidth = FBackground->Width();
  FHeight = FBackground->Height();
  FWaveBitmap.SetSize(FWidth, FHeight);
  // The clock is a square whose side is an eighth of the width.
  FClock.Colour = 0xFFFFFF;
  FClock.Alpha = 180;
  if (FShowClock) {
    const int side = static_cast<int>(Round(FWidth / 8.0L));
    FClock.SetSize(side, side);
  }
  // A fresh generator and the waves from their start.
  FRandom.Seed(FSeed ? *FSeed : TRandom::ClockSeed());
  FWaves.ResetPhases();
  // The tables that depend only on the project.
  FWaves.Build(*FBackground, *FAreaMask, FWaveParams, FWaveBitmap, FRandom);
  // Every object at the output size, started.
  if (FObjects != nullptr) {
    for (int32_t i = 0; i < FObjects->Count(); ++i) {
      TAnimObject& object = (*FObjects)[i];
      object.Sizes = {.DesignWidth = FProject->DesignWidth,
                      .DesignHeight = FProject->DesignHeight,
                      .OutputWidth = FWidth,
                      .OutputHeight = FHeight};
      object.Start();
    }
  }
  // The frame composed here never reaches the screen; the wave
  // bitmap starts from the plain background, with nothing to put back.
  FUnderlay.Attach(FWaveBitmap);
  SetWeather(FWeatherOn);
  RenderFrame();
  FWaveBitmap.Assign(*FBackground);
  FUnderlay.Clear();
  FWaveRows = WaveRows();
  FDamage.reserve(64);
  FDamageAll = true;
}

// Every layer's rows, from as far above its first row as its jitter reaches.
TRect TAnimEngine::WaveRows() const {
  int top = FHeight, bottom = 0;
  for (int layer = 0; layer < static_cast<int>(TWavePass::LayerCount); ++layer) {
    if (FWaves.MinRow(layer) > FWaves.MaxRow(layer)) continue;
    top = std::min(top, FWaves.MinRow(layer) - FWaves.LayerMaxJitter(layer));
    bottom = std::max(bottom, FWaves.MaxRow(layer) + 1);
  }
  top = std::max(top, 0);
  bottom = std::min(bottom, FHeight);
  return top < bottom ? TRect{0, top, FWidth, bottom} : TRect{};
}

void TAnimEngine::LostForeignMemory() {
  if (!FWaveBitmap.PixelsBorrowed()) return;
  FWaveBitmap.AbandonPixels();
  if (FProject != nullptr) Prepare();
}

void TAnimEngine::SetWeather(bool on) {
  FWeatherOn = on;
  FDamageAll = true;
  FWeather.reset();
  if (!on || FProject == nullptr) return;
  const TWeatherParam& weather = FProject->Weather;
  if (const TWeatherEffectMaker make = WeatherEffectMaker(weather.Kind)) {
    FWeather = make(NextSeed());
    FWeatherKind = weather.Kind;
    FWeather->Reset(FWaveBitmap, weather.Count);
  }
}

void TAnimEngine::RenderFrame() {
  const TSteady::time_point start = TSteady::now();
  const double startCpu = ThreadCpuMs();
  // The unsigned difference stays small across a wrap of the tick count.
  const uint32_t now = FTimeSource.Ticks();
  const uint32_t elapsed = now - FLastTick;
  FLastTick = now;
  // What the frame before drew over the waves changes back.
  FDamage.clear();
  if (FDamageAll)
    FDamage.push_back(TRect{0, 0, FWidth, FHeight});
  else
    FDamage.insert(FDamage.end(), FUnderlay.Rects().begin(), FUnderlay.Rects().end());
  // The wave pass starts from the waves of the frame before.
  FUnderlay.Restore();
  FWaves.RenderWaves(elapsed, FSpeed);
  const TSteady::time_point waves = TSteady::now();
  const double wavesCpu = ThreadCpuMs();
  // Objects, then rain or snow, then the clock.
  DrawObjects();
  if (FWeatherOn) StepWeather(elapsed);
  if (FShowClock) DrawClock();
  if (!FDamageAll) {
    if (!FWaveRows.Empty()) FDamage.push_back(FWaveRows);
    FDamage.insert(FDamage.end(), FUnderlay.Rects().begin(), FUnderlay.Rects().end());
  }
  FDamageAll = false;
  FTimes.WavesMs = MsBetween(start, waves);
  FTimes.FrameMs = MsBetween(start, TSteady::now());
  FTimes.WavesCpuMs = wavesCpu - startCpu;
  FTimes.FrameCpuMs = ThreadCpuMs() - startCpu;
}

// First to last: later objects cover earlier ones. Each object is read and
// drawn with its own lock held, so a tick never shows half done.
void TAnimEngine::DrawObjects() {
  if (FObjects == nullptr) return;
  for (int32_t i = 0; i < FObjects->Count(); ++i) {
    TAnimObject& object = (*FObjects)[i];
    TObjectGuard guard(object);
    if (!object.State(guard).Displayed) continue;
    object.Draw(FWaveBitmap, guard);
  }
}

// The weather record is handed over on every frame, so a change shows at once;
// an effect whose kind the record no longer names stands still.
void TAnimEngine::StepWeather(uint32_t elapsed) {
  const TWeatherParam& weather = FProject->Weather;
  if (!FWeather || weather.Kind != FWeatherKind) return;
  FWeather->Advance(weather, static_cast<int32_t>(elapsed), FSpeed);
  FWeather->Draw();
}

void TAnimEngine::DrawClock() {
  if (!FClock.Drawable()) return;
  TBitmap32& output = FWaveBitmap;
  const engine::TClock::TPoint corner = FClock.Position(FWidth, FHeight);
  FClock.GrabBackground(output, corner.X, corner.Y);
  const TBitmap32& face = FClock.Render();
  face.CopyRectTo(output, corner.X, corner.Y, face.BoundsRect());
}

uint32_t TAnimEngine::NextSeed() { return static_cast<uint32_t>(FRandom.Random(0x7FFFFFFF)); }

}  // namespace velmora
