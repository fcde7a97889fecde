#pragma once
// "/A": the system's own dialog to change the screen-saver password,
// "PwdChangePasswordA" of the system's "MPR.DLL", where the system has it.
#include <optional>
#include <string>

namespace velmora {

class TPasswordChange {
public:
  // The system folder's "MPR.DLL".
  static std::string SystemLibrary();

  // Loads Library and calls its "PwdChangePasswordA" for the screen saver
  // with Owner as its owner window, ignoring its result. A library that does
  // not load or lacks the function: nothing happens. Returns 0, or 1 with one
  // line on stderr when the function is there but no owner window was given.
  static int Run(const std::string& Library, std::optional<int32_t> Owner);
};

}  // namespace velmora
