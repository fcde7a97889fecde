/*
 * Starts a child with posix_spawnp and follows it until it is reaped. The constructor prepares
 * environment, arguments and descriptors; afterwards Running() and Wait() ask waitpid and hand the
 * status to Reaped(), which sets FExited and FCode. FExited then keeps the methods from signalling
 * or waiting for FPid again, since the system may have given that number to another process. Out()
 * and Err() read the in-memory files and work while the child still runs.
 */
#include "TProcess.h"

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

// An in-memory file that collects one output stream (nothing left on disk).
int CollectingFile(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error(std::string("memfd_create failed for ") + name);
  return fd;
}

std::string Contents(int fd) {
  std::string text;
  if (fd < 0) return text;
  char buffer[65536];
  off_t at = 0;
  ssize_t n;
  // pread leaves the file offset alone: the child writes through a duplicate sharing that offset,
  // and a plain read would move its writing position.
  while ((n = pread(fd, buffer, sizeof buffer, at)) > 0) {
    text.append(buffer, size_t(n));
    at += n;
  }
  return text;
}

}  // namespace

TProcess::TProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                   const std::string& outputFile, int passFd) {
  if (argv.empty()) throw std::runtime_error("no program to start");
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Ours come first, so a name in env replaces our value instead of appearing twice.
  for (const auto& [k, v] : env) all[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : all) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  // The pointers lead into envStrings, which must not grow from here on.
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (std::string& s : argCopy) args.push_back(s.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outputFile.empty()) {
    FOut = CollectingFile("stdout");
    FErr = CollectingFile("stderr");
    posix_spawn_file_actions_adddup2(&actions, FOut, 1);
    posix_spawn_file_actions_adddup2(&actions, FErr, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // One shared open file, so the two streams follow one offset and do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
  const int rc = posix_spawnp(&FPid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // A throwing constructor gets no destructor call, so the files are closed here.
    if (FOut >= 0) close(FOut);
    if (FErr >= 0) close(FErr);
    throw std::runtime_error("cannot start " + argv[0]);
  }
}

TProcess::~TProcess() {
  if (!FExited) {
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  if (FOut >= 0) close(FOut);
  if (FErr >= 0) close(FErr);
}

void TProcess::Signal(int signal) {
  if (!FExited) kill(FPid, signal);
}

void TProcess::Reaped(int status) {
  FExited = true;
  // An exit with 3 gives 3, an end by SIGTERM (15) gives -15.
  FCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

bool TProcess::Running() {
  int status = 0;
  if (!FExited && waitpid(FPid, &status, WNOHANG) == FPid) Reaped(status);
  return !FExited;
}

std::optional<int> TProcess::WaitExit(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (Running()) {
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return FCode;
}

int TProcess::Wait() {
  // An interrupted wait is repeated; another error ends the loop, and FCode stays -1.
  while (!FExited) {
    int status = 0;
    const pid_t pid = waitpid(FPid, &status, 0);
    if (pid == FPid) Reaped(status);
    else if (pid < 0 && errno != EINTR) break;
  }
  return FCode;
}

int TProcess::Stop(std::chrono::milliseconds grace) {
  Signal(SIGTERM);
  if (const std::optional<int> code = WaitExit(grace)) return *code;
  Signal(SIGKILL);
  return Wait();
}

std::string TProcess::Out() const { return Contents(FOut); }

std::string TProcess::Err() const { return Contents(FErr); }

}  // namespace testsupport
