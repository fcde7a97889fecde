// velmora-tool render: frames of a scene written as PNG files, deterministic.
//
// A virtual millisecond clock advances by --step per frame; the objects are
// ticked on this thread in 5 ms steps of that clock and their GIF frames are
// played on it; every generator is seeded from --seed; the clock face shows a
// fixed local time that runs with the virtual clock. Same arguments, same bytes.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>


#include "Commands.h"
#include "TArgCursor.h"
#include "ToolScene.h"
#include "engine/TWorkerPool.h"
#include "platform/PngWriter.h"
#include "os/TSignalHold.h"
#include "scene/TSceneRunner.h"

using namespace velmora;
using namespace velmora::tools;

namespace {

// The optional fields keep "not given" apart from every value the user can type, and Render
// branches on that: no speed is passed on as no speed, and a time or a position, once given, turns
// the clock on.
struct TRenderOptions {
  std::string File;
  // 0 is a count Parse accepts, so only a negative value can mean that --frames was never given.
  long long Frames = -1;
  std::string OutDir;
  long long Step = TSceneRunner::FramePeriodMs;
  long long Seed = 1;
  std::optional<TScreenSize> Size;
  std::optional<TScreenSize> Window;
  bool Stretch = false;
  bool Proportional = false;
  std::optional<long long> Speed;
  std::optional<TTimeOfDay> Time;
  std::optional<long long> ClockPos;
  int Threads = TWorkerPool::DefaultThreadCount();
  bool Help = false;
};

void Usage(FILE* out) {
  std::fputs(
      "Usage: velmora-tool render FILE --frames N --out DIR [OPTIONS]\n"
      "Renders N frames of the project or saver FILE into DIR as frame-0001.png, ...\n"
      "The same arguments give the same bytes.\n"
      "\n"
      "  --frames N          how many frames (0 to 1000000)\n"
      "  --out DIR           the folder for the frames (created when missing)\n"
      "  --step MS           virtual milliseconds from one frame to the next (default 32)\n"
      "  --seed S            seed of every random generator (default 1)\n"
      "  --size WxH          full screen of this size (default: the picture's own size)\n"
      "  --window WxH        a window of this client size instead (no clock)\n"
      "  --stretch           scale the picture to the screen or window\n"
      "  --proportional      with --stretch, keep the picture's proportions\n"
      "  --speed PERCENT     play at this speed (1 to 100000)\n"
      "  --time HH:MM:SS     show the clock, starting at this time of day\n"
      "  --clock-pos N       show the clock: 0 top left, 1 top right, 2 bottom left, 3 bottom right\n"
      "  --threads N         rendering threads (1 to 64, default: one per core)\n"
      "  --help              this text\n",
      out);
}

std::optional<TTimeOfDay> ParseTime(const std::string& text) {
  int h = 0, m = 0, s = 0;
  char tail = 0;
  // The trailing %c matches only when something follows the seconds, which raises the count to 4
  // and rejects the text: "12:30:45" gives 3, "12:30:455" gives 4. Each field takes at most two
  // characters, so "1:2:3" passes as well.
  if (std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &tail) != 3) return std::nullopt;
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
  return TTimeOfDay{h, m, s, 0};
}

