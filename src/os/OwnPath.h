#pragma once
// The running program's own file.
#include <string>

namespace velmora {

// The full path of the running executable; empty when the system cannot tell.
std::string ExecutablePath();

// The characters that end a folder in a path of this system: "/" on POSIX,
// "\\" and "/" on Windows.
const char* PathSeparators();

}  // namespace velmora
