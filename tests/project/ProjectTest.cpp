/*
 * Checks how TProject reads a project file from disk, and the build settings from a text of their
 * own. The fixture holds a valid file in memory; a test changes some of its fields, then Load()
 * writes it out and has the same project read it. State from one load is therefore still there at
 * the next, which the tests of sound slots and failed loads build on. Stored text is Windows-1252
 * and comes out as UTF-8.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ProjectBuilder.h"
#include "TestSupport.h"
#include "objects/TAnimImgObject.h"
#include "objects/TAnimObjects.h"
#include "project/AreaMask.h"
#include "project/TProject.h"

using namespace velmora;
using namespace testsupport;

namespace {

class ProjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    file.Title = "Caf\xE9 \x80";  // Windows-1252: e acute, euro sign
    file.Description = "Two \x93quoted\x94 words";
    file.Thumbnail = MakeJpeg(dir.Path().string(), 8, 6);
    file.Background = MakeJpeg(dir.Path().string(), 20, 10);
    // Width and height, then runs of pixels: the last digit is the layer, the digits before it the
    // length. 1001 is 100 pixels of layer 1 and 1002 is 100 of layer 2, together the 200 pixels of
    // a 20 x 10 mask.
    file.MaskCode = {20, 10, 1001, 1002};
  }

  bool Load() {
    WriteBytes(dir / "p.zqp", file.Bytes());
    return project.LoadFromFile(dir / "p.zqp");
  }

  TempDir dir;
  ProjectFileBytes file;
  std::vector<std::string> messages;
  // Declared last so that it is destroyed first: its notifier appends to messages through this, so
  // messages must outlive it.
  TProject project{[this](const std::string& m) { messages.push_back(m); }};
};

}  // namespace

TEST_F(ProjectTest, LoadsEveryMemberAndConvertsTheText) {
  file.Weather = {1, 300, 7, 5, 5, 9};
  file.Sounds[0] = {"C:\\Sounds\\m\xF6we.wav", 1, 5, 20};
  file.ObjectsText =
      "[Obj0]\r\nObjType=GIF\r\nFilename=C:\\Pics\\boat.gif\r\n"
      "[Obj1]\r\nObjType=IMG\r\nFilename=C:\\Pics\\caf\xE9.png\r\n";
  file.Waves[1].Amplitude = 9;
  project.SetSpeed(140);
  ASSERT_TRUE(Load()) << project.LoadError();
  EXPECT_EQ(project.LoadError(), "");

  EXPECT_EQ(project.Title, "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(project.Description, "Two \xE2\x80\x9Cquoted\xE2\x80\x9D words");
  EXPECT_EQ(project.Background.Width(), 20);
  EXPECT_EQ(project.Background.Height(), 10);
  EXPECT_EQ(project.Thumbnail.Width(), 8);
  EXPECT_EQ(project.DesignWidth, 20);
  EXPECT_EQ(project.DesignHeight, 10);
  EXPECT_EQ(project.Speed, 140) << "loading keeps the speed";
  auto layers = CountLayerPixels(project.AreaMask);
  EXPECT_EQ(layers[1], 100);
  EXPECT_EQ(layers[2], 100);
  EXPECT_EQ(project.WaveParam(1).Amplitude, 9);
  EXPECT_EQ(project.WaveParam(7), TWaveParam::ReaderDefaults());
  EXPECT_THROW(project.WaveParam(8), std::out_of_range);
  EXPECT_EQ(project.Weather, (TWeatherParam{1, 300, 7, 5, 5, 9}));
  EXPECT_EQ(project.Sounds[0].SoundFile, "C:\\Sounds\\m\xC3\xB6we.wav");
  EXPECT_EQ(project.SoundCount(), 1);

  // The object text reaches the list as UTF-8; the still picture that is not
  // found under its stored name is told through the project's notifier.
  ASSERT_EQ(project.Objects->Count(), 2);
  auto& img = dynamic_cast<TAnimImgObject&>((*project.Objects)[1]);
  EXPECT_NE(img.PictureSettings.FileName.find("caf\xC3\xA9.png"), std::string::npos) << img.PictureSettings.FileName;
  // Two objects but one message: the GIF entry adds none.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], img.PictureSettings.FileName);
}

TEST_F(ProjectTest, WeatherFixUpsApplyToZeroValues) {
  // With 1 in front, a zero in fourth place becomes 4 and one in sixth place 9, while the fifth
  // stays 0. With 2 in front only the sixth is replaced, by 6. With 0 in front nothing changes.
  struct {
    std::array<int32_t, 6> Stored;
    TWeatherParam Expected;
  } cases[] = {
      {{1, 100, 10, 0, 0, 0}, {1, 100, 10, 4, 0, 9}},  // snow: opacity 9, size 4
      {{2, 100, 10, 0, 0, 0}, {2, 100, 10, 0, 0, 6}},  // rain keeps its angle 0
      {{2, 100, 10, 0, 0, 3}, {2, 100, 10, 0, 0, 3}},
      {{0, 5, 5, 0, 0, 0}, {0, 5, 5, 0, 0, 0}},
      {{1, 5000, 25, 6, 1, 10}, {1, 5000, 25, 6, 1, 10}},  // out of range values are kept as stored
  };
  for (const auto& c : cases) {
    file.Weather = c.Stored;
    ASSERT_TRUE(Load());
    EXPECT_EQ(project.Weather, c.Expected) << c.Stored[0] << " " << c.Stored[5];
  }
}

TEST_F(ProjectTest, LegacySoundTakesTheFirstFreeSlot) {
  file.Sounds[0] = {"one.wav", 2, 1, 1};
  file.Sounds[1] = {"two.wav", 1, 1, 1};
  file.Sounds[2] = {"", 1, 33, 44};
  file.Sounds[3] = {"four.wav", 1, 1, 1};  // after the first empty slot: not counted
  file.LegacySound = "C:\\old.wav";
  ASSERT_TRUE(Load());
  // The free slot takes the file name and its second field goes from the stored 1 to 0, while its
  // own 33 and 44 stay.
  EXPECT_EQ(project.Sounds[2], (SoundSlot{"C:\\old.wav", 0, 33, 44}));
  // Filling slot 2 closes the gap, so four.wav counts too; without a legacy sound the count stops
  // at the gap and gives 2.
  EXPECT_EQ(project.SoundCount(), 4);

  for (const char* none : {"<NO SOUND>", "<no sound>", "<No SoUnD>"}) {
    file.LegacySound = none;
    ASSERT_TRUE(Load());
    EXPECT_EQ(project.Sounds[2].SoundFile, "") << none;
    EXPECT_EQ(project.SoundCount(), 2) << none;
  }

  // Cut to 255 characters; with all eight slots in use it is dropped.
  file.LegacySound = std::string(300, 'x');
  ASSERT_TRUE(Load());
  EXPECT_EQ(project.Sounds[2].SoundFile, std::string(255, 'x'));
  for (auto& s : file.Sounds) s.SoundFile = "s.wav";
  ASSERT_TRUE(Load());
  EXPECT_EQ(project.SoundCount(), 8);
  for (const auto& s : project.Sounds) EXPECT_EQ(s.SoundFile, "s.wav");
}

TEST_F(ProjectTest, FailedLoadsReturnFalseAndKeepTheEarlierSteps) {
  ASSERT_TRUE(Load());
  // Only the case differs, so the signature must match exactly.
  file.Magic = "zq060697";
  EXPECT_FALSE(Load());
  EXPECT_EQ(project.LoadError(), "Incorrect Project File!");
  // The good load above filled both, so a refused file still empties them.
  EXPECT_TRUE(project.Background.Empty());
  EXPECT_TRUE(project.AreaMask.Empty());
  EXPECT_EQ(project.Title, "Caf\xC3\xA9 \xE2\x82\xAC") << "the title stays until replaced";
  EXPECT_EQ(project.Objects->Count(), 0);

  // The mask is taken before the background, so a bad background leaves it.
  file.Magic = "ZQ060697";
  file.Background = {0xFF, 0xD8, 0xFF, 0xD9};
  EXPECT_FALSE(Load());
  EXPECT_EQ(project.LoadError().rfind("Background: ", 0), 0u) << project.LoadError();
  EXPECT_EQ(project.AreaMask.Width(), 20);
  EXPECT_TRUE(project.Background.Empty());

  file.Background = MakeJpeg(dir.Path().string(), 20, 10);
  // 2010 is a run of 201 pixels of layer 0, one more than the 200 that a 20 x 10 mask holds.
  file.MaskCode = {20, 10, 2010};
  EXPECT_FALSE(Load());
  EXPECT_NE(project.LoadError().find("the project is damaged: the runs of its area mask"), std::string::npos)
      << project.LoadError();

  EXPECT_FALSE(project.LoadFromFile(dir / "missing.zqp"));
  EXPECT_NE(project.LoadError().find("missing.zqp"), std::string::npos);
}

TEST(ProjectExtraInfo, ReadsTheBuildSettings) {
  TProject project;
  project.ParseExtraInfo("");
  EXPECT_TRUE(project.ExtraInfo.ScrSound);
  EXPECT_TRUE(project.ExtraInfo.ExeSound);
  EXPECT_FALSE(project.ExtraInfo.ScrMusic);
  EXPECT_EQ(project.ExtraInfo.ScrFileName, "");

  // Items are split at commas, and quotes keep one with a space whole. A section name in brackets
  // directs the keys after it to the Scr or the Exe fields. Section and key names match regardless
  // of case, and the empty item between two commas is passed over.
  project.ParseExtraInfo(
      "[BuildScr],\"Filename=C:\\My Savers\\Harbour.scr\",MusicFile=C:\\m.mid,Music=1,Sound=0,,"
      "[buildexe],filename=C:\\h.exe,\"MusicFile=C:\\caf\xE9.mp3\",Music=abc,Sound=$10,");
  const TExtraInfo& e = project.ExtraInfo;
  EXPECT_EQ(e.ScrFileName, "C:\\My Savers\\Harbour.scr");
  EXPECT_EQ(e.ScrMusicFile, "C:\\m.mid");
  EXPECT_TRUE(e.ScrMusic);
  EXPECT_FALSE(e.ScrSound);
  EXPECT_EQ(e.ExeFileName, "C:\\h.exe");
  EXPECT_EQ(e.ExeMusicFile, "C:\\caf\xC3\xA9.mp3");
  EXPECT_FALSE(e.ExeMusic) << "not a number: the default";
  EXPECT_TRUE(e.ExeSound);

  // An unquoted space splits the item: the path is cut at the space.
  project.ParseExtraInfo("[BuildScr],Filename=C:\\My Savers\\x.scr,Sound=0");
  // The rest of the path becomes an item of its own that sets nothing here, and Sound=0 after it
  // is still read.
  EXPECT_EQ(project.ExtraInfo.ScrFileName, "C:\\My");
  EXPECT_FALSE(project.ExtraInfo.ScrSound);
}
