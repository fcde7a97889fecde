#pragma once
// Keeps a second player of this engine from running at the same time: every
// saver made from it locks the same file (TInstanceLock). The system drops the
// lock however the process ends (a crash or SIGKILL included), so a dead
// player never blocks the next start. An orderly end removes the file while
// still holding the lock; a start that locked a file removed meanwhile opens
// the path again.
#include <string>

#include "os/TInstanceLock.h"

namespace velmora {

class TInstanceGuard {
public:
  static constexpr const char* LockName = "ZQStndAlneScreenSaverSemaphore";

  TInstanceGuard() = default;
  ~TInstanceGuard() { Release(); }
  TInstanceGuard(const TInstanceGuard&) = delete;
  TInstanceGuard& operator=(const TInstanceGuard&) = delete;

  enum class TResult {
    grAcquired,        // this process holds the guard now
    grAlreadyRunning,  // another process holds it
    grUnavailable,     // the lock file could not be used; carry on without a guard
  };
  TResult Acquire();
  void Release();
  bool Held() const { return FLock.Held(); }

  // XDG_RUNTIME_DIR/ZQStndAlneScreenSaverSemaphore; without a runtime folder
  // the temporary folder and the name with "-" and the user id added.
  static std::string LockFilePath();

private:
  TInstanceLock FLock;
};

}  // namespace velmora
