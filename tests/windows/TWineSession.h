#pragma once
// A Wine prefix of a test's own on an X server of its own, for end-to-end
// tests of Windows programs: the prefix boots in a temporary folder with
// WINEDEBUG=-all and the X11 driver's Managed=N (so that windows close
// without a stall when no window manager runs), programs start in it as
// TProcess (waited for with a bound, screenshots and xdotool through X()),
// and the wineserver and the X server are stopped however the test ends.
//
//   VELMORA_REQUIRE_WINE({engine});          // skipped (failed in CI) without it
//   testsupport::TWineSession wine(800, 600, false, dir.Path());
//   auto saver = wine.Start({dir / "Lake.scr", "/S"}, dir / "saver.log");
//   wine.X().WaitWindow("Lake"); wine.X().Screenshot("root", shot);
//   wine.X().Run("xdotool key space"); saver->WaitExit(60s);
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TProcess.h"
#include "TXSession.h"

namespace testsupport {

class TWineSession {
public:
  // Why Wine tests cannot run here: a file of `files` (the Windows build's
  // programs) missing, or Wine, Xvfb, xdotool or ImageMagick not installed.
  // Empty when they can.
  static std::string Missing(const std::vector<std::filesystem::path>& files);
  // Whether a test that cannot run must fail rather than be skipped: where
  // VELMORA_REQUIRE_WINDOWS=1 is set (CI).
  static bool Required();

  // Starts the X server (with openbox when windowManager), boots a prefix in
  // folder/prefix and sets Managed=N; the servers' output goes to folder.
  // Throws when the X server or the prefix does not come up.
  TWineSession(int width, int height, bool windowManager, const std::filesystem::path& folder);
  ~TWineSession();
  TWineSession(const TWineSession&) = delete;
  TWineSession& operator=(const TWineSession&) = delete;

  TXSession& X() { return *FX; }
  // The environment of a program in this prefix on this display.
  const std::map<std::string, std::string>& Env() const { return FEnv; }
  // A shell command with that environment ("wine reg ...", "wineserver -k");
  // its exit code, its output dropped.
  int Run(const std::string& command) const;
  // A Windows program started under Wine: argv[0] is the .exe or .scr file;
  // its standard output and error go to log.
  std::unique_ptr<TProcess> Start(const std::vector<std::string>& argv, const std::string& log) const;
  // Wine's temporary folder of the user (what GetTempPath gives) and what is in it.
  std::filesystem::path TempFolder() const;
  std::vector<std::string> TempEntries() const;

private:
  // Stops the wineserver (and every program of the prefix), then the X server.
  void Stop();

  std::filesystem::path FPrefix;
  std::unique_ptr<TXSession> FX;
  std::map<std::string, std::string> FEnv;
};

}  // namespace testsupport

// In a test or SetUp: skips it when Missing(files) names something, or fails
// it when Required().
#define VELMORA_REQUIRE_WINE(...)                                                             \
  do {                                                                                        \
    const std::string velmoraWineMissing = ::testsupport::TWineSession::Missing(__VA_ARGS__); \
    if (!velmoraWineMissing.empty()) {                                                        \
      if (::testsupport::TWineSession::Required())                                            \
        FAIL() << velmoraWineMissing << " (VELMORA_REQUIRE_WINDOWS=1)";                       \
      else                                                                                    \
        GTEST_SKIP() << velmoraWineMissing;                                                   \
    }                                                                                         \
  } while (false)