// Returns an error message, or empty when the arguments are complete.
std::string Parse(const std::vector<std::string>& args, TRenderOptions& o) {
  TArgCursor arg(args);
  while (arg.Next()) {
    if (arg.IsHelp()) {
      // Help ends parsing at once, so the checks for missing arguments below are skipped and
      // "render --help" alone is no error. A bad option standing before it is still reported
      // first.
      o.Help = true;
      return {};
    }
    if (arg.Is("--frames")) {
      auto v = arg.Number(0, 1000000);
      if (!v) return "--frames needs a count from 0 to 1000000";
      o.Frames = *v;
    } else if (arg.Is("--out")) {
      auto v = arg.Value();
      if (!v || v->empty()) return "--out needs a folder";
      o.OutDir = *v;
    } else if (arg.Is("--step")) {
      auto v = arg.Number(0, 3600000);
      if (!v) return "--step needs milliseconds from 0 to 3600000";
      o.Step = *v;
    } else if (arg.Is("--seed")) {
      auto v = arg.Number(0, 4294967295LL);
      if (!v) return "--seed needs a number from 0 to 4294967295";
      o.Seed = *v;
    } else if (arg.Is("--size")) {
      auto v = arg.Value();
      // A missing value and a malformed one both leave Size empty, so the one test below covers
      // both. A repeated option replaces the earlier value.
      o.Size = v ? ParseSize(*v) : std::nullopt;
      if (!o.Size) return "--size needs WxH";
    } else if (arg.Is("--window")) {
      auto v = arg.Value();
      o.Window = v ? ParseSize(*v) : std::nullopt;
      if (!o.Window) return "--window needs WxH";
    } else if (arg.Is("--stretch")) {
      o.Stretch = true;
    } else if (arg.Is("--proportional")) {
      o.Proportional = true;
    } else if (arg.Is("--speed")) {
      auto v = arg.Number(1, 100000);
      if (!v) return "--speed needs a percentage from 1 to 100000";
      o.Speed = *v;
    } else if (arg.Is("--time")) {
      auto v = arg.Value();
      o.Time = v ? ParseTime(*v) : std::nullopt;
      if (!o.Time) return "--time needs HH:MM:SS";
    } else if (arg.Is("--clock-pos")) {
      // The upper bound is the largest value the uint8_t cast in Render can hold.
      auto v = arg.Number(0, 255);
      if (!v) return "--clock-pos needs a number from 0 to 255";
      o.ClockPos = *v;
    } else if (arg.Is("--threads")) {
      auto v = arg.Number(1, 64);
      if (!v) return "--threads needs a count from 1 to 64";
      o.Threads = static_cast<int>(*v);
    } else if (std::string error = arg.TakeFile(o.File); !error.empty()) {
      // TakeFile is tried last, when no option matched; it reports an unknown option or a second
      // file, and otherwise stores the argument as FILE.
      return error;
    }
  }
  if (o.File.empty()) return "FILE is missing";
  if (o.Frames < 0) return "--frames is missing";
  if (o.OutDir.empty()) return "--out is missing";
  // OutputKind and the size choice in Render both test Size first, so without this check a
  // --window given as well would be dropped silently.
  if (o.Size && o.Window) return "--size and --window exclude each other";
  return {};
}

// The local time of day Elapsed milliseconds after Start, on a 24-hour dial.
TTimeOfDay TimeAfter(const TTimeOfDay& start, uint64_t elapsed) {
  const uint64_t dayMs = 24ull * 3600 * 1000;
  // Everything is turned into milliseconds since midnight, so the wrap is a single remainder:
  // 23:59:59.000 plus 1500 gives 86400500, which modulo 86400000 is 500, or 00:00:00.500.
  uint64_t ms = (uint64_t(start.Hour) * 3600 + uint64_t(start.Minute) * 60 + uint64_t(start.Second)) * 1000 +
                uint64_t(start.Millisecond);
  ms = (ms + elapsed) % dayMs;
  return TTimeOfDay{int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000)};
}

std::string FramePath(const std::string& dir, long long n) {
  char name[32];
  // Four digits are a minimum, not a limit: frame 7 is frame-0007.png and frame 10000 is
  // frame-10000.png. The largest count Parse allows, 1000000, fits the buffer easily.
  std::snprintf(name, sizeof(name), "frame-%04lld.png", n);
  return (std::filesystem::path(dir) / name).string();
}

// The scene as the saver plays it: full screen (--size), windowed (--window)
// or the picture alone, each frame one step of the virtual clock.
TOutputKind OutputKind(const TRenderOptions& o) {
  if (o.Size) return TOutputKind::okFullScreen;
  if (o.Window) return TOutputKind::okWindowed;
  return TOutputKind::okPicture;
}

