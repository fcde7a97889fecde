#pragma once
// Runs the player as a person would: under an X server of its own (Xvfb,
// with or without openbox), with xdotool input and ImageMagick screenshots,
// or with SDL's dummy video and disk audio drivers. Every process started here
// is stopped again, and nothing is left in /tmp.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestSupport.h"

extern char** environ;

namespace saversession {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A child process with its own environment additions; stdout and stderr go
// to a file. Killed (SIGKILL) if still running when the object goes.
class TProcess {
public:
  // passFd: a descriptor of ours that the child gets as its descriptor 3.
  TProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
           const std::string& outputFile, int passFd = -1) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      const size_t eq = entry.find('=');
      if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : env) all[k] = v;
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : all) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp, args;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& s : argCopy) args.push_back(s.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    const int rc = posix_spawn(&FPid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  ~TProcess() {
    if (!FExited) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
  }
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  pid_t Pid() const { return FPid; }
  void Signal(int signal) { kill(FPid, signal); }
  bool Running() {
    Poll();
    return !FExited;
  }
  // The exit code, or nullopt when it did not end in time; -signal when killed.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (Running()) {
      if (Clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(10ms);
    }
    return FCode;
  }

private:
  void Poll() {
    if (FExited) return;
    int status = 0;
    if (waitpid(FPid, &status, WNOHANG) == FPid) {
      FExited = true;
      FCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
  }
  pid_t FPid = -1;
  bool FExited = false;
  int FCode = -1;
};

// An X server of its own (Xvfb picks a free display number and tells it),
// optionally with openbox; both stopped at the end. -noreset: by default the
// server resets whenever its last client leaves, and a client connecting in
// that moment (a daemon started right after another one ended) loses its
// connection and dies of SIGPIPE.
class TXSession {
public:
  TXSession(int width, int height, bool windowManager, const std::string& logFolder) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    FServer = std::make_unique<TProcess>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0",
                                 std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                                 "-noreset"},
        std::map<std::string, std::string>{}, logFolder + "/xvfb.log", fds[1]);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    FDisplay = std::stoi(number);
    const std::string name = ":" + std::to_string(FDisplay);
    const auto end = Clock::now() + 10s;
    while (testsupport::Run("DISPLAY=" + name + " xdpyinfo >/dev/null 2>&1").ExitCode != 0) {
      if (Clock::now() > end) throw std::runtime_error("Xvfb did not start on " + name);
      std::this_thread::sleep_for(50ms);
    }
    if (windowManager) {
      FWindowManager = std::make_unique<TProcess>(std::vector<std::string>{"/usr/bin/openbox"}, Env(),
                                                  logFolder + "/openbox.log");
      // openbox owns the screen once it holds the WM selection.
      const auto wmEnd = Clock::now() + 20s;
      while (Run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos) {
        if (Clock::now() > wmEnd)
          throw std::runtime_error("openbox did not start on " + Display() + ": " +
                                   testsupport::Run("cat '" + logFolder + "/openbox.log'").Output);
        std::this_thread::sleep_for(50ms);
      }
    }
  }
  ~TXSession() {
    if (FWindowManager) {
      FWindowManager->Signal(SIGTERM);
      FWindowManager->WaitExit(3s);
    }
    FServer->Signal(SIGTERM);
    FServer->WaitExit(5s);
  }

  std::string Display() const { return ":" + std::to_string(FDisplay); }
  std::map<std::string, std::string> Env() const {
    return {{"DISPLAY", Display()}, {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
  }
  // Runs a command on this display; its standard output.
  std::string Run(const std::string& command) const {
    return testsupport::Run("DISPLAY=" + Display() + " " + command + " 2>/dev/null").Output;
  }
  // The id of the first window named exactly title, waiting up to the timeout.
  std::string WaitWindow(const std::string& title, std::chrono::milliseconds timeout = 20s) const {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
      std::string out = Run("xdotool search --onlyvisible --name '^" + title + "$'");
      if (!out.empty()) return out.substr(0, out.find('\n'));
      std::this_thread::sleep_for(30ms);
    }
    return {};
  }

private:
  int FDisplay = 0;
  std::unique_ptr<TProcess> FServer;
  std::unique_ptr<TProcess> FWindowManager;
};

