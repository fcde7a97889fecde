#include "os/TInstanceLock.h"

#include <windows.h>

#include "os/win32/WideText.h"

namespace velmora {

// On Windows the lock is a named semaphore, not a file: the first process to
// create it holds it, a later one finds it already there. The system destroys
// it when its last handle closes, which happens however the process ends.

std::string TInstanceLock::PathFor(const std::string& name) { return name; }

TInstanceLock::TResult TInstanceLock::Acquire(const std::string& path) {
  Release();
  HANDLE semaphore = ::CreateSemaphoreW(nullptr, 1, 1, WideFromUtf8(path).c_str());
  if (!semaphore) return TResult::lrUnavailable;  // a bad name, or an object of another kind under it
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(semaphore);
    return TResult::lrHeld;
  }
  FHandle = reinterpret_cast<intptr_t>(semaphore);
  FPath = path;
  return TResult::lrAcquired;
}

void TInstanceLock::Release() {
  if (FHandle == NoHandle) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(FHandle));
  FHandle = NoHandle;
  FPath.clear();
}

}  // namespace velmora
