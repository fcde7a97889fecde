#pragma once
// The running program's own file.
#include <string>

namespace velmora {

// The full path of the running executable; empty when the system cannot tell.
std::string ExecutablePath();

}  // namespace velmora
