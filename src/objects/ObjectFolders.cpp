/*
 * Builds folder paths as text from the executable's folder, and redirects a picture name to the
 * images folder when no regular file exists under it.
 */
#include "objects/ObjectFolders.h"

#include "os/FileAccess.h"

namespace velmora {

std::string ProgramFilesFolderOf(std::string_view exeFolder) {
  std::string folder(exeFolder);
  // Added before the search so "/opt/velmorastudio" still matches the needle, giving "/opt/"; an
  // empty folder becomes "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  const std::string needle = UpperAscii("VelmoraStudio/");
  size_t at = UpperAscii(folder).find(needle);
  if (at != std::string::npos) folder.erase(at, needle.size());
  return folder;
}

std::string ProgramFilesFolder() { return ProgramFilesFolderOf(ExeFolder()); }

std::string SharedFolder() { return ProgramFilesFolder() + "Orvane/Common/"; }

bool PictureFileExists(const std::string& path) {
  if (path.empty()) return false;
  return PathInfo(path).Kind == TFileKind::fkRegular;
}

bool ResolvePictureFileName(std::string& fileName, const std::string& imagesFolder) {
  if (PictureFileExists(fileName)) return true;
  // Joined without a separator, so imagesFolder must already end in "/".
  fileName = imagesFolder + BareFileName(fileName);
  return false;
}

}  // namespace velmora
