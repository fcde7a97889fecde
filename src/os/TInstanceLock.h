#pragma once
// An exclusive lock on a file, held by this process until Release or its end:
// the system drops it however the process ends (a crash or a kill included),
// so a dead holder never blocks the next one. Release removes the file while
// still holding the lock; an Acquire that locked a file removed meanwhile
// opens the path again.
#include <cstdint>
#include <string>

namespace velmora {

class TInstanceLock {
public:
  TInstanceLock() = default;
  ~TInstanceLock() { Release(); }
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  enum class TResult : uint8_t {
    lrAcquired,     // this process holds the lock now
    lrHeld,         // another process holds it
    lrUnavailable,  // the file could not be used (not ours, a link, no folder)
  };
  // Locks the file at path, creating it private to this user; a link or a
  // file of another user at that name is not used.
  TResult Acquire(const std::string& path);
  void Release();
  bool Held() const { return FHandle != NoHandle; }

  // Where the lock file of this name goes: the user's runtime folder, or
  // else the temporary folder with the user's id added to the name.
  static std::string PathFor(const std::string& name);

private:
  // The open lock file, as an opaque handle of the system's implementation.
  static constexpr intptr_t NoHandle = -1;
  intptr_t FHandle = NoHandle;
  std::string FPath;
};

}  // namespace velmora
