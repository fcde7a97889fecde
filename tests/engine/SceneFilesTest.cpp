// The scenes the engine's benchmarks run on. With VELMORA_SCENE_DIR set,
// BenchScene.WriteFullScreenScene writes the full-screen scene there:
//   VELMORA_SCENE_DIR=/tmp/scene build/tests/test_engine --gtest_filter='BenchScene.*'
//   build/velmora-tool bench /tmp/scene/scene.zqp
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "SceneWriter.h"
#include "objects/TAnimObjects.h"
#include "project/AreaMask.h"
#include "project/TProject.h"

using namespace velmora;

TEST(BenchScene, SmallSceneLoadsWithSixLayersOverMoreThanHalfThePicture) {
  testsupport::TempDir dir;
  scenewriter::TSceneSpec spec{.Width = 192, .Height = 108, .Objects = 5};
  TProject project;
  ASSERT_TRUE(project.LoadFromFile(scenewriter::WriteSceneProject(dir.Path(), spec))) << project.LoadError();
  EXPECT_EQ(project.Background.Width(), 192);
  EXPECT_EQ(project.Objects->Count(), 5);
  auto counts = CountLayerPixels(project.AreaMask);
  for (int layer = 1; layer <= 6; ++layer) EXPECT_GT(counts[size_t(layer)], 0) << layer;
  EXPECT_GT(192 * 108 - counts[0], 192 * 108 / 2);
  EXPECT_EQ(project.WaveParams[5].Reflection, true);
  EXPECT_EQ(project.WaveParams[0].Jitter, 6);
}

TEST(BenchScene, WriteFullScreenScene) {
  const char* folder = std::getenv("VELMORA_SCENE_DIR");
  if (folder == nullptr) GTEST_SKIP() << "set VELMORA_SCENE_DIR to write the scene";
  std::filesystem::create_directories(folder);
  scenewriter::TSceneSpec spec{.Width = 1920, .Height = 1080, .Objects = 20};
  if (const char* weather = std::getenv("VELMORA_SCENE_WEATHER")) spec.WeatherKind = std::atoi(weather);
  if (std::getenv("VELMORA_SCENE_COLUMN_WAVES")) spec.ColumnWaves = true;
  std::string path = std::getenv("VELMORA_SCENE_SAVER") ? scenewriter::WriteSceneSaver(folder, spec)
                                                        : scenewriter::WriteSceneProject(folder, spec);
  std::printf("wrote %s\n", path.c_str());
}

// The wave scenes of bench/wave-scenes.sh: the full-screen scene without
// objects, once per wave choice, written as waves-NAME.zqp.
TEST(BenchScene, WriteWaveScenes) {
  const char* folder = std::getenv("VELMORA_SCENE_DIR");
  if (folder == nullptr) GTEST_SKIP() << "set VELMORA_SCENE_DIR to write the scenes";
  std::filesystem::create_directories(folder);
  for (const scenewriter::TNamedChoice& choice : scenewriter::BenchWaveChoices()) {
    scenewriter::TSceneSpec spec{.Width = 1920, .Height = 1080, .Objects = 0, .ColumnWaves = choice.ColumnWaves};
    spec.Waves = choice.Waves;
    spec.ReusePictures = true;
    std::string path = scenewriter::WriteSceneProject(folder, spec, std::string("waves-") + choice.Name + ".zqp");
    std::printf("wrote %s\n", path.c_str());
  }
}

// Every choice reaches all six layers of the written project.
TEST(BenchScene, WaveChoicesReachEveryLayer) {
  testsupport::TempDir dir;
  scenewriter::TSceneSpec spec{.Width = 96, .Height = 60, .Objects = 0};
  spec.Waves = {3, 8, 1, 1, 0, 90};
  TProject project;
  ASSERT_TRUE(project.LoadFromFile(scenewriter::WriteSceneProject(dir.Path(), spec))) << project.LoadError();
  for (size_t i = 0; i < 6; ++i) {
    const TWaveParam& p = project.WaveParams[i];
    EXPECT_EQ(p.Direction, 3) << i;
    EXPECT_EQ(p.Jitter, 8) << i;
    EXPECT_TRUE(p.HorzShift && p.Reflection && !p.WaveOn) << i;
    EXPECT_EQ(p.WaveLength, 90) << i;
  }
}
