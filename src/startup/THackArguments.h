#pragma once
// XScreenSaver's arguments for a hack, anywhere on the command line:
// "-root"/"--root" (draw into the window the host hands over in
// XSCREENSAVER_WINDOW, else the root window) and "-window-id ID"/"--window-id
// ID" (draw into window ID, decimal or hexadecimal after "0x"; a settings
// preview pane passes it). Either one puts the player into hack mode. Pure:
// it looks only at the arguments and the value of XSCREENSAVER_WINDOW.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class THackArguments {
public:
  explicit THackArguments(const std::vector<std::string>& Arguments);

  // One of the hack options is on the command line.
  bool HackMode() const { return FRoot || FWindowIdGiven; }
  // "--window-id" was given: the host is a settings preview pane.
  bool WindowIdGiven() const { return FWindowIdGiven; }
  // The arguments that are not hack options, in their order.
  const std::vector<std::string>& Others() const { return FOthers; }
  // Empty, or a one-line message about an option without a usable value.
  const std::string& Error() const { return FError; }

  // The window to draw into: the one "--window-id" names, else the one in
  // XSCREENSAVER_WINDOW (pass its value or nullptr), else 0 for the root
  // window. nullopt (with Message set) when XSCREENSAVER_WINDOW is set but is
  // not a window id.
  std::optional<unsigned long> TargetWindow(const char* XScreenSaverWindow, std::string& Message) const;

  // A window id: decimal digits, or hexadecimal digits after "0x" or "0X";
  // not 0 and at most 32 bits.
  static std::optional<unsigned long> ParseWindowId(const std::string& Text);

private:
  bool FRoot = false;
  bool FWindowIdGiven = false;
  unsigned long FWindowId = 0;
  std::vector<std::string> FOthers;
  std::string FError;
};

}  // namespace velmora
