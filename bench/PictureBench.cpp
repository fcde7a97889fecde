// Reading and writing full-screen pictures: a photo-like 1920 x 1080 frame
// written by WritePng and read back by the PNG reader, and a 512 x 512 GIF.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "platform/PictureFile.h"
#include "platform/PictureLoader.h"
#include "platform/PngReader.h"
#include "platform/PngWriter.h"
#include "platform/TGifImage.h"

using namespace velmora;

namespace {

// Gradients with a little noise, as a rendered scene looks.
TBitmap32 Frame(int width, int height) {
  TBitmap32 frame(width, height);
  std::mt19937 gen(11);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int noise = int(gen() % 12);
      frame.SetPixel(x, y, Color32(uint8_t(x * 255 / width + noise), uint8_t(y * 255 / height), uint8_t(noise * 8)));
    }
  return frame;
}

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(getpid()) + "-" + name))
      .string();
}

}  // namespace

static void BM_WritePng1920x1080(benchmark::State& state) {
  const TBitmap32 frame = Frame(1920, 1080);
  const std::string path = TempPath("frame.png");
  for (auto _ : state) WritePng(frame, path);
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_WritePng1920x1080)->Unit(benchmark::kMillisecond);

static void BM_ReadPng1920x1080(benchmark::State& state) {
  const std::string path = TempPath("read.png");
  WritePng(Frame(1920, 1080), path, TPngAlpha::Keep);
  const std::vector<uint8_t> bytes = ReadPictureFile(path);
  std::filesystem::remove(path);
  for (auto _ : state) benchmark::DoNotOptimize(ReadPng(bytes.data(), bytes.size()));
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_ReadPng1920x1080)->Unit(benchmark::kMillisecond);
