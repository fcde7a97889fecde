/*
 * Translates the outcome of locking the one shared file into the guard's own results, so that
 * callers can tell a running player from a lock file that cannot be used.
 */
#include "startup/TInstanceGuard.h"

namespace velmora {

std::string TInstanceGuard::LockFilePath() { return TInstanceLock::PathFor(LockName); }

TInstanceGuard::TResult TInstanceGuard::Acquire() {
  switch (FLock.Acquire(LockFilePath())) {
    case TInstanceLock::TResult::lrAcquired:
      return TResult::grAcquired;
    case TInstanceLock::TResult::lrHeld:
      return TResult::grAlreadyRunning;
    case TInstanceLock::TResult::lrUnavailable:
      break;
  }
  return TResult::grUnavailable;
}

void TInstanceGuard::Release() { FLock.Release(); }

}  // namespace velmora
