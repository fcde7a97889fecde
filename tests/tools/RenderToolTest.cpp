#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"
#include "engine/SceneWriter.h"
#include "engine/WaveReference.h"
#include "project/TProject.h"

using namespace velmora;
using testsupport::Run;
using testsupport::TempDir;
using testsupport::ToolPath;

namespace {

// A PNG read back with libpng as 0xAARRGGBB pixels.
TBitmap32 ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("cannot read " + path);
  image.format = PNG_FORMAT_BGRA;
  TBitmap32 bitmap(int(image.width), int(image.height));
  if (!png_image_finish_read(&image, nullptr, bitmap.Bits(), 0, nullptr)) throw std::runtime_error("bad " + path);
  return bitmap;
}

std::string Frame(const TempDir& dir, const std::string& sub, int n) {
  char name[32];
  std::snprintf(name, sizeof(name), "/frame-%04d.png", n);
  return dir / sub + name;
}

testsupport::CommandResult Render(const std::string& file, const std::string& out, const std::string& extra = "") {
  return testsupport::Run(ToolPath() + " render '" + file + "' --frames 4 --out '" + out + "' " + extra + " 2>&1");
}

struct SceneFiles {
  SceneFiles(scenewriter::TSceneSpec spec) : Spec(spec) { Project = scenewriter::WriteSceneProject(Dir.Path(), Spec); }
  TempDir Dir;
  scenewriter::TSceneSpec Spec;
  std::string Project;
};

}  // namespace

TEST(RenderTool, WritesNumberedFramesAndRefusesBadArguments) {
  SceneFiles scene({.Width = 160, .Height = 100, .Objects = 2});
  auto r = Render(scene.Project, scene.Dir / "out");
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(std::filesystem::exists(Frame(scene.Dir, "out", n))) << n;
  EXPECT_FALSE(std::filesystem::exists(Frame(scene.Dir, "out", 0)));
  EXPECT_FALSE(std::filesystem::exists(Frame(scene.Dir, "out", 5)));
  EXPECT_EQ(ReadPng(Frame(scene.Dir, "out", 1)).Width(), 160);

  EXPECT_EQ(testsupport::Run(ToolPath() + " render '" + scene.Project + "' --out x 2>/dev/null").ExitCode, 2);
  EXPECT_EQ(testsupport::Run(ToolPath() + " render '" + scene.Project + "' --frames 2 --out x --size 10 2>/dev/null").ExitCode, 2);
  EXPECT_EQ(testsupport::Run(ToolPath() + " render /no/such/file --frames 1 --out '" + (scene.Dir / "none") + "' 2>/dev/null")
                .ExitCode,
            1);
}

TEST(RenderToolThreads, SameArgumentsGiveTheSameBytesWithOneOrTwoThreads) {
  SceneFiles scene({.Width = 200, .Height = 120, .Objects = 4, .WeatherKind = 1, .WeatherCount = 200});
  const std::string clockArgs = "--time 10:08:30 --clock-pos 3 --step 40 --seed 9";
  ASSERT_EQ(Render(scene.Project, scene.Dir / "a", clockArgs + " --threads 1").ExitCode, 0);
  ASSERT_EQ(Render(scene.Project, scene.Dir / "b", clockArgs + " --threads 1").ExitCode, 0);
  ASSERT_EQ(Render(scene.Project, scene.Dir / "c", clockArgs + " --threads 2").ExitCode, 0);
  ASSERT_EQ(Render(scene.Project, scene.Dir / "d", "--seed 10 --time 10:08:30 --clock-pos 3 --step 40").ExitCode, 0);
  for (int n = 1; n <= 4; ++n) {
    auto a = testsupport::ReadBytes(Frame(scene.Dir, "a", n));
    EXPECT_EQ(a, testsupport::ReadBytes(Frame(scene.Dir, "b", n))) << n;
    EXPECT_EQ(a, testsupport::ReadBytes(Frame(scene.Dir, "c", n))) << n;
  }
  // Another seed places the jitter, objects and flakes elsewhere.
  EXPECT_NE(testsupport::ReadBytes(Frame(scene.Dir, "a", 4)), testsupport::ReadBytes(Frame(scene.Dir, "d", 4)));
}

// Without objects, weather or clock the frames are the wave pass alone: they
// must equal a literal computation of it over the loaded project.
TEST(RenderTool, FramesMatchAnIndependentComputationOfTheWaves) {
  SceneFiles scene({.Width = 240, .Height = 150, .Objects = 0, .ColumnWaves = true});
  ASSERT_EQ(Render(scene.Project, scene.Dir / "out", "--step 45 --seed 3 --speed 120").ExitCode, 0);

  TProject project;
  ASSERT_TRUE(project.LoadFromFile(scene.Project)) << project.LoadError();
  wavereference::TReferenceWaves reference(project.Background, project.AreaMask, project.WaveParams, 3);
  TBitmap32 wave(project.Background.Width(), project.Background.Height());
  reference.Render(wave, 0, 120);  // the frame Start composes and discards
  wave = project.Background;
  int moving = 0;
  for (int n = 1; n <= 4; ++n) {
    reference.Render(wave, 45, 120);
    TBitmap32 frame = ReadPng(Frame(scene.Dir, "out", n));
    ASSERT_EQ(frame.Width(), wave.Width());
    int differing = 0;
    for (int y = 0; y < wave.Height(); ++y)
      for (int x = 0; x < wave.Width(); ++x) {
        differing += (frame.Pixel(x, y) & 0xFFFFFF) != (wave.Pixel(x, y) & 0xFFFFFF);
        moving += n == 4 && frame.Pixel(x, y) != project.Background.Pixel(x, y);
      }
    EXPECT_EQ(differing, 0) << "frame " << n;
  }
  EXPECT_GT(moving, 1000);  // the water really moves
}

