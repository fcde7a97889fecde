#pragma once
// A program a test runs: started with its arguments and additions to our
// environment, standard input from /dev/null, standard output and error
// collected apart (Out(), Err()) or written together into a file. It is
// waited for with or without a bound and signalled; one still running when
// the object goes is killed (SIGKILL) and reaped, so no process is left.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

class TProcess {
public:
  // argv[0]: a path, or a name looked up in PATH. env: variables set for the
  // child over ours. outputFile: standard output and error together into it
  // (created or emptied; "/dev/null" drops them); empty: each collected apart.
  // passFd: a descriptor of ours that the child gets as its descriptor 3.
  // Throws when the program cannot be started.
  explicit TProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                    const std::string& outputFile = "", int passFd = -1);
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  pid_t Pid() const { return FPid; }
  void Signal(int signal);
  bool Running();
  // The exit code (-signal when a signal ended it), or nullopt when it still
  // runs when the time is up.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  // The exit code (-signal when a signal ended it), however long it takes.
  int Wait();
  // SIGTERM, then SIGKILL when it has not ended within the grace time; the exit code.
  int Stop(std::chrono::milliseconds grace);

  // What it wrote so far to standard output and to standard error, when collected.
  std::string Out() const;
  std::string Err() const;

private:
  void Reaped(int status);

  pid_t FPid = -1;
  bool FExited = false;
  int FCode = -1;
  int FOut = -1, FErr = -1;  // the collecting in-memory files
};

}  // namespace testsupport
