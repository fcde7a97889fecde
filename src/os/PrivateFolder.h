#pragma once
// The folders a program unpacks into: the system's temporary folder and
// folders only this user can enter.
#include <string>

namespace velmora {

// TMPDIR when set, else XDG_RUNTIME_DIR, else /tmp; with a trailing "/".
std::string TempRoot();

// Creates the folder private to this user, or accepts an existing one only
// when it is a real folder (not a link) of this user that no one else may
// enter. Throws std::runtime_error naming the folder and the reason.
void MakePrivateFolder(const std::string& path);

// A new, uniquely named private folder "velmora-XXXXXX" under parent, with a
// trailing "/". Throws std::runtime_error naming parent and the reason.
std::string MakeFreshFolder(const std::string& parent);

}  // namespace velmora