int Render(const TRenderOptions& o) {
  // Held before any thread starts, released once everything unpacked is gone:
  // a signal stops the frames and then takes effect.
  TSignalHold hold;
  // Declared before the scene that is built with it, so it is destroyed after the scene.
  TManualClock clock(0);
  const TTimeOfDay startTime = o.Time.value_or(TTimeOfDay{});
  clock.SetTimeOfDay(startTime);

  // Parse limits the seed to 4294967295, so the cast to 32 bits loses nothing.
  TSceneRunner scene(ToolSceneOptions(clock, static_cast<uint32_t>(o.Seed), o.Threads));
  try {
    scene.Open(o.File);
  } catch (const std::exception& e) {
    // Opening comes before the output folder is made, so a file that cannot be read leaves no new
    // folder behind.
    std::fprintf(stderr, "velmora-tool render: %s\n", e.what());
    return 1;
  }
  TSceneSettings settings;
  settings.Speed = o.Speed ? std::optional<int32_t>(static_cast<int32_t>(*o.Speed)) : std::nullopt;
  settings.Stretch = o.Stretch;
  settings.Proportional = o.Proportional;
  // Either option alone shows the clock; --time without --clock-pos uses position 1, top right.
  settings.ShowClock = o.Time.has_value() || o.ClockPos.has_value();
  settings.ClockPos = static_cast<uint8_t>(o.ClockPos.value_or(1));
  scene.SetSettings(settings);
  // With neither --size nor --window the size stays 0 by 0 and goes along with okPicture, the
  // picture's own size.
  const TScreenSize size = o.Size ? *o.Size : o.Window ? *o.Window : TScreenSize{};
  scene.Reshape(OutputKind(o), size.Width, size.Height);

  std::error_code error;
  // A folder that already exists is not an error here; frames in it with the same names are
  // written again.
  std::filesystem::create_directories(o.OutDir, error);
  if (error) {
    std::fprintf(stderr, "velmora-tool render: cannot make %s: %s\n", o.OutDir.c_str(), error.message().c_str());
    return 1;
  }

  int status = 0;
  scene.Start();
  uint64_t elapsed = 0;
  for (long long n = 1; n <= o.Frames; ++n) {
    // Tested between frames, so the PNG in progress is finished before the loop stops. The status
    // of 1 also suppresses the summary line.
    if (hold.Pending()) {
      status = 1;
      break;
    }
    // The clock moves before the frame is drawn, so frame n shows the time n times --step: with 32
    // ms, frame 1 stands at 32 and frame 3 at 96. A step of 0 keeps the clock still.
    clock.Advance(static_cast<uint32_t>(o.Step));
    // The sum needs 64 bits: 1000000 frames of 3600000 ms make 3600000000000 ms.
    elapsed += static_cast<uint64_t>(o.Step);
    // The time of day is set apart from the millisecond clock and has to follow it on each frame,
    // or the clock face would stand still.
    clock.SetTimeOfDay(TimeAfter(startTime, elapsed));
    scene.Frame();
    try {
      WritePng(scene.Screen(), FramePath(o.OutDir, n));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velmora-tool render: %s\n", e.what());
      status = 1;
      break;
    }
  }
  // After --frames 0 the loop has not run, and the size printed is that of the screen as Start
  // left it.
  if (status == 0) {
    const TBitmap32& last = scene.Screen();
    std::printf("%lld frames of %dx%d written to %s\n", o.Frames, last.Width(), last.Height(), o.OutDir.c_str());
  }
  // Reached after a full run and after an early stop alike. A failure here turns the result into 1
  // even when all frames were written.
  if (!scene.Close()) {
    std::fprintf(stderr, "velmora-tool render: %s\n", scene.Error().c_str());
    status = 1;
  }
  return status;
}

}  // namespace

int RunRender(const std::vector<std::string>& args) {
  TRenderOptions options;
  const std::string problem = Parse(args, options);
  if (options.Help) {
    Usage(stdout);
    return 0;
  }
  // Exit codes: 2 for a wrong command line, 1 for a render that failed or was interrupted, 0
  // otherwise.
  if (!problem.empty()) return UsageError("render", problem, Usage);
  return Render(options);
}
