// Object definition text: the list reads it, every object is started on a
// small stage and ticked by hand through its schedule (steps of 5 ms, then
// jumps of seconds to minutes, across the wrap of the tick count), drawn,
// and written back. The pictures are fixed fixtures, so that the geometry
// read from the text meets real picture sizes.
#include <array>
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "objects/TAnimObjects.h"
#include "platform/Cp1252.h"
#include "platform/TBitmap32.h"

namespace velmora::fuzz {

namespace {

constexpr std::array<const char*, 4> GifPictures = {"objects/ball.gif", "objects/three.gif",
                                                     "objects/dispose-Previous.gif", "objects/loop-twice.gif"};
constexpr std::array<const char*, 5> StillPictures = {"objects/alpha.png", "objects/key.bmp", "pictures/jpeg-baseline.jpg",
                                                      "objects/own.gif", "objects/alpha-key.png"};
// Starts just before the tick count wraps.
constexpr uint32_t StartTicks = 0xFFFFF000u;
constexpr int FineSteps = 40;
constexpr std::array<uint32_t, 6> Jumps = {1000, 2000, 5000, 30000, 65000, 600000};

void GivePicture(TAnimObject& object) {
  const bool gif = std::string(object.ObjType()) == "GIF";
  const size_t i = size_t(object.Index);
  object.SetPictureFileName(FixtureFolder() +
                            (gif ? GifPictures[i % GifPictures.size()] : StillPictures[i % StillPictures.size()]));
}

void DrawAll(TAnimObjects& objects, TBitmap32& stage) {
  for (int32_t i = 0; i < objects.Count(); ++i) {
    TAnimObject& object = objects[i];
    const TObjectGuard guard(object);
    object.Draw(stage, guard);
  }
}

}  // namespace

int FuzzDefinition(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TAnimObjects objects;
  objects.SetNotifier({});
  objects.SetImagesFolder(FixtureFolder() + "objects/");
  objects.SetSeedSource([] { return 7u; });
  objects.SetManualStepping(true, StartTicks);
  objects.LoadFromText(Cp1252ToUtf8(text));

  TBitmap32 stage(320, 240);
  for (int32_t i = 0; i < objects.Count(); ++i) {
    TAnimObject& object = objects[i];
    GivePicture(object);
    object.Sizes = {
        .DesignWidth = 640, .DesignHeight = 480, .OutputWidth = stage.Width(), .OutputHeight = stage.Height()};
    object.Start();
  }
  uint32_t now = StartTicks;
  for (int step = 0; step < FineSteps; ++step) {
    now += TAnimObjects::StepMs;
    objects.AdvanceTo(now);
    if (step % 8 == 0) DrawAll(objects, stage);
  }
  for (uint32_t jump : Jumps) {
    now += jump;
    objects.SetManualStepping(true, now);
    now += 2 * TAnimObjects::StepMs;
    objects.AdvanceTo(now);
    DrawAll(objects, stage);
  }
  for (int32_t i = 0; i < objects.Count(); ++i) (void)objects[i].WriteDefinition();
  return 0;
}

}  // namespace velmora::fuzz
