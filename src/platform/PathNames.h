#pragma once
// Names of files as project data stores them, and the program's own folder.
//
// Names stored in project data use "\" and may start with a drive letter, so
// the bare name of a stored path is whatever follows its last "\", "/" or ":".
// Folders end in "/".
#include <string>
#include <string_view>

namespace velmora {

// The running executable's folder, with its trailing separator.
std::string ExeFolder();

// The part after the last "\", "/" or ":" (the whole name when there is none).
std::string BareFileName(std::string_view name);
// The extension of a stored name: from its last "." after the last separator,
// dot included; empty when there is none.
std::string FileExtension(std::string_view name);
// The folder part of a name, up to and including its last "\", "/" or ":".
std::string FileFolder(std::string_view name);
// Upper-cases ASCII letters.
std::string UpperAscii(std::string_view text);

}  // namespace velmora
