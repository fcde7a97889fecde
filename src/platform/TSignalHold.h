#pragma once
// Holds back the signals that end the process (Ctrl+C, hang-up, kill, quit)
// while a temporary file or folder exists; a signal that arrived meanwhile
// takes effect once the hold ends and the old mask is back.
#include <signal.h>

namespace velmora {

class TSignalHold {
public:
  TSignalHold();
  ~TSignalHold();
  TSignalHold(const TSignalHold&) = delete;
  TSignalHold& operator=(const TSignalHold&) = delete;

private:
  sigset_t FSaved;
};

}  // namespace velmora
