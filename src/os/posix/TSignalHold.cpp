/*
 * Blocks the held signals in the calling thread's mask and restores the earlier mask on
 * destruction, which lets a waiting signal through.
 */
#include "os/TSignalHold.h"

#include <pthread.h>
#include <signal.h>

#include <initializer_list>

namespace velmora {

namespace {

constexpr std::initializer_list<int> HeldSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

}  // namespace

struct TSignalHold::TSaved {
  sigset_t Mask;
};

TSignalHold::TSignalHold() : FSaved(std::make_unique<TSaved>()) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : HeldSignals) sigaddset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, &FSaved->Mask);
}

bool TSignalHold::Pending() const {
  sigset_t pending;
  // Asking does not consume a signal: it stays pending until the mask lets it in.
  if (sigpending(&pending) != 0) return false;
  for (int s : HeldSignals) {
    // A signal this process ignores (a background job's Ctrl+C) stops nothing.
    struct sigaction action {};
    if (sigismember(&pending, s) == 1 && sigaction(s, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) {
      return true;
    }
  }
  return false;
}

// Restoring the whole mask, not unblocking the list, keeps blocked what was blocked before the
// hold, so holds can nest.
TSignalHold::~TSignalHold() { pthread_sigmask(SIG_SETMASK, &FSaved->Mask, nullptr); }

}  // namespace velmora