TEST(RenderTool, SkyStaysStillWhileTheWaterMoves) {
  SceneFiles scene({.Width = 200, .Height = 100, .Objects = 0});
  ASSERT_EQ(Render(scene.Project, scene.Dir / "out").ExitCode, 0);
  TBitmap32 first = ReadPng(Frame(scene.Dir, "out", 1)), last = ReadPng(Frame(scene.Dir, "out", 4));
  int skyChanged = 0, waterChanged = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      bool changed = first.Pixel(x, y) != last.Pixel(x, y);
      (y < 30 ? skyChanged : waterChanged) += changed;
    }
  EXPECT_EQ(skyChanged, 0);
  EXPECT_GT(waterChanged, 500);
}

TEST(RenderTool, ScreenSizeStretchesOrCentresAsTheSaverDoes) {
  SceneFiles scene({.Width = 160, .Height = 100, .Objects = 1});
  ASSERT_EQ(Render(scene.Project, scene.Dir / "s", "--size 320x240 --stretch").ExitCode, 0);
  ASSERT_EQ(Render(scene.Project, scene.Dir / "p", "--size 320x240 --stretch --proportional").ExitCode, 0);
  ASSERT_EQ(Render(scene.Project, scene.Dir / "c", "--size 320x240").ExitCode, 0);
  TBitmap32 stretched = ReadPng(Frame(scene.Dir, "s", 1));
  TBitmap32 proportional = ReadPng(Frame(scene.Dir, "p", 1));
  TBitmap32 centred = ReadPng(Frame(scene.Dir, "c", 1));
  EXPECT_EQ(stretched.Width(), 320);
  EXPECT_EQ(stretched.Height(), 240);
  EXPECT_NE(stretched.Pixel(0, 0), 0xFF000000u);
  // 320 x 200 centred in 320 x 240: 20 black rows above and below.
  EXPECT_EQ(proportional.Pixel(160, 19), 0xFF000000u);
  EXPECT_NE(proportional.Pixel(160, 20), 0xFF000000u);
  EXPECT_EQ(proportional.Pixel(160, 220), 0xFF000000u);
  // The unscaled 160 x 100 picture at (80, 70).
  EXPECT_EQ(centred.Pixel(79, 100), 0xFF000000u);
  EXPECT_NE(centred.Pixel(80, 70), 0xFF000000u);
  EXPECT_EQ(centred.Pixel(240, 100), 0xFF000000u);
}

// Ctrl+C, a kill or a closed output pipe in the middle of a long render of a
// saver: the render stops after the frame under way, the unpacked files go,
// and the signal then ends the tool as it would have.
TEST(RenderTool, ASignalMidwayStillRemovesWhatTheSaverUnpacked) {
  TempDir dir;
  scenewriter::TSceneSpec spec{.Width = 160, .Height = 100, .Objects = 2};
  const std::string saver = scenewriter::WriteSceneSaver(dir.Path(), spec);
  for (const char* signal : {"INT", "TERM", "HUP"}) {
    const std::string tmp = dir / (std::string("tmp-") + signal), out = dir / (std::string("out-") + signal);
    std::filesystem::create_directories(tmp);
    const std::string script = dir / "signal.sh";
    // Job control on, so that the background job keeps the default Ctrl+C.
    testsupport::WriteText(script, "set -m\nTMPDIR='" + tmp + "' " + ToolPath() + " render '" + saver +
                                       "' --frames 100000 --out '" + out + "' >/dev/null 2>&1 &\npid=$!\n"
                                       "while [ ! -e '" + out + "/frame-0002.png' ]; do sleep 0.02; done\n"
                                       "kill -" + signal + " $pid\nwait $pid\necho $?\n");
    auto r = testsupport::Run("bash '" + script + "'");
    const int expected = 128 + (std::string(signal) == "INT" ? 2 : std::string(signal) == "TERM" ? 15 : 1);
    EXPECT_EQ(r.Output, std::to_string(expected) + "\n") << signal;
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << signal;
  }
  // A closed pipe: bench writes its figures to a reader that has gone.
  const std::string tmp = dir / "tmp-pipe";
  std::filesystem::create_directories(tmp);
  testsupport::Run("TMPDIR='" + tmp + "' " + ToolPath() + " bench '" + saver + "' --frames 3 2>/dev/null | true");
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

TEST(RenderTool, SaverFilesAreUnpackedAndEverythingUnpackedIsRemoved) {
  TempDir dir;
  scenewriter::TSceneSpec spec{.Width = 160, .Height = 100, .Objects = 3};
  const std::string saver = scenewriter::WriteSceneSaver(dir.Path(), spec);
  const std::string project = scenewriter::WriteSceneProject(dir.Path(), spec);
  const std::string tmp = dir / "tmp";
  std::filesystem::create_directories(tmp);
  auto r = testsupport::RunTool(dir.Path(), "render '" + saver + "' --frames 4 --out '" + (dir / "saver") + "'",
                                "TMPDIR='" + tmp + "'");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  // The pictures' stored names are not found before the container supplies
  // them; that is not worth telling.
  EXPECT_EQ(r.Err, "");
  // The objects found their unpacked pictures: the frames equal those of the
  // bare project whose objects name the same pictures directly.
  ASSERT_EQ(Render(project, dir / "bare").ExitCode, 0);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(testsupport::ReadBytes(Frame(dir, "saver", n)), testsupport::ReadBytes(Frame(dir, "bare", n))) << n;
  }
}
