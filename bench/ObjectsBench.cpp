// What the object workers cost: 100 started objects (20 of them animated GIFs
// playing) ticking on their workers for one second of wall time,
// nothing drawn. Reported as CPU milliseconds of the whole process per second
// of wall time (1000 = one core busy), and ticks per object per second.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <string>
#include <thread>

#include "objects/TAnimObjects.h"
#include "objects/TObjectThread.h"

namespace {

std::string FixturePath(const std::string& name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../tests/fixtures/objects/" + name;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string HundredObjects() {
  std::string text;
  for (int i = 0; i < 100; ++i) {
    const bool gif = i % 5 == 0;
    text += "[Obj" + std::to_string(i) + "]\nObjType=" + (gif ? "GIF" : "IMG") + "\nFilename=" +
            FixturePath(gif ? "ball.gif" : (i % 2 ? "alpha.png" : "key.bmp")) + "\nMotion=" + std::to_string(i % 10) +
            "\nDirFlip=1\nAppearEffect=1\nDisplayDurationType=1\nDisplayDurationSec=3\nDisappearEffect=1\n"
            "RedisplayDelay=1\n";
  }
  return text;
}

void BM_HundredObjectsOneSecond(benchmark::State& state) {
  velmora::TAnimObjects list;
  list.SetNotifier([](const std::string&) {});
  list.LoadFromText(HundredObjects());
  for (auto& o : list.Items) {
    o->Sizes.DesignWidth = o->Sizes.OutputWidth = 1920;
    o->Sizes.DesignHeight = o->Sizes.OutputHeight = 1080;
  }
  double cpuPerWall = 0, ticksPerObject = 0;
  for (auto _ : state) {
    for (auto& o : list.Items) o->Start();
    uint64_t ticks0 = 0;
    for (auto& o : list.Items) ticks0 += o->Thread->TickCount();
    const double cpu0 = ProcessCpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpu = ProcessCpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    uint64_t ticks = 0;
    for (auto& o : list.Items) ticks += o->Thread->TickCount();
    for (auto& o : list.Items) o->Stop();
    cpuPerWall = cpu * 1000 / wall;
    ticksPerObject = double(ticks - ticks0) / 100 / wall;
  }
  state.counters["cpu_ms_per_s"] = cpuPerWall;
  state.counters["ticks_per_object_per_s"] = ticksPerObject;
}

}  // namespace

BENCHMARK(BM_HundredObjectsOneSecond)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
