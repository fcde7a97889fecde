#pragma once
// Holds back the signals that end the process (Ctrl+C, hang-up, kill) while a
// temporary file or folder exists; a signal that arrived meanwhile takes
// effect once the hold ends and the old mask is back.
#include <pthread.h>
#include <signal.h>

namespace velmora::tools {

class TSignalHold {
public:
  TSignalHold() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &FSaved);
  }
  ~TSignalHold() { pthread_sigmask(SIG_SETMASK, &FSaved, nullptr); }
  TSignalHold(const TSignalHold&) = delete;
  TSignalHold& operator=(const TSignalHold&) = delete;

private:
  sigset_t FSaved;
};

}  // namespace velmora::tools
