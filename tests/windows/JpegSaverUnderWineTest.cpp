// A saver with a JPEG background, packed on Linux with the Windows engine and
// played full screen under Wine: the screen shows velmora-tool's frame of the
// same scene, exactly outside the picture and, inside it, within the rounding
// by which Windows' JPEG decoder differs from ours, with each stretch setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "TWineSession.h"
#include "TestSupport.h"
#include "saver/SaverSession.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using saversession::ReadRgb;
using saversession::TRgb;

constexpr int ScreenWidth = 800, ScreenHeight = 600;
// How far Windows' JPEG decoder may round a 4:2:0 picture from ours, per
// channel: Wine's (IJG libjpeg 9e) gave a mean of 0.55 and at most 14 on this
// picture, where a shifted, swapped or half-drawn frame differs by far more.
constexpr int JpegTolerance = 24;
constexpr double JpegMeanTolerance = 1.5;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

struct TComparison {
  long Outside = -1;  // pixels that differ outside the picture; -1: sizes differ
  int Largest = 0;    // largest channel difference inside it
  double Mean = 0;    // mean channel difference inside it
};

// Compares a screenshot with the rendered frame; the picture covers
// [left, right) x [top, bottom).
TComparison Compare(const TRgb& shot, const TRgb& expected, int left, int top, int right, int bottom) {
  TComparison c;
  if (shot.Width != expected.Width || shot.Height != expected.Height || shot.Bytes.size() != expected.Bytes.size())
    return c;
  c.Outside = 0;
  long sum = 0, count = 0;
  for (int y = 0; y < shot.Height; ++y)
    for (int x = 0; x < shot.Width; ++x) {
      const size_t i = (size_t(y) * size_t(shot.Width) + size_t(x)) * 3;
      const bool inside = x >= left && x < right && y >= top && y < bottom;
      bool differs = false;
      for (size_t k = i; k < i + 3; ++k) {
        const int d = std::abs(int(shot.Bytes[k]) - int(expected.Bytes[k]));
        differs = differs || d != 0;
        if (inside) {
          c.Largest = std::max(c.Largest, d);
          sum += d;
          ++count;
        }
      }
      if (!inside && differs) ++c.Outside;
    }
  c.Mean = count ? double(sum) / double(count) : 0;
  return c;
}

TEST(JpegSaverUnderWine, FullScreenShowsTheRenderedFrameWithinTheDecodersRounding) {
  const fs::path engine = fs::path(VELMORA_WINDOWS_BUILD) / "StandAloneScr.exe";
  VELMORA_REQUIRE_WINE({engine});
  testsupport::TempDir dir;
  // A 320x200 photo-like background, JPEG 4:2:0 as cameras write it, and a
  // soft-edged PNG over it.
  const std::string scene = dir / "scene";
  fs::create_directories(scene);
  ASSERT_EQ(testsupport::Run("cd " + Quoted(scene) +
                             " && /usr/bin/convert -size 320x200 -seed 7 plasma:'#204080'-'#E0C060' -blur 0x1"
                             " -sampling-factor 2x2 -quality 85 background.jpg"
                             " && /usr/bin/convert -size 60x40 radial-gradient:'#FFFFFF'-'#FFFFFF00' cloud.png")
                .ExitCode,
            0);
  testsupport::WriteText(scene + "/Jpeg.ini",
                         "[Scene]\nTitle=Jpeg Lake\nBackground=background.jpg\n\n"
                         "[Obj0]\nObjType=IMG\nFilename=cloud.png\nPosLeft=200\nPosTop=30\n");
  const std::string tool = Quoted(testsupport::ToolPath());
  ASSERT_EQ(testsupport::Run(tool + " make-project " + Quoted(scene + "/Jpeg.ini") + " --out " +
                             Quoted(scene + "/Jpeg.zqp") + " >/dev/null 2>&1")
                .ExitCode,
            0);
  ASSERT_EQ(testsupport::Run(tool + " pack " + Quoted(scene + "/Jpeg.zqp") + " --engine " + Quoted(engine.string()) +
                             " --out " + Quoted(dir / "Jpeg.scr") + " >/dev/null 2>&1")
                .ExitCode,
            0);
  testsupport::TWineSession wine(ScreenWidth, ScreenHeight, false, dir.Path());

  struct TCase {
    const char* Name;
    const char* Settings;  // Jpeg.ini beside the saver
    const char* RenderOptions;
    int Left, Top, Right, Bottom;  // where the picture is on the screen
  } cases[] = {
      {"Stretch off: centred, black around", "[Config]\nStretch=0\n", "", 240, 200, 560, 400},
      {"Stretch", "[Config]\nStretch=1\n", "--stretch", 0, 0, 800, 600},
      {"Stretch and Proportional: bars above and below", "[Config]\nStretch=1\nProportional=1\n",
       "--stretch --proportional", 0, 50, 800, 550},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    testsupport::WriteText(dir / "Jpeg.ini", c.Settings);
    const std::string out = dir / "render";
    fs::remove_all(out);
    ASSERT_EQ(testsupport::Run(tool + " render " + Quoted(dir / "Jpeg.scr") + " --frames 1 --size 800x600 " +
                               c.RenderOptions + " --out " + Quoted(out) + " >/dev/null 2>&1")
                  .ExitCode,
              0);
    const TRgb expected = ReadRgb(out + "/frame-0001.png", dir.Path().string());
    ASSERT_EQ(expected.Width, ScreenWidth);

    auto saver = wine.Start({dir / "Jpeg.scr", "/S"}, dir / "saver.log");
    // Until the frame shows (a loaded machine starts Wine slowly; the scene is
    // still, so any moment once it shows will do), within a bound.
    TComparison seen;
    const auto end = std::chrono::steady_clock::now() + 90s;
    do {
      const std::string shot = dir / "screen.png";
      wine.X().Screenshot("root", shot);
      seen = Compare(ReadRgb(shot, dir.Path().string()), expected, c.Left, c.Top, c.Right, c.Bottom);
      if (seen.Outside == 0 && seen.Largest <= JpegTolerance && seen.Mean < JpegMeanTolerance) break;
      std::this_thread::sleep_for(200ms);
    } while (saver->Running() && std::chrono::steady_clock::now() < end);
    EXPECT_EQ(seen.Outside, 0) << testsupport::ReadText(dir / "saver.log");
    EXPECT_LE(seen.Largest, JpegTolerance);
    EXPECT_LT(seen.Mean, JpegMeanTolerance);
    std::printf("%s: JPEG content differs by %.3f on average, %d at most (of 255, per channel)\n", c.Name, seen.Mean,
                seen.Largest);

    wine.X().Run("xdotool key space");
    EXPECT_EQ(saver->WaitExit(60s), 0) << testsupport::ReadText(dir / "saver.log");
    EXPECT_TRUE(wine.TempEntries().empty()) << testing::PrintToString(wine.TempEntries());
  }
}

}  // namespace
