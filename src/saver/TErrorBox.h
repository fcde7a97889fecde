#pragma once
// The message box that tells a set-up error. SDL draws it in a process of its
// own, forked without a new program, and waits for it; a signal handler that
// only notes the signal would leave the process hanging in that wait. While a
// TErrorBox exists, SIGTERM, SIGINT and SIGHUP therefore end the process at
// once with the given exit code, and the box's process is tied to this one:
// it is killed when this process ends, however it ends (SIGKILL included).
// Whatever must not outlive the process, or must not be inherited by the
// box's process (files, the instance guard), is to be given up before.
#include <signal.h>

#include <string>

namespace velmora {

class TErrorBox {
public:
  explicit TErrorBox(int ExitCode);
  ~TErrorBox();
  TErrorBox(const TErrorBox&) = delete;
  TErrorBox& operator=(const TErrorBox&) = delete;

  // Shows the message and waits until the user closes the box. False when
  // no box could be shown (no display).
  bool Show(const std::string& Title, const std::string& Message);

private:
  struct sigaction FSaved[3];
};

}  // namespace velmora
