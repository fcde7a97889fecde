#include "ToolScene.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "objects/TAnimObjects.h"
#include "platform/Cp1252.h"
#include "platform/PathNames.h"
#include "platform/TIniDocument.h"
#include "project/TFileLoader.h"
#include "startup/ResourceContainer.h"

namespace velmora::tools {

namespace {

constexpr char ProjectMagic[] = "ZQ060697";

bool StartsWithProjectMagic(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  char head[sizeof(ProjectMagic) - 1] = {};
  return in.read(head, sizeof(head)) && std::string(head, sizeof(head)) == ProjectMagic;
}

}  // namespace

std::optional<long long> ParseInteger(const std::string& text, long long min, long long max) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used, 10);
  } catch (...) {
    return std::nullopt;
  }
  if (used != text.size() || value < min || value > max) return std::nullopt;
  return value;
}

std::optional<TScreenSize> ParseSize(const std::string& text) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  auto w = ParseInteger(text.substr(0, x), 1, 16384);
  auto h = ParseInteger(text.substr(x + 1), 1, 16384);
  if (!w || !h) return std::nullopt;
  return TScreenSize{static_cast<int>(*w), static_cast<int>(*h)};
}

std::filesystem::path LocateProjectFile(const std::string& stored, const std::filesystem::path& projectFolder) {
  const bool windows = stored.find('\\') != std::string::npos || (stored.size() >= 2 && stored[1] == ':');
  const std::filesystem::path path = windows ? std::filesystem::path(BareFileName(stored)) : std::filesystem::path(stored);
  return (path.is_absolute() ? path : projectFolder / path).lexically_normal();
}

void FindPicturesBesideProject(TProject& project, const std::string& projectFile) {
  // The stored names: the objects have already turned a name that does not
  // exist from here into one in the shared images folder.
  TFileLoader loader;
  try {
    loader.Load(projectFile);
  } catch (const std::exception&) {
    return;
  }
  const TIniDocument definitions(Cp1252ToUtf8(loader.ObjectsText));
  const std::filesystem::path folder = std::filesystem::path(projectFile).parent_path();
  TAnimObjects& objects = *project.Objects;
  // Object i reads the section of its own position.
  for (int32_t i = 0; i < objects.Count(); ++i) {
    TAnimObject& object = objects[i];
    if (!object.PictureFileName()) continue;
    const std::string stored = definitions.ReadString("Obj" + std::to_string(i), "Filename", "");
    if (stored.empty()) continue;
    // One that is not there either keeps the player's own resolution.
    const std::filesystem::path beside = LocateProjectFile(stored, folder);
    std::error_code ec;
    if (std::filesystem::is_regular_file(beside, ec)) object.SetPictureFileName(beside.string());
  }
}

TToolScene::TToolScene(TManualClock& clock, uint32_t seed) : FClock(clock), FObjectSeeds(seed ^ 0x5EEDF00Du) {
  FHold.emplace();
  // A saver's object definitions store the author's own picture paths, which
  // never exist here; its container supplies every picture right after
  // reading, so only what goes wrong after that is told (as the saver does).
  TNotifier toStderr = [this](const std::string& message) {
    if (FTellObjects) std::fprintf(stderr, "%s\n", message.c_str());
  };
  // Every object list the project makes is stepped by hand on the virtual
  // clock, with seeds drawn from one generator in list order.
  auto setup = [this, toStderr](TAnimObjects& objects) {
    objects.SetNotifier(toStderr);
    objects.SetClock(FClock);
    objects.SetSeedSource([this] { return static_cast<uint32_t>(FObjectSeeds.Random(0x7FFFFFFF)); });
    objects.SetManualStepping(true, FClock.Ticks());
  };
  FProject = std::make_unique<TProject>(toStderr, setup);
}

TToolScene::~TToolScene() {
  // The objects go before their unpacked pictures.
  FProject.reset();
  CleanUp();
}

bool TToolScene::Load(const std::string& fileName) {
  FError.clear();
  if (!std::ifstream(fileName, std::ios::binary)) {
    FError = "cannot open " + fileName;
    return false;
  }
  int64_t offset = 0;
  int32_t count = 0;
  if (!StartsWithProjectMagic(fileName) && FindContainer(fileName, offset, count)) {
    TProjectExtractor::TOptions options;
    options.ReadMusicKeys = false;
    // A folder of this run's own, so that runs side by side never share one.
    options.ProgramFileName = "velmora-tool-" + std::to_string(getpid());
    FExtractor = std::make_unique<TProjectExtractor>(*FProject, options);
    FTellObjects = false;
    bool loaded = true;
    try {
      FExtractor->ExtractAndLoad(fileName);
    } catch (const std::exception& e) {
      FError = fileName + ": " + e.what();
      loaded = false;
    }
    FTellObjects = true;
    if (!loaded) return false;
    if (FExtractor->ProjectFile().empty()) {
      FError = fileName + ": the container names no project file";
      return false;
    }
  } else {
    // As for a saver: the stored names are looked for beside the project
    // right after reading, so only what goes wrong after that is told.
    FTellObjects = false;
    const bool loaded = FProject->LoadFromFile(fileName);
    FTellObjects = true;
    if (!loaded) {
      FError = fileName + ": " + FProject->LoadError();
      return false;
    }
    FindPicturesBesideProject(*FProject, fileName);
  }
  if (!FProject->LoadError().empty()) {
    FError = fileName + ": " + FProject->LoadError();
    return false;
  }
  return true;
}

bool TToolScene::CleanUp() {
  bool removed = true;
  if (FExtractor) {
    try {
      FExtractor->CleanUp();
    } catch (const std::exception& e) {
      FError = e.what();
      removed = false;
    }
    FExtractor.reset();
  }
  // A signal that came meanwhile takes effect now.
  FHold.reset();
  return removed;
}

}  // namespace velmora::tools
