// Loading a full-screen project: a 1280 x 800 JPEG background and a mask whose
// runs cover every pixel, as the authoring tool writes them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/JpegDecoder.h"
#include "project/AreaMask.h"
#include "project/TProject.h"
#include "startup/THeaderFile.h"

using namespace velmora;

namespace {

// Times the loading of a project and, separately, its mask and JPEG decoding and the reading of a
// resource header. ProjectBytes assembles a project in memory from EncodeJpeg and FullMaskCode,
// WriteProject stores it in the temporary folder, and the load benchmark reads it back. The
// decoding benchmarks use the same two generators at the same size, so their times can be set
// against the whole load. Fixed random seeds keep the input equal between runs.
constexpr int Width = 1280;
constexpr int Height = 800;

// Writes the lowest byte first: 1280 becomes 00 05 00 00. The cast to unsigned keeps the shifts
// clear of the sign.
void PutInt(std::vector<uint8_t>& out, int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// A photo-like picture (gradients and noise) as a quality 90 JPEG.
std::vector<uint8_t> EncodeJpeg(int w, int h) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  std::mt19937 gen(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      int noise = static_cast<int>(gen() % 24);
      // The mask makes bright values wrap round: at x = 1279 with noise 23, 254 + 23 = 277 is
      // stored as 21.
      p[0] = static_cast<uint8_t>((x * 255 / w + noise) & 255);
      p[1] = static_cast<uint8_t>((y * 255 / h + noise) & 255);
      p[2] = static_cast<uint8_t>(((x + y) / 8 + noise) & 255);
    }
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  // The error manager has to be in place before jpeg_create_compress, which may already report
  // through it.
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  // A null buffer and a zero size make libjpeg allocate the output itself; the caller then owns
  // it.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set before; the quality comes after, or the
  // defaults would replace it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = &rgb[static_cast<size_t>(info.next_scanline) * w * 3];
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // The buffer and its size are final only once jpeg_finish_compress has run.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  // jpeg_destroy_compress does not release the output buffer.
  std::free(buffer);
  return out;
}

// Runs of every layer over the whole picture: a few thousand runs in all.
std::vector<int32_t> FullMaskCode(int w, int h) {
  // The picture's size comes first, then one number per run.
  std::vector<int32_t> code = {w, h};
  std::mt19937 gen(11);
  int64_t left = int64_t(w) * h;
  while (left > 0) {
    // Runs are 50 to 599 pixels long; the last is cut to what is left, so together they cover
    // exactly w * h pixels.
    int64_t length = std::min<int64_t>(left, 50 + gen() % 550);
    // The last decimal digit is the layer, 0 to 6, and the rest the length: 123 pixels of layer 4
    // become 1234.
    code.push_back(static_cast<int32_t>(length * 10 + gen() % 7));
    left -= length;
  }
  return code;
}

// The parts follow each other without padding, and the pictures and the mask are preceded by their
// size, so the order here has to match what the loader reads.
std::vector<uint8_t> ProjectBytes() {
  std::vector<uint8_t> out = {'Z', 'Q', '0', '6', '0', '6', '9', '7'};
  PutInt(out, 0);  // title
  PutInt(out, 0);  // description
  std::vector<uint8_t> thumb = EncodeJpeg(80, 60);
  PutInt(out, static_cast<int32_t>(thumb.size()));
  out.insert(out.end(), thumb.begin(), thumb.end());
  PutInt(out, 4);
  out.insert(out.end(), 4 * 32, 0);
  std::vector<int32_t> mask = FullMaskCode(Width, Height);
  // This counts numbers, whereas the pictures' sizes count bytes.
  PutInt(out, static_cast<int32_t>(mask.size()));
  for (int32_t v : mask) PutInt(out, v);
  std::vector<uint8_t> back = EncodeJpeg(Width, Height);
  PutInt(out, static_cast<int32_t>(back.size()));
  out.insert(out.end(), back.begin(), back.end());
  PutInt(out, 0);               // legacy sound
  out.insert(out.end(), 24, 0);  // weather
  return out;
}

std::string WriteProject() {
  std::string path = (std::filesystem::temp_directory_path() / "velmora-bench-project.zqp").string();
  std::vector<uint8_t> bytes = ProjectBytes();
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

void BM_LoadProject1280x800(benchmark::State& state) {
  const std::string path = WriteProject();
  const auto fileBytes = std::filesystem::file_size(path);
  TProject project;
  for (auto _ : state) {
    // A failed load stops the run instead of passing for a fast one.
    if (!project.LoadFromFile(path)) throw std::runtime_error(project.LoadError());
    benchmark::DoNotOptimize(project.AreaMask.Bits());
  }
  std::filesystem::remove(path);
  state.counters["file_kB"] = static_cast<double>(fileBytes) / 1024.0;
}
BENCHMARK(BM_LoadProject1280x800)->Unit(benchmark::kMillisecond);

void BM_DecodeAreaMask1280x800(benchmark::State& state) {
  const std::vector<int32_t> code = FullMaskCode(Width, Height);
  TBitmap32 mask;
  for (auto _ : state) {
    DecodeAreaMask(code, mask);
    benchmark::DoNotOptimize(mask.Bits());
  }
  // The first two numbers are the width and height, not runs.
  state.counters["runs"] = static_cast<double>(code.size() - 2);
}
BENCHMARK(BM_DecodeAreaMask1280x800)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
void BM_DecodeJpeg1280x800(benchmark::State& state) {
  const std::vector<uint8_t> jpeg = EncodeJpeg(Width, Height);
  for (auto _ : state) {
    TBitmap32 b = DecodeJpeg(jpeg.data(), jpeg.size());
    benchmark::DoNotOptimize(b.Bits());
  }
}
BENCHMARK(BM_DecodeJpeg1280x800)->Unit(benchmark::kMillisecond);
}  // namespace

// Reading every "Res" key of a header listing N resources: linear in N.
void BM_HeaderEveryRes(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::string text = "[Header]\r\nResCount=" + std::to_string(count) + "\r\n";
  for (int i = 0; i < count; ++i) text += "Res" + std::to_string(i) + "=obj" + std::to_string(i) + ".gif\r\n";
  for (auto _ : state) {
    // Parsing is timed together with the lookups; only building the text is left out.
    const velmora::THeaderFile header = velmora::THeaderFile::FromText(text);
    size_t total = 0;
    for (int i = 0; i < header.ResCount(); ++i) total += header.Res(i).size();
    benchmark::DoNotOptimize(total);
  }
  // Gives Complexity() the N against which it fits the growth of the times.
  state.SetComplexityN(count);
}
BENCHMARK(BM_HeaderEveryRes)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond);
