/*
 * Takes a scene runner through whole lives (open, reshape, start, frames, close) on a clock moved
 * by hand, and checks what reaches the audio interface, which files stay on disk, which pixels are
 * shown and when the next frame is due. A recorder takes the place of the sound output and keeps
 * the calls for the tests to read. Savers are written into one temporary folder and unpacked into
 * another, so whatever a runner leaves behind can be told from its input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/TClock.h"
#include "saver/SaverFiles.h"
#include "scene/TSceneRunner.h"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

// What the scene asked of the sound, in order; a file that is not there does
// not load, as with a real decoder.
class TAudioRecorder final : public TSceneAudio {
public:
  struct TStart {
    int Slot;
    bool Loop;
  };
  void SetSoundVolume(int32_t Volume) override { SoundVolume = Volume; }
  void LoadSound(int Slot, const std::string& FileName) override {
    // Thrown before the slot is noted, so Loaded lists only slots whose file was there.
    if (!fs::is_regular_file(FileName)) throw std::runtime_error(FileName + ": no such file");
    Loaded.push_back(Slot);
  }
  bool PlaySound(int Slot, bool Loop) override {
    Starts.push_back({Slot, Loop});
    // False tells the caller that the host is closing. The start is recorded first, so a refused
    // one still counts in Starts.
    return !CloseOnStart;
  }
  void StopSounds() override { ++SoundStops; }
  bool PlayMusic(const std::string& FileName, int32_t Volume) override {
    Music.push_back(FileName);
    MusicVolume = Volume;
    return true;
  }
  void StopMusic() override { ++MusicStops; }

  int StartsOf(int slot) const {
    int n = 0;
    for (const TStart& s : Starts) n += s.Slot == slot;
    return n;
  }

  // No saver here sets a volume of -1, so finding it still in place shows that the setter was not
  // called.
  int32_t SoundVolume = -1;
  std::vector<int> Loaded;
  std::vector<TStart> Starts;
  std::vector<std::string> Music;
  int32_t MusicVolume = -1;
  int SoundStops = 0, MusicStops = 0;
  bool CloseOnStart = false;
};

class SceneRunnerTest : public ::testing::Test {
protected:
  // A saver whose slot 0 loops, slot 1 starts every second and slot 2 is
  // listed but not packed, with music.
  std::string SaverWithSound() {
    saverfiles::TSaverSpec spec;
    spec.Background = saverfiles::Picture(dir.Path().string(), 64, 48);
    // The third entry differs from the second only in its empty path, so its silence can only come
    // from the file it lacks.
    spec.Sounds = {{saverfiles::Tone(dir.Path().string(), "loop.wav", 0.2, 440, 0.5), ".wav", 0, 0, 0},
                   {saverfiles::Tone(dir.Path().string(), "tick.wav", 0.1, 880, 0.5), ".wav", 2, 1, 0},
                   {"", ".wav", 2, 1, 0}};
    spec.MusicFile = saverfiles::OggTone(dir.Path().string(), "tune.ogg", 0.3, 330);
    spec.Music = true;
    spec.MusicVolume = 40;
    spec.SoundVolume = 60;
    return saverfiles::WriteSaver(dir.Path().string() + "/Lake.scr", spec);
  }

  // The runner gets the address of the fixture's clock, so a test moves a scene's time by
  // advancing that clock. The fixed seed keeps random choices the same from run to run.
  TSceneRunner::TOptions Options(TAudioRecorder* audio = nullptr) {
    TSceneRunner::TOptions options;
    options.Clock = &clock;
    options.Seed = 7;
    options.Audio = audio;
    options.ProgramFileName = "SceneRunnerTest";
    options.TempFolder = temp.Path().string();
    return options;
  }

  // Frames over the given virtual milliseconds, one per frame period.
  static void Play(TSceneRunner& scene, TManualClock& clock, uint32_t ms) {
    // Rounds up to whole frames: 2500 ms at 32 ms a frame makes 79 frames, or 2528 ms. The clock
    // moves before each frame, so no frame repeats the time of the one before.
    for (uint32_t t = 0; t < ms; t += TSceneRunner::FramePeriodMs) {
      clock.Advance(TSceneRunner::FramePeriodMs);
      // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
      ASSERT_TRUE(scene.Frame());
    }
  }

  // Only runners write into temp, which is why a test may demand that it be empty after Close.
  testsupport::TempDir dir;
  testsupport::TempDir temp;
  TManualClock clock{1000};
};

// The header's volumes and music file reach the audio interface; the
// schedule's starts come as calls; the settings switch either off.
TEST_F(SceneRunnerTest, SoundsAndMusicGoToTheAudioInterfaceAsTheSettingsAsk) {
  const std::string saver = SaverWithSound();
  struct Case {
    bool Sound, Music;
  };
  // The clock is not set back between cases, so each scene starts at a later tick and only the
  // time since its own start may matter.
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << "sound " << c.Sound << ", music " << c.Music);
    TAudioRecorder audio;
    TSceneRunner scene(Options(&audio));
    scene.Open(saver);
    TSceneSettings settings;
    settings.Sound = c.Sound;
    settings.Music = c.Music;
    scene.SetSettings(settings);
    scene.Reshape(TOutputKind::okPicture, 0, 0);
    ASSERT_TRUE(scene.Start());
    // Long enough for a pause of one second to run out twice: at 32 ms frames that is after about
    // 1024 and 2048 ms.
    Play(scene, clock, 2500);
    if (c.Music) {
      ASSERT_EQ(audio.Music.size(), 1u);
      EXPECT_EQ(audio.Music[0], scene.ExtractDir() + "music.ogg");
      EXPECT_TRUE(fs::is_regular_file(audio.Music[0]));
      EXPECT_EQ(audio.MusicVolume, 40);
    } else {
      EXPECT_TRUE(audio.Music.empty());
    }
    if (c.Sound) {
      EXPECT_EQ(audio.SoundVolume, 60);
      EXPECT_EQ(audio.Loaded, (std::vector<int>{0, 1})) << "the slot without a file does not load";
      ASSERT_FALSE(audio.Starts.empty());
      EXPECT_EQ(audio.StartsOf(0), 1) << "a looping slot starts once";
      EXPECT_TRUE(audio.Starts[0].Loop);
      EXPECT_GE(audio.StartsOf(1), 2) << "a slot with a pause starts again";
      EXPECT_EQ(audio.StartsOf(2), 0);
    } else {
      EXPECT_EQ(audio.SoundVolume, -1);
      EXPECT_TRUE(audio.Loaded.empty());
      EXPECT_TRUE(audio.Starts.empty());
    }
    EXPECT_TRUE(scene.Close()) << scene.Error();
    // Both stops are expected exactly once in all four cases, even where the settings kept that
    // kind of sound from ever starting.
    EXPECT_EQ(audio.MusicStops, 1);
    EXPECT_EQ(audio.SoundStops, 1);
    EXPECT_TRUE(fs::is_empty(temp.Path().string()));
  }
}

// Stop deletes the sound and project files at once (the pictures stay until
// the clean-up); a bare project's files are its author's and stay.
TEST_F(SceneRunnerTest, StopDeletesOnlyWhatWasUnpacked) {
  TAudioRecorder audio;
  {
    TSceneRunner scene(Options(&audio));
    scene.Open(SaverWithSound());
    scene.Reshape(TOutputKind::okPicture, 0, 0);
    ASSERT_TRUE(scene.Start());
    // Copies of the paths, since they are checked after Stop and Close have run.
    const std::string folder = scene.ExtractDir();
    const std::string project = scene.ProjectFile();
    ASSERT_TRUE(fs::is_regular_file(project));
    ASSERT_TRUE(fs::is_regular_file(folder + "sound0.wav"));
    scene.Stop();
    EXPECT_FALSE(fs::exists(project));
    EXPECT_FALSE(fs::exists(folder + "sound0.wav"));
    EXPECT_FALSE(fs::exists(folder + "sound1.wav"));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(scene.Close()) << scene.Error();
    EXPECT_FALSE(fs::exists(folder));
  }

  testsupport::ProjectFileBytes bare;
  bare.Background = saverfiles::Picture(dir.Path().string(), 32, 24);
  bare.Thumbnail = bare.Background;
  bare.MaskCode = {0, 0};
  // The tone lies in dir, outside the folder for unpacked files, and the project refers to it by
  // its path.
  const std::string tone = saverfiles::Tone(dir.Path().string(), "mine.wav", 0.1, 440, 0.5);
  bare.Sounds[0].SoundFile = tone;
  const std::string file = dir.Path().string() + "/mine.zqp";
  testsupport::WriteBytes(file, bare.Bytes());
  TSceneRunner::TOptions options = Options(&audio);
  options.AcceptProjectFile = true;
  TSceneRunner scene(options);
  scene.Open(file);
  scene.Reshape(TOutputKind::okPicture, 0, 0);
  ASSERT_TRUE(scene.Start());
  // Close comes before the checks so that the whole clean-up has had its chance to delete the two
  // files.
  EXPECT_TRUE(scene.Close());
  EXPECT_TRUE(fs::is_regular_file(tone));
  EXPECT_TRUE(fs::is_regular_file(file));
}

// A host that closes while a sound starts ends the start and the frame.
TEST_F(SceneRunnerTest, AHostClosingDuringASoundsStartEndsTheFrame) {
  TAudioRecorder audio;
  audio.CloseOnStart = true;
  TSceneRunner scene(Options(&audio));
  scene.Open(SaverWithSound());
  scene.Reshape(TOutputKind::okPicture, 0, 0);
  // Start already starts the sounds that are due: the recorder answers false for the loop in slot
  // 0, and Start hands that on as its own result. The single recorded start shows that nothing
  // more was asked for afterwards.
  EXPECT_FALSE(scene.Start());
  EXPECT_EQ(audio.Starts.size(), 1u);
}

// A full-screen output that changes its size (a host's window resized) is
// scaled from the pictures as loaded: after any number of sizes the frame is
// the one of a scene opened at the last size.
TEST_F(SceneRunnerTest, ReshapeScalesFromThePicturesAsLoaded) {
  saverfiles::TSaverSpec spec;
  spec.Background = saverfiles::Picture(dir.Path().string(), 160, 100);
  const std::string saver = saverfiles::WriteSaver(dir.Path().string() + "/Still.scr", spec);
  // Opens the saver at the first size, reshapes the running scene through the others and returns
  // the pixels of one frame. The list must hold at least one size.
  auto frameAfter = [&](const std::vector<std::pair<int, int>>& sizes) {
    // Each run has its own clock from 0, so two runs differ in nothing but their sizes.
    TManualClock own(0);
    TSceneRunner::TOptions options = Options();
    options.Clock = &own;
    TSceneRunner scene(options);
    scene.Open(saver);
    TSceneSettings settings;
    settings.Stretch = true;
    settings.Proportional = true;
    scene.SetSettings(settings);
    scene.Reshape(TOutputKind::okFullScreen, sizes[0].first, sizes[0].second);
    scene.Start();
    for (size_t i = 1; i < sizes.size(); ++i) scene.Reshape(TOutputKind::okFullScreen, sizes[i].first, sizes[i].second);
    own.Advance(TSceneRunner::FramePeriodMs);
    scene.Frame();
    const TBitmap32& screen = scene.Screen();
    // The screen belongs to the scene, which ends with this call, so the pixels are copied out row
    // by row.
    std::vector<TColor32> pixels;
    for (int y = 0; y < screen.Height(); ++y)
      pixels.insert(pixels.end(), screen.ScanLine(y), screen.ScanLine(y) + screen.Width());
    EXPECT_TRUE(scene.Close());
    return pixels;
  };
  const std::vector<TColor32> direct = frameAfter({{90, 70}});
  // Guards the comparison below: two empty frames would be equal too.
  ASSERT_EQ(direct.size(), 90u * 70u);
  // The detour by 40 x 30 matters: enlarging a picture already shrunk to that size would have lost
  // detail and given other pixels than a direct 90 x 70.
  EXPECT_EQ(frameAfter({{40, 30}, {320, 240}, {90, 70}}), direct);
}

// The next frame is due a frame period after the last one began.
TEST_F(SceneRunnerTest, TheRestOfThePeriodCountsFromTheFramesStart) {
  saverfiles::TSaverSpec spec;
  spec.Background = saverfiles::Picture(dir.Path().string(), 16, 16);
  TSceneRunner scene(Options());
  scene.Open(saverfiles::WriteSaver(dir.Path().string() + "/Tiny.scr", spec));
  scene.Reshape(TOutputKind::okPicture, 0, 0);
  scene.Start();
  scene.Frame();
  // The advances add up to 0, 10, 31, 32 and 532 ms since the frame began. The last step shows
  // that a late frame leaves a rest of 0; the unsigned difference must not wrap round.
  const struct {
    uint32_t Advance, Rest;
  } steps[] = {{0, 32}, {10, 22}, {21, 1}, {1, 0}, {500, 0}};
  for (const auto& step : steps) {
    clock.Advance(step.Advance);
    EXPECT_EQ(scene.RestOfPeriod(), step.Rest) << "after " << step.Advance;
  }
  // The 500 ms of delay are not made up for: the new frame begins a full period of its own.
  scene.Frame();
  EXPECT_EQ(scene.RestOfPeriod(), 32u);
}

}  // namespace
