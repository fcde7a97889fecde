#pragma once
// An X server of a test's own: Xvfb on a free display (the server picks the
// number and tells it), optionally with openbox as window manager; both are
// stopped by their process ids when the object goes. Commands, window
// searches and screenshots run on its display.
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "TProcess.h"
#include "TestSupport.h"

namespace testsupport {

class TXSession {
public:
  // logFolder: where the server's and the window manager's output go
  // (xvfb.log, openbox.log); dropped when empty. Throws when the server or
  // the window manager does not come up.
  TXSession(int width, int height, bool windowManager, const std::string& logFolder = "");
  ~TXSession();
  TXSession(const TXSession&) = delete;
  TXSession& operator=(const TXSession&) = delete;

  // ":N"
  std::string Display() const { return ":" + std::to_string(FDisplay); }
  // What a program on this display needs: DISPLAY, and no session bus (a
  // program without one would start a bus daemon that outlives it).
  std::map<std::string, std::string> Env() const;
  // Runs a command on this display; its standard output (its errors dropped).
  std::string Run(const std::string& command) const;
  // The id of the first visible window named exactly `title`, looking at
  // least once and then until the timeout; empty when none came.
  std::string WaitWindow(const std::string& title,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // A screenshot of a window ("root": the screen) into `path` by ImageMagick,
  // cut to `crop` (WxH+X+Y) when given; ImageMagick's status and messages.
  CommandResult Screenshot(const std::string& window, const std::string& path, const std::string& crop = "") const;

private:
  int FDisplay = 0;
  std::unique_ptr<TProcess> FServer;
  std::unique_ptr<TProcess> FWindowManager;
};

}  // namespace testsupport
