// A project file: magic, texts, the thumbnail and background JPEGs, the wave
// and weather records, the area mask code, sound slots, object definitions
// and the build text. The objects are read but not started.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "objects/TAnimObjects.h"
#include "project/TProject.h"

namespace velmora::fuzz {

int FuzzProjectFile(const uint8_t* data, size_t size) {
  const TMemoryFile input(data, size);
  const std::string images = ScratchFolder() + "images/";
  TProject project({}, [&images](TAnimObjects& objects) {
    objects.SetManualStepping(true, 0);
    objects.SetImagesFolder(images);
    objects.SetSeedSource([] { return 1u; });
  });
  if (project.LoadFromFile(input.Path())) {
    // What the front ends ask of a loaded project.
    (void)project.SoundCount();
    if (project.Background.Width() > 0 && project.Background.Width() <= 2048 && project.Background.Height() <= 2048)
      project.ScaleToSize(true, 64, 48);
  }
  return 0;
}

}  // namespace velmora::fuzz
