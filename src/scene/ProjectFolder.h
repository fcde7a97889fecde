#pragma once
// A bare project file played from its own folder, as its author keeps it: the
// names it stores for its pictures and sounds are looked for beside it.
#include <filesystem>
#include <string>

#include "project/TProject.h"

namespace velmora {

// Where a file name stored in a project is found: relative to the project's
// folder; a Windows path by its bare name in that folder.
std::filesystem::path LocateProjectFile(const std::string& Stored, const std::filesystem::path& ProjectFolder);

// Points the objects of a project just read from ProjectFile at their
// pictures beside it (LocateProjectFile of each stored name, where such a
// file exists), so that a project in another folder shows its objects as it
// does in its own.
void FindPicturesBesideProject(TProject& Project, const std::string& ProjectFile);

}  // namespace velmora
