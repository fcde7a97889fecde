#pragma once
// Where object pictures are looked for, and how a stored picture name is
// turned into a file that exists.
//
// On Linux there is no registry: the program files folder is always the
// fallback, the executable's folder without the first "VelmoraStudio/" (case
// ignored). Folders end in "/". Names stored in project data use "\" and may
// start with a drive letter, so the bare name of a stored path is whatever
// follows its last "\", "/" or ":".
#include <string>
#include <string_view>

namespace velmora {

// The running executable's folder, with a trailing "/".
std::string ExeFolder();
// The program files folder derived from an executable folder (the fallback rule).
std::string ProgramFilesFolderOf(std::string_view exeFolder);
// ProgramFilesFolderOf(ExeFolder()).
std::string ProgramFilesFolder();
// ProgramFilesFolder() + "Orvane/Common/".
std::string SharedFolder();

// The part after the last "\", "/" or ":" (the whole name when there is none).
std::string BareFileName(std::string_view name);
// The extension of a stored name: from its last "." after the last separator,
// dot included; empty when there is none.
std::string FileExtension(std::string_view name);
// The folder part of a name, up to and including its last "\", "/" or ":".
std::string FileFolder(std::string_view name);
// Upper-cases ASCII letters.
std::string UpperAscii(std::string_view text);

// True when a regular file (or a link to one) exists at the path; a relative
// path is taken relative to the current directory. Folders do not count.
bool PictureFileExists(const std::string& path);

// The resolution of a picture file name: kept when a file exists under it,
// else imagesFolder + its bare name (whether that exists is not checked).
// Returns whether the original name was kept.
bool ResolvePictureFileName(std::string& fileName, const std::string& imagesFolder);

}  // namespace velmora
