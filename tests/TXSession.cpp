/*
 * Brings up an X server and, on request, a window manager, and returns from the constructor once
 * both answer. The display number comes first, through a pipe; the rest builds on it, since
 * commands run through the shell with DISPLAY set from Display(). The destructor stops the window
 * manager before the server it is a client of.
 */
#include "TXSession.h"

#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

std::string LogFile(const std::string& folder, const std::string& name) {
  return folder.empty() ? "/dev/null" : folder + "/" + name;
}

}  // namespace

// -noreset: by default the server resets whenever its last client leaves, and
// a client connecting in that moment (a daemon started right after another
// one ended) loses its connection and dies of SIGPIPE.
TXSession::TXSession(int width, int height, bool windowManager, const std::string& logFolder) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  FServer = std::make_unique<TProcess>(
      std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0",
                               std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                               "-noreset"},
      std::map<std::string, std::string>{}, LogFile(logFolder, "xvfb.log"), fds[1]);
  // Our copy of the writing end must go: with it open, the read below would never see the end of
  // the pipe if the server died without a number.
  close(fds[1]);
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // After a throw here ~TXSession does not run, but FServer is destroyed as a member, and
  // ~TProcess kills what still runs.
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  // Sent 99 and a newline, number is "99" and Display() gives ":99".
  FDisplay = std::stoi(number);
  const auto end = Clock::now() + std::chrono::seconds(10);
  // The number alone does not count as ready: xdpyinfo must connect, tried every 50 ms for about
  // 10 s.
  while (testsupport::Run("DISPLAY=" + Display() + " xdpyinfo >/dev/null 2>&1").ExitCode != 0) {
    if (Clock::now() > end) throw std::runtime_error("Xvfb did not start on " + Display());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (windowManager) {
    FWindowManager = std::make_unique<TProcess>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"}, Env(),
                                                LogFile(logFolder, "openbox.log"));
    // openbox owns the screen once it holds the WM selection.
    const auto wmEnd = Clock::now() + std::chrono::seconds(20);
    while (Run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos) {
      if (Clock::now() > wmEnd)
        throw std::runtime_error("openbox did not start on " + Display() + ": " +
                                 (logFolder.empty() ? "" : ReadText(LogFile(logFolder, "openbox.log"))));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

TXSession::~TXSession() {
  if (FWindowManager) FWindowManager->Stop(std::chrono::seconds(3));
  FServer->Stop(std::chrono::seconds(5));
}

std::map<std::string, std::string> TXSession::Env() const {
  return {{"DISPLAY", Display()}, {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
}

std::string TXSession::Run(const std::string& command) const {
  return testsupport::Run("DISPLAY=" + Display() + " " + command + " 2>/dev/null").Output;
}

std::string TXSession::WaitWindow(const std::string& title, std::chrono::milliseconds timeout) const {
  const auto end = Clock::now() + timeout;
  do {
    // The anchors keep a title such as "Error" from matching "Error log".
    const std::string out = Run("xdotool search --onlyvisible --name '^" + title + "$'");
    // xdotool prints one id a line; the first is taken.
    if (!out.empty()) return out.substr(0, out.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  } while (Clock::now() < end);
  return {};
}

CommandResult TXSession::Screenshot(const std::string& window, const std::string& path, const std::string& crop) const {
  return testsupport::Run("DISPLAY=" + Display() + " /usr/bin/import -window " + window +
                          (crop.empty() ? "" : " -crop " + crop) + " '" + path + "' 2>&1");
}

}  // namespace testsupport
