// The container of a saver file: the marker search, the size fields, the
// header and the unpacking into a private folder, with the project loaded
// from what was unpacked (objects read, not started).
#include <exception>
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "objects/TAnimObjects.h"
#include "project/TProject.h"
#include "startup/ResourceContainer.h"
#include "startup/THeaderFile.h"
#include "startup/TProjectExtractor.h"

namespace velmora::fuzz {

int FuzzContainer(const uint8_t* data, size_t size) {
  const TMemoryFile input(data, size);
  int64_t offset = 0;
  int32_t count = 0;
  FindContainer(input.Path(), offset, count);
  ReadResourceSizes(input.Path());

  const std::string folder = ScratchFolder();
  TProject project({}, [&folder](TAnimObjects& objects) {
    objects.SetManualStepping(true, 0);
    objects.SetImagesFolder(folder + "images/");
    objects.SetSeedSource([] { return 1u; });
  });
  TProjectExtractor::TOptions options;
  options.ReadMusicKeys = true;
  options.ProgramFileName = "container";
  options.TempFolder = folder;
  TProjectExtractor extractor(project, options);
  try {
    extractor.ExtractAndLoad(input.Path());
    // What the header said, read the way the saver reads it.
    const THeaderFile header = THeaderFile::FromFile(extractor.ExtractDir() + THeaderFile::FileName);
    (void)header.MusicFile();
  } catch (const std::exception&) {
    // A refused container is a correct answer.
  }
  extractor.CleanUp();
  return 0;
}

}  // namespace velmora::fuzz
