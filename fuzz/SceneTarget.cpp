// A saver file started the way the saver starts it: unpacked, the project
// loaded, scaled to a small screen, handed to the engine, every object
// started, weather on, and a few frames rendered with the objects stepped by
// hand. Limits that only add up over many objects are reached here.
#include <exception>
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "engine/TAnimEngine.h"
#include "objects/TAnimObjects.h"
#include "platform/TClock.h"
#include "project/TProject.h"
#include "startup/TProjectExtractor.h"

namespace velmora::fuzz {

namespace {

constexpr int ScreenWidth = 96;
constexpr int ScreenHeight = 64;
constexpr int Frames = 6;
constexpr uint32_t FrameMs = 700;

}  // namespace

int FuzzScene(const uint8_t* data, size_t size) {
  const TMemoryFile input(data, size);
  const std::string folder = ScratchFolder();
  TManualClock clock(1000);
  TProject project({}, [&](TAnimObjects& objects) {
    objects.SetNotifier({});
    objects.SetClock(clock);
    objects.SetImagesFolder(folder + "images/");
    objects.SetSeedSource([] { return 3u; });
    objects.SetManualStepping(true, clock.Ticks());
  });
  TProjectExtractor::TOptions options;
  options.ProgramFileName = "scene";
  options.TempFolder = folder;
  TProjectExtractor extractor(project, options);
  try {
    extractor.ExtractAndLoad(input.Path());
  } catch (const std::exception&) {
    extractor.CleanUp();
    return 0;
  }
  project.ScaleToSize(true, ScreenWidth, ScreenHeight);
  {
    TAnimEngine engine(clock, 5u);
    TAnimEngine::TStartOptions start;
    start.ShowClock = true;
    engine.Start(project, start);
    for (int frame = 0; frame < Frames; ++frame) {
      clock.Advance(FrameMs);
      if (project.Objects) project.Objects->AdvanceTo(clock.Ticks());
      engine.RenderFrame();
    }
  }
  // The objects end before their unpacked pictures go.
  project.FreeMembers();
  extractor.CleanUp();
  return 0;
}

}  // namespace velmora::fuzz
