#pragma once
// Holds back the signals that end the process (Ctrl+C, hang-up, kill, quit,
// a write to a closed pipe) while a temporary file or folder exists; a
// signal that arrived meanwhile takes effect once the hold ends and the old
// state is back. Threads started during the hold inherit it.
#include <memory>

namespace velmora {

class TSignalHold {
public:
  TSignalHold();
  ~TSignalHold();
  TSignalHold(const TSignalHold&) = delete;
  TSignalHold& operator=(const TSignalHold&) = delete;

  // Whether one of the held signals has arrived: a long job stops early,
  // removes what it made, and the signal then takes effect.
  bool Pending() const;

private:
  // What the hold replaced, in the system's own terms.
  struct TSaved;
  std::unique_ptr<TSaved> FSaved;
};

}  // namespace velmora
