// velmora-tool bench: renders frames of a scene as fast as it can and prints
// the medians of the whole frame, of the wave pass, and of one plain copy of a
// frame-sized buffer measured in the same run, for scale.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>


#include "Commands.h"
#include "TArgCursor.h"
#include "ToolScene.h"
#include "engine/TWorkerPool.h"
#include "objects/TAnimObjects.h"
#include "os/TSignalHold.h"
#include "scene/TSceneRunner.h"

using namespace velmora;
using namespace velmora::tools;

namespace {

struct TBenchOptions {
  std::string File;
  long long Frames = 300;
  std::optional<TScreenSize> Size;
  int Threads = TWorkerPool::DefaultThreadCount();
  std::optional<int> ClockPos;  // draw the clock in this corner
  bool Help = false;
};

void Usage(FILE* out) {
  std::fputs(
      "Usage: velmora-tool bench FILE [OPTIONS]\n"
      "Renders frames of the project or saver FILE as fast as it can and prints the\n"
      "median frame time, wave pass time and the time of one plain frame copy.\n"
      "\n"
      "  --frames N       how many frames (1 to 1000000, default 300)\n"
      "  --size WxH       scale the project to this size first\n"
      "  --threads N      rendering threads (1 to 64, default: one per core)\n"
      "  --clock-pos N    draw the clock: 0 top left, 1 top right, 2 bottom left, 3 bottom right\n"
      "  --help           this text\n",
      out);
}

std::string Parse(const std::vector<std::string>& args, TBenchOptions& o) {
  TArgCursor arg(args);
  while (arg.Next()) {
    if (arg.IsHelp()) {
      o.Help = true;
      return {};
    }
    if (arg.Is("--frames")) {
      auto v = arg.Number(1, 1000000);
      if (!v) return "--frames needs a count from 1 to 1000000";
      o.Frames = *v;
    } else if (arg.Is("--size")) {
      auto v = arg.Value();
      o.Size = v ? ParseSize(*v) : std::nullopt;
      if (!o.Size) return "--size needs WxH";
    } else if (arg.Is("--threads")) {
      auto v = arg.Number(1, 64);
      if (!v) return "--threads needs a count from 1 to 64";
      o.Threads = static_cast<int>(*v);
    } else if (arg.Is("--clock-pos")) {
      auto v = arg.Number(0, 255);
      if (!v) return "--clock-pos needs a corner from 0 to 255";
      o.ClockPos = static_cast<int>(*v);
    } else if (std::string error = arg.TakeFile(o.File); !error.empty()) {
      return error;
    }
  }
  if (o.File.empty()) return "FILE is missing";
  return {};
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Bench(const TBenchOptions& o) {
  // Held before any thread starts, released once everything unpacked is gone.
  TSignalHold hold;
  TManualClock clock(0);
  TSceneRunner scene(ToolSceneOptions(clock, 1, o.Threads));
  try {
    scene.Open(o.File);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora-tool bench: %s\n", e.what());
    return 1;
  }
  // A size: the picture stretched over a screen of that size.
  TSceneSettings settings;
  settings.Stretch = true;
  settings.ShowClock = o.ClockPos.has_value();
  settings.ClockPos = static_cast<uint8_t>(o.ClockPos.value_or(1));
  scene.SetSettings(settings);
  if (o.Size)
    scene.Reshape(TOutputKind::okFullScreen, o.Size->Width, o.Size->Height);
  else
    scene.Reshape(TOutputKind::okPicture, 0, 0);

  std::vector<double> frameMs, wavesMs, copyMs, frameCpuMs, wavesCpuMs;
  frameMs.reserve(size_t(o.Frames));
  wavesMs.reserve(size_t(o.Frames));
  copyMs.reserve(size_t(o.Frames));
  scene.Start();
  TAnimEngine& engine = scene.Engine();
  const int width = engine.Width(), height = engine.Height();
  const size_t pixels = size_t(width) * size_t(height);
  std::vector<TColor32> from(std::max<size_t>(pixels, 1), 0x12345678u), to(from.size(), 0);
  for (long long n = 0; n < o.Frames && !hold.Pending(); ++n) {
    // The objects move between frames as their workers would; the frame's
    // own times leave that out.
    clock.Advance(TSceneRunner::FramePeriodMs);
    scene.Frame();
    frameMs.push_back(engine.LastFrameTimes().FrameMs);
    wavesMs.push_back(engine.LastFrameTimes().WavesMs);
    frameCpuMs.push_back(engine.LastFrameTimes().FrameCpuMs);
    wavesCpuMs.push_back(engine.LastFrameTimes().WavesCpuMs);

    const auto start = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), from.size() * sizeof(TColor32));
    const auto end = std::chrono::steady_clock::now();
    copyMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    from.swap(to);
  }
  const int objects = scene.Project().Objects ? scene.Project().Objects->Count() : 0;
  const int32_t weather = scene.Project().Weather.Kind;
  const bool closed = scene.Close();
  // The signal takes effect once the scene is gone.
  if (hold.Pending()) return 1;
  if (!closed) {
    std::fprintf(stderr, "velmora-tool bench: %s\n", scene.Error().c_str());
    return 1;
  }
  const double frame = Median(frameMs), waves = Median(wavesMs), copy = Median(copyMs);
  std::printf("scene %s: %dx%d, %d objects, weather kind %d, clock %s, %d thread(s), %lld frames\n", o.File.c_str(),
              width, height, objects, weather, o.ClockPos ? "on" : "off", o.Threads, o.Frames);
  std::printf("median frame %.3f ms (wave pass %.3f ms), one frame copy %.3f ms\n", frame, waves, copy);
  // On a busy machine the wall times include waiting for a core; the CPU time
  // of the rendering thread does not (nor the helpers' share of the waves).
  std::printf("median CPU of the rendering thread: frame %.3f ms, wave pass %.3f ms\n", Median(frameCpuMs),
              Median(wavesCpuMs));
  std::printf("frame_ms=%.3f waves_ms=%.3f copy_ms=%.3f ratio=%.2f\n", frame, waves, copy,
              copy > 0 ? frame / copy : 0.0);
  return 0;
}

}  // namespace

int RunBench(const std::vector<std::string>& args) {
  TBenchOptions options;
  const std::string problem = Parse(args, options);
  if (options.Help) {
    Usage(stdout);
    return 0;
  }
  if (!problem.empty()) return UsageError("bench", problem, Usage);
  return Bench(options);
}
