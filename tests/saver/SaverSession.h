#pragma once
// Runs the player as a person would: under an X server of its own
// (TXSession: Xvfb, with or without openbox), with xdotool input and
// ImageMagick screenshots, or with SDL's dummy video and disk audio drivers.
// Every process started here is stopped again, and nothing is left in /tmp.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TProcess.h"
#include "TXSession.h"
#include "TestSupport.h"

namespace saversession {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testsupport::TProcess;
using testsupport::TXSession;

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
      x.Screenshot(window, shot);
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
