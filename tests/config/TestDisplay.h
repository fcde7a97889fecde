#pragma once
// A private X server for window tests: Xvfb on a display number taken from the
// process id (the next free one), optionally with openbox as window manager.
// Sets DISPLAY while it lives and stops both by their process ids.
#include <string>

#include <sys/types.h>

namespace testsupport {

class TestDisplay {
public:
  explicit TestDisplay(bool withWindowManager = false, const std::string& screen = "1280x800x24");
  ~TestDisplay();
  TestDisplay(const TestDisplay&) = delete;
  TestDisplay& operator=(const TestDisplay&) = delete;

  // ":N"
  const std::string& Name() const { return FName; }
  // Whether the server answered within its start-up time.
  bool Ready() const { return FReady; }

private:
  pid_t FServer = -1;
  pid_t FWindowManager = -1;
  std::string FName;
  bool FReady = false;
};

}  // namespace testsupport
