/*
 * Blocks four signals in the constructing thread and puts back the mask it saved, so both ends
 * belong on one thread.
 */
#include "platform/TSignalHold.h"

#include <pthread.h>

#include <initializer_list>

namespace velmora {

TSignalHold::TSignalHold() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, &FSaved);
}

TSignalHold::~TSignalHold() { pthread_sigmask(SIG_SETMASK, &FSaved, nullptr); }

}  // namespace velmora
