/*
 * Runs the X server and the optional window manager as child processes and polls until each one
 * responds. The constructor starts the server, publishes its name in DISPLAY and only then starts
 * the window manager, which finds the server through that variable. A server that does not start
 * raises no exception; it leaves FReady false.
 */
#include "config/TestDisplay.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

pid_t Spawn(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 1);
    dup2(devnull, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Leaves the child without running the exit handlers or flushing the stdio buffers copied from
    // the parent.
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  // Covers a process never started or a failed fork; kill with -1 would signal every process it
  // may reach.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    // Polls for about 2 seconds (200 x 10 ms) before SIGKILL; waitpid also reaps the child.
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

bool Answers(const std::string& name) {
  Display* d = XOpenDisplay(name.c_str());
  if (!d) return false;
  XCloseDisplay(d);
  return true;
}

// Whether a window manager has announced itself on the root window.
bool HasWindowManager(const std::string& name) {
  Display* d = XOpenDisplay(name.c_str());
  if (!d) return false;
  Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A missing property still returns Success, so only a count above zero proves the announcement.
  bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format,
                                  &count, &after, &data) == Success &&
               count > 0;
  if (data) XFree(data);
  XCloseDisplay(d);
  return found;
}

}  // namespace

TestDisplay::TestDisplay(bool withWindowManager, const std::string& screen) {
  // Process id 12345 gives 100 + 345, display :445, unless a lock file or socket already claims
  // it.
  int number = 100 + static_cast<int>(getpid() % 800);
  while (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock") ||
         std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
    ++number;
  FName = ":" + std::to_string(number);
  // -noreset: no server reset when the last client leaves, which would drop a
  // client connecting in that moment.
  FServer = Spawn({"Xvfb", FName, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
  for (int i = 0; i < 500 && !FReady; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    FReady = Answers(FName);
  }
  setenv("DISPLAY", FName.c_str(), 1);
  if (FReady && withWindowManager) {
    FWindowManager = Spawn({"openbox", "--sm-disable"});
    for (int i = 0; i < 500 && !HasWindowManager(FName); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TestDisplay::~TestDisplay() {
  Stop(FWindowManager);
  Stop(FServer);
}

}  // namespace testsupport
