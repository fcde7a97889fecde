#include "scene/ProjectFolder.h"

#include "objects/TAnimObjects.h"
#include "platform/Cp1252.h"
#include "platform/PathNames.h"
#include "platform/TIniDocument.h"
#include "project/TFileLoader.h"

namespace velmora {

std::filesystem::path LocateProjectFile(const std::string& Stored, const std::filesystem::path& ProjectFolder) {
  const bool windows = Stored.find('\\') != std::string::npos || (Stored.size() >= 2 && Stored[1] == ':');
  const std::filesystem::path path = windows ? std::filesystem::path(BareFileName(Stored)) : std::filesystem::path(Stored);
  return (path.is_absolute() ? path : ProjectFolder / path).lexically_normal();
}

void FindPicturesBesideProject(TProject& Project, const std::string& ProjectFile) {
  // The stored names: the objects have already turned a name that does not
  // exist from here into one in the shared images folder.
  TFileLoader loader;
  try {
    loader.Load(ProjectFile);
  } catch (const std::exception&) {
    return;
  }
  const TIniDocument definitions(Cp1252ToUtf8(loader.ObjectsText));
  const std::filesystem::path folder = std::filesystem::path(ProjectFile).parent_path();
  TAnimObjects& objects = *Project.Objects;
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

}  // namespace velmora
