#pragma once
// A project as the render and bench commands use it: read from a bare project
// file or unpacked from a saver file, with its objects stepped on the caller's
// thread from a virtual clock and every generator seeded from one number, then
// scaled to a screen size as the saver would scale it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/TClock.h"
#include "os/TSignalHold.h"
#include "platform/TRandom.h"
#include "project/TProject.h"
#include "startup/TProjectExtractor.h"

namespace velmora::tools {

struct TScreenSize {
  int Width = 0;
  int Height = 0;
};

// "WxH" with both sides from 1 to 16384.
std::optional<TScreenSize> ParseSize(const std::string& text);
// A whole number from min to max, nothing else in the text.
std::optional<long long> ParseInteger(const std::string& text, long long min, long long max);

// Where a file name stored in a project is found, as pack finds it: relative
// to the project's folder; a Windows path by its bare name in that folder.
std::filesystem::path LocateProjectFile(const std::string& stored, const std::filesystem::path& projectFolder);

// Points the objects of a project just read from projectFile at their
// pictures beside it (LocateProjectFile of each stored name, where such a
// file exists), so that a project in another folder shows its objects as it
// does in its own.
void FindPicturesBesideProject(TProject& project, const std::string& projectFile);

class TToolScene {
public:
  // The clock must outlive the scene; it drives the objects' manual stepping.
  TToolScene(TManualClock& clock, uint32_t seed);
  // Removes everything unpacked from a saver file.
  ~TToolScene();
  TToolScene(const TToolScene&) = delete;
  TToolScene& operator=(const TToolScene&) = delete;

  // Reads the file: a bare project file (starting with its magic) or a file
  // with an appended resource container. Returns false with a message in
  // Error() when the project could not be read.
  bool Load(const std::string& fileName);
  const std::string& Error() const { return FError; }

  // Removes what a saver file unpacked (also done by the destructor). Returns
  // false with a message in Error() when the private folder stays.
  bool CleanUp();

  TProject& Project() { return *FProject; }

  // Whether Ctrl+C, a hang-up, a kill or a closed output pipe has come: the
  // frame loops stop, and the signal takes effect once everything unpacked
  // is removed.
  bool Interrupted() const { return FHold.has_value() && FHold->Pending(); }

private:
  // First: held before any thread starts, released after the cleanup.
  std::optional<TSignalHold> FHold;
  TManualClock& FClock;
  TRandom FObjectSeeds;
  std::unique_ptr<TProject> FProject;
  std::unique_ptr<TProjectExtractor> FExtractor;
  std::string FError;
  bool FTellObjects = true;  // off while a saver's container is unpacked and read
};

}  // namespace velmora::tools
