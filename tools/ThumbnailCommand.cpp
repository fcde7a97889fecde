// velmora-tool thumbnail: a PNG picture of a saver within N x N, for file
// managers (velmora.thumbnailer runs it on every saver a person browses).
//
// Up to the size of the thumbnail the project stores (at most 80 x 60) that
// picture is used as it is, made smaller when needed. Above it, which is what
// file managers ask for (128 to 512), a frame of the scene is rendered at the
// picture's own size, deterministically (a virtual clock, seed 1), and made
// smaller by halving steps that average 2 x 2 pixels, then one bilinear step:
// the stored thumbnail made larger would be blurred. Never larger than the
// picture itself. A picture of more than 16 Mpixels (above 4K) takes seconds
// and gigabytes to start: its stored thumbnail is made larger instead, as a
// thumbnailer runs on every file a person browses. No sound, no music; the
// unpacked files go again at once.
#include <algorithm>
#include <cstdio>
#include <string>

#include "Commands.h"
#include "TArgCursor.h"
#include "ToolScene.h"
#include "engine/TWorkerPool.h"
#include "platform/PngWriter.h"
#include "platform/Resize.h"
#include "os/TSignalHold.h"
#include "scene/TSceneRunner.h"

using namespace velmora;
using namespace velmora::tools;

namespace {

// The size asked when none is given: freedesktop's "large" thumbnails.
constexpr long long DefaultSize = 256;
constexpr long long MaxSize = 4096;
// The virtual moment the frame shows: the objects under way, the waves moving.
constexpr uint32_t FrameMomentMs = 1000;
// Above this many pixels of the scene's picture, the stored thumbnail.
constexpr long long MaxFramePixels = 16ll * 1024 * 1024;

struct TThumbnailOptions {
  std::string File;
  std::string Out;
  int Size = static_cast<int>(DefaultSize);
  bool Help = false;
};

void Usage(FILE* out) {
  std::fputs(
      "Usage: velmora-tool thumbnail FILE OUT.png [--size N]\n"
      "Writes a picture of the saver or project FILE, at most N x N pixels and never\n"
      "larger than the scene's own picture, as the PNG file OUT.png.\n"
      "\n"
      "  --size N   the largest side in pixels (1 to 4096, default 256)\n"
      "  --help     this text\n",
      out);
}

// Returns an error message, or empty when the arguments are complete.
std::string Parse(const std::vector<std::string>& args, TThumbnailOptions& o) {
  TArgCursor arg(args);
  std::string second;
  while (arg.Next()) {
    if (arg.IsHelp()) {
      o.Help = true;
      return {};
    }
    if (arg.Is("--size")) {
      auto v = arg.Number(1, MaxSize);
      if (!v) return "--size needs a number from 1 to 4096";
      o.Size = static_cast<int>(*v);
    } else if (o.File.empty()) {
      if (std::string error = arg.TakeFile(o.File); !error.empty()) return error;
    } else if (std::string error = arg.TakeFile(second); !error.empty()) {
      return error == "more than one FILE" ? "more than FILE and OUT.png" : error;
    }
  }
  if (o.File.empty()) return "FILE is missing";
  if (second.empty()) return "OUT.png is missing";
  o.Out = second;
  return {};
}

struct TFit {
  int Width;
  int Height;
};

// width x height with its longer side made size long, proportions kept.
TFit LongSide(int width, int height, int size) {
  if (width >= height)
    return {size, std::max(1, static_cast<int>((static_cast<long long>(height) * size + width / 2) / width))};
  return {std::max(1, static_cast<int>((static_cast<long long>(width) * size + height / 2) / height)), size};
}

// width x height made to fit within size x size, never larger.
TFit FitWithin(int width, int height, int size) {
  if (width <= size && height <= size) return {width, height};
  return LongSide(width, height, size);
}

// The picture made smaller to fit: each halving (a bilinear resize to exactly
// half, which averages 2 x 2 pixels) keeps every source pixel's share, so fine
// detail turns into its average colour instead of flickering noise.
TBitmap32 Shrunk(const TBitmap32& picture, int size) {
  const TFit fit = FitWithin(picture.Width(), picture.Height(), size);
  if (fit.Width == picture.Width() && fit.Height == picture.Height()) return ResizeBilinear(picture, fit.Width, fit.Height);
  TBitmap32 halved;
  const TBitmap32* current = &picture;
  while (current->Width() / 2 >= fit.Width && current->Height() / 2 >= fit.Height) {
    halved = ResizeBilinear(*current, current->Width() / 2, current->Height() / 2);
    current = &halved;
  }
  return ResizeBilinear(*current, fit.Width, fit.Height);
}

int Thumbnail(const TThumbnailOptions& o) {
  // Held before any thread starts, released once everything unpacked is gone.
  TSignalHold hold;
  TManualClock clock(0);
  TSceneRunner::TOptions options = ToolSceneOptions(clock, 1, TWorkerPool::DefaultThreadCount());
  // The objects' messages (a picture not found) do not stop a thumbnail.
  options.Notifier = [](const std::string&) {};
  TSceneRunner scene(options);
  TBitmap32 picture;
  try {
    scene.Open(o.File);
    const TBitmap32& stored = scene.Project().Thumbnail;
    const TBitmap32& background = scene.Project().Background;
    const TFit fromFrame = FitWithin(background.Width(), background.Height(), o.Size);
    if (!stored.Empty() && stored.Width() >= fromFrame.Width && stored.Height() >= fromFrame.Height) {
      picture = Shrunk(stored, o.Size);
    } else if (!stored.Empty() && static_cast<long long>(background.Width()) * background.Height() > MaxFramePixels) {
      const TFit larger = LongSide(stored.Width(), stored.Height(), std::max(fromFrame.Width, fromFrame.Height));
      picture = ResizeBilinear(stored, larger.Width, larger.Height);
    } else {
      TSceneSettings settings;
      settings.Sound = false;
      settings.Music = false;
      scene.SetSettings(settings);
      scene.Reshape(TOutputKind::okPicture, 0, 0);
      scene.Start();
      clock.Advance(FrameMomentMs);
      if (!hold.Pending()) scene.Frame();
      if (!hold.Pending()) picture = Shrunk(scene.Screen(), o.Size);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora-tool thumbnail: %s\n", e.what());
    scene.Close();
    return 1;
  }
  int status = 0;
  if (hold.Pending()) {
    status = 1;
  } else if (picture.Empty()) {
    std::fprintf(stderr, "velmora-tool thumbnail: %s has no picture\n", o.File.c_str());
    status = 1;
  } else {
    try {
      WritePng(picture, o.Out);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velmora-tool thumbnail: %s\n", e.what());
      status = 1;
    }
  }
  if (!scene.Close()) {
    std::fprintf(stderr, "velmora-tool thumbnail: %s\n", scene.Error().c_str());
    status = 1;
  }
  return status;
}

}  // namespace

int RunThumbnail(const std::vector<std::string>& args) {
  TThumbnailOptions options;
  const std::string problem = Parse(args, options);
  if (options.Help) {
    Usage(stdout);
    return 0;
  }
  if (!problem.empty()) return UsageError("thumbnail", problem, Usage);
  return Thumbnail(options);
}