// RGB bytes of a picture (screenshot or PNG) by ImageMagick.
struct TRgb {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Bytes;
  uint32_t Pixel(int x, int y) const {
    const size_t i = (size_t(y) * size_t(Width) + size_t(x)) * 3;
    return uint32_t(Bytes[i]) << 16 | uint32_t(Bytes[i + 1]) << 8 | Bytes[i + 2];
  }
};

inline TRgb ReadRgb(const std::string& path, const std::string& folder) {
  TRgb out;
  const std::string raw = folder + "/pixels.rgb";
  testsupport::CommandResult size =
      testsupport::Run("/usr/bin/identify -format '%w %h' '" + path + "' 2>/dev/null");
  if (std::sscanf(size.Output.c_str(), "%d %d", &out.Width, &out.Height) != 2) return out;
  if (testsupport::Run("/usr/bin/convert '" + path + "' -alpha off -depth 8 'rgb:" + raw + "' 2>&1").ExitCode != 0)
    return TRgb{};
  out.Bytes = testsupport::ReadBytes(raw);
  std::filesystem::remove(raw);
  return out;
}

// Pixels that differ, or -1 when the sizes differ.
inline long Differences(const TRgb& a, const TRgb& b) {
  if (a.Width != b.Width || a.Height != b.Height || a.Bytes.size() != b.Bytes.size()) return -1;
  long n = 0;
  for (size_t i = 0; i < a.Bytes.size(); i += 3)
    if (a.Bytes[i] != b.Bytes[i] || a.Bytes[i + 1] != b.Bytes[i + 1] || a.Bytes[i + 2] != b.Bytes[i + 2]) ++n;
  return n;
}

// The folder of one test's player runs: a temporary folder holding "tmp",
// the player's TMPDIR (empty again after every orderly end), and a private
// "run", its XDG_RUNTIME_DIR (where the instance guard lives).
class TPlayerFolder : public testsupport::TempDir {
public:
  enum class TAudio { Dummy, Disk };  // Disk: SDL's disk driver writes "out.raw" here

  TPlayerFolder() {
    std::filesystem::create_directory(Path() / "tmp");
    std::filesystem::create_directory(Path() / "run");
    std::filesystem::permissions(Path() / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
  }

  // The player's environment: the X session's (none: SDL's dummy video
  // driver), the two folders, and the audio driver.
  std::map<std::string, std::string> Env(const TXSession* x, TAudio audio = TAudio::Dummy) const {
    std::map<std::string, std::string> env =
        x != nullptr ? x->Env()
                     : std::map<std::string, std::string>{{"SDL_VIDEODRIVER", "dummy"},
                                                          {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
    env["TMPDIR"] = *this / "tmp";
    env["XDG_RUNTIME_DIR"] = *this / "run";
    env["SDL_AUDIODRIVER"] = audio == TAudio::Disk ? "disk" : "dummy";
    if (audio == TAudio::Disk) env["SDL_DISKAUDIOFILE"] = *this / "out.raw";
    return env;
  }

  // The first frame velmora-tool renders of the saver with these options;
  // failures are reported with the tool's output.
  TRgb RenderedFrame(const std::string& saver, const std::string& options,
                     const std::string& tool = testsupport::ToolPath()) const {
    const std::string out = *this / "expected";
    std::filesystem::remove_all(out);
    const testsupport::CommandResult r =
        testsupport::Run(tool + " render '" + saver + "' --frames 1 --out '" + out + "' " + options + " 2>&1");
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    return ReadRgb(out + "/frame-0001.png", Path().string());
  }

  // Screenshots of the window (or "root") until one equals the expected
  // picture or the time is up; the differing pixels of the last one (-1: of
  // another size). VELMORA_KEEP_SHOTS=folder keeps the last screenshot of
  // each name, to look at.
  long ShotDifferences(const TXSession& x, const std::string& window, const TRgb& expected,
                       const std::string& shotName) const {
    const std::string shot = *this / shotName;
    long differences = -1;
    const auto end = Clock::now() + 8s;
    while (Clock::now() < end) {
      x.Run("/usr/bin/import -window " + window + " '" + shot + "'");
      differences = Differences(ReadRgb(shot, Path().string()), expected);
      if (differences == 0) break;
      std::this_thread::sleep_for(100ms);
    }
    if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS"))
      std::filesystem::copy_file(shot, std::filesystem::path(keep) / shotName,
                                 std::filesystem::copy_options::overwrite_existing);
    return differences;
  }
};

}  // namespace saversession
