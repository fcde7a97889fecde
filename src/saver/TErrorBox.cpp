#include "saver/TErrorBox.h"

#include <SDL.h>

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>

namespace velmora {

namespace {

constexpr int EndSignals[3] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t GExitCode = 1;
// The process showing a box; 0 when none is shown.
std::atomic<pid_t> GBoxParent{0};

void EndAtOnce(int) { _exit(GExitCode); }

// Runs in every child forked while a box is being shown: the box's process
// goes when its parent goes. A parent that went before the tie was made is
// seen in getppid().
void TieChildToParent() {
  const pid_t parent = GBoxParent.load();
  if (parent == 0) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
}

void RegisterForkHandler() {
  static const bool registered = pthread_atfork(nullptr, nullptr, &TieChildToParent) == 0;
  (void)registered;
}

}  // namespace

TErrorBox::TErrorBox(int ExitCode) {
  GExitCode = ExitCode;
  struct sigaction action{};
  action.sa_handler = &EndAtOnce;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(EndSignals[i], &action, &FSaved[i]);
  RegisterForkHandler();
}

TErrorBox::~TErrorBox() {
  for (int i = 0; i < 3; ++i) sigaction(EndSignals[i], &FSaved[i], nullptr);
}

bool TErrorBox::Show(const std::string& Title, const std::string& Message) {
  GBoxParent = getpid();
  const int result = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, Title.c_str(), Message.c_str(), nullptr);
  GBoxParent = 0;
  return result == 0;
}

}  // namespace velmora
