#pragma once
// Where object pictures are looked for, and how a stored picture name is
// turned into a file that exists.
//
// On Linux there is no registry: the program files folder is always the
// fallback, the executable's folder without the first "VelmoraStudio/" (case
// ignored). Folders end in "/".
#include <string>
#include <string_view>

#include "platform/PathNames.h"

namespace velmora {

// The program files folder derived from an executable folder (the fallback rule).
std::string ProgramFilesFolderOf(std::string_view exeFolder);
// ProgramFilesFolderOf(ExeFolder()).
std::string ProgramFilesFolder();
// ProgramFilesFolder() + "Orvane/Common/".
std::string SharedFolder();

// True when a regular file (or a link to one) exists at the path; a relative
// path is taken relative to the current directory. Folders do not count.
bool PictureFileExists(const std::string& path);

// The resolution of a picture file name: kept when a file exists under it,
// else imagesFolder + its bare name (whether that exists is not checked).
// Returns whether the original name was kept.
bool ResolvePictureFileName(std::string& fileName, const std::string& imagesFolder);

}  // namespace velmora
