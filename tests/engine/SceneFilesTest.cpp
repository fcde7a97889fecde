// The scenes the engine's benchmarks run on (build/velmora-bench-scenes
// writes them at full size): what the scene writer makes loads as it says.
#include <gtest/gtest.h>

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
