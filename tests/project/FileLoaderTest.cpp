/*
 * Builds project files byte by byte, loads them through TFileLoader and checks what comes out. The
 * fixture holds a valid project; a test changes some of its fields, turns it into bytes, and may
 * cut or patch these before Load writes them to a temporary file and reads it. Plain fields are
 * then compared directly, while waves, weather, sounds and pictures are fetched through the
 * getters. The mandatory fields must be complete, whereas the tail after them may be missing or
 * end early.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ProjectBuilder.h"
#include "TestSupport.h"
#include "project/TFileLoader.h"

using namespace velmora;
using namespace testsupport;

namespace {

// A small project with a thumbnail, a background, a mask and a full tail.
class FileLoaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    file.Title = "Harbour";
    file.Thumbnail = MakeJpeg(dir.Path().string(), 8, 6, "#FF0000");
    file.Background = MakeJpeg(dir.Path().string(), 16, 10, "#0000FF");
    // 1601 is a run of 160 pixels of layer 1, exactly the 16 by 10 background.
    file.MaskCode = {16, 10, 1601};
    // The values go by position: amplitude, frequency, speed, direction, three flags (HorzShift,
    // WaveOn, Perspective), wave length, jitter and reflection.
    file.Waves[0] = {7, 10, 15, 1, 0, 1, 0, 360, 0, 0};
    file.Weather = {1, 300, 7, 5, 5, 9};
  }

  // Loads the bytes; returns the error message, or "" when the load succeeded.
  std::string Load(const std::vector<uint8_t>& bytes) {
    // One file and one loader serve repeated calls within a test, so a value left over from an
    // earlier load would show in the next checks.
    WriteBytes(dir / "p.zqp", bytes);
    try {
      loader.Load(dir / "p.zqp");
      return "";
    } catch (const std::runtime_error& e) {
      // Broken pictures do not show up here, because they are decoded later by the getters.
      return e.what();
    }
  }

  TempDir dir;
  ProjectFileBytes file;
  TFileLoader loader;
};

std::array<TWaveParam, 8> Waves(const TFileLoader& loader) {
  // The records start zeroed, so any default a test sees comes from the loader.
  std::array<TWaveParam, 8> w{};
  loader.GetWaves(w);
  return w;
}

}  // namespace

TEST_F(FileLoaderTest, ReadsEveryFieldInOrder) {
  file.Description = "Boats at dusk";
  file.Waves[2] = {3, 4, 5, 2, 1, 0, 1, 90, 7, 2};
  file.LegacySound = "<NO SOUND>";
  file.Sounds[0] = {"C:\\Sounds\\gull.wav", 1, 5, 20};
  file.ObjectsText = "[Obj0]\r\nObjType=GIF\r\n";
  file.BuildText = "[BuildScr],Filename=,MusicFile=,Music=0,Sound=0,,[BuildExe],Filename=,MusicFile=,Music=0,Sound=0,";
  file.TailWaves[1].Amplitude = 11;
  ASSERT_EQ(Load(file.Bytes()), "");

  EXPECT_EQ(loader.Title, "Harbour");
  EXPECT_EQ(loader.Description, "Boats at dusk");
  EXPECT_EQ(loader.LegacySound, "<NO SOUND>");
  EXPECT_EQ(loader.ObjectsText, file.ObjectsText);
  EXPECT_EQ(loader.BuildText, file.BuildText);
  EXPECT_EQ(loader.MaskCode, (TDynIntArray{16, 10, 1601}));

  auto w = Waves(loader);
  EXPECT_EQ(w[0].Amplitude, 7);
  EXPECT_EQ(w[0].Frequency, 10);
  EXPECT_FALSE(w[0].Perspective);
  EXPECT_TRUE(w[0].WaveOn);
  TWaveParam expected2;
  expected2.Amplitude = 3, expected2.Frequency = 4, expected2.WaveSpeed = 5, expected2.Direction = 2;
  expected2.HorzShift = true, expected2.WaveOn = false, expected2.Perspective = true;
  expected2.WaveLength = 90, expected2.Jitter = 7, expected2.Reflection = true;  // any non-zero flag byte
  EXPECT_EQ(w[2], expected2);
  // An untouched record in the file carries the same values the reader uses as defaults.
  EXPECT_EQ(w[1], TWaveParam::ReaderDefaults());
  // The tail's records follow the four mandatory ones, so TailWaves[1] arrives at index 4 + 1 = 5.
  EXPECT_EQ(w[5].Amplitude, 11);

  TWeatherParam weather;
  loader.GetWeather(weather);
  EXPECT_EQ(weather, (TWeatherParam{1, 300, 7, 5, 5, 9}));

  std::array<SoundSlot, 8> sounds;
  loader.GetSounds(sounds);
  EXPECT_EQ(sounds[0], (SoundSlot{"C:\\Sounds\\gull.wav", 1, 5, 20}));
  EXPECT_TRUE(sounds[1].SoundFile.empty());

  TBitmap32 thumb, back, mask;
  loader.GetThumbnail(thumb);
  loader.GetBackground(back);
  loader.GetMask(mask);
  EXPECT_EQ(thumb.Width(), 8);
  EXPECT_EQ(thumb.Height(), 6);
  // JPEG is lossy, so pure red is checked with a threshold and not as an exact value.
  EXPECT_GT(RedOf(thumb.Pixel(3, 3)), 240);
  EXPECT_EQ(back.Width(), 16);
  EXPECT_EQ(back.Height(), 10);
  EXPECT_GT(BlueOf(back.Pixel(8, 5)), 240);
  // The last pixel shows that the run reached the end of the mask.
  EXPECT_EQ(mask.Pixel(15, 9), MaskIndexToColor(1));
}

// Field 5 is always followed by exactly four records, whatever it holds.
TEST_F(FileLoaderTest, TheStoredWaveCountIsIgnored) {
  // The fourth record and a text from further on are watched: a loader that obeyed a count of 3
  // would miss the record and read the following fields from the wrong place.
  file.Waves[3].Amplitude = 42;
  file.ObjectsText = "after the waves";
  for (int32_t count : {3, 0, 99, -1}) {
    file.WaveCountField = count;
    ASSERT_EQ(Load(file.Bytes()), "") << count;
    EXPECT_EQ(Waves(loader)[3].Amplitude, 42) << count;
    EXPECT_EQ(loader.ObjectsText, "after the waves") << count;
  }
}

TEST_F(FileLoaderTest, AnOldFileWithoutTheTailLoads) {
  file.WithTail = false;
  ASSERT_EQ(Load(file.Bytes()), "");
  std::array<SoundSlot, 8> sounds;
  // The stale name proves that GetSounds overwrites the slots even when the file has none.
  sounds[3].SoundFile = "stale";
  loader.GetSounds(sounds);
  for (const auto& s : sounds) EXPECT_EQ(s, SoundSlot());
  EXPECT_EQ(loader.ObjectsText, "");
  EXPECT_EQ(loader.BuildText, "");
  for (int i = 4; i < 8; ++i) EXPECT_EQ(Waves(loader)[static_cast<size_t>(i)], TWaveParam::ReaderDefaults());
}

// K further records: 0 and 2 fill that many; above 4 the first four are read.
TEST_F(FileLoaderTest, TailWaveCountFillsThatManyRecords) {
  struct {
    int32_t K;
    size_t Stored;
    int Filled;
  } cases[] = {{0, 0, 0}, {2, 2, 2}, {4, 4, 4}, {7, 7, 4}, {-3, 0, 0}, {5, 0, 0}};
  // 50 marks a record read from the file and 6 is the default amplitude. The last case announces
  // five records but stores none, and still loads with defaults.
  for (const auto& c : cases) {
    file.TailWaveCount = c.K;
    file.TailWaves.assign(c.Stored, WaveRecordBytes{});
    for (auto& w : file.TailWaves) w.Amplitude = 50;
    ASSERT_EQ(Load(file.Bytes()), "") << c.K;
    auto w = Waves(loader);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(w[static_cast<size_t>(4 + i)].Amplitude, i < c.Filled ? 50 : 6) << "K " << c.K << " record " << 4 + i;
  }
}

TEST_F(FileLoaderTest, WrongMagicIsRejected) {
  // The names differ from the right one in case, in the last digit or entirely, and all are eight
  // characters long, so the length is not what gets them refused.
  for (std::string magic : {"zq060697", "ZQ060698", "PK\x03\x04xxxx"}) {
    file.Magic = magic;
    EXPECT_EQ(Load(file.Bytes()), "Incorrect Project File!") << magic;
  }
}

// A cut anywhere in the mandatory fields fails with a message naming the
// field; a cut in the tail keeps what was read before it.
TEST_F(FileLoaderTest, TruncationFailsInTheMandatoryFieldsOnly) {
  const std::vector<uint8_t> bytes = file.Bytes();
  ProjectFileBytes old = file;
  old.WithTail = false;
  // The size of the same project without its tail is the offset where the tail begins.
  const size_t mandatoryEnd = old.Bytes().size();
  // This is the offset of the thumbnail's length: with the seven letters of Harbour, 8 + 4 + 7 + 4
  // = 23. A change to the fields in front of it has to be followed here and in the tests below.
  const size_t thumbStart = 8 + 4 + file.Title.size() + 4;

  struct {
    size_t Length;
    const char* Field;
  } cuts[] = {{0, "magic"},
              {5, "magic"},
              {10, "title"},
              {thumbStart + 2, "thumbnail"},
              {thumbStart + 4 + file.Thumbnail.size() + 2, "wave count"},
              {thumbStart + 4 + file.Thumbnail.size() + 4 + 100, "wave records"},
              {mandatoryEnd - 24 - 4 - file.Background.size() - 1, "background"},
              {mandatoryEnd - 3, "weather record"}};
  // The cuts fall inside a length, a count or a block of data, and the message must name the field
  // being read at that point.
  for (const auto& c : cuts) {
    std::string error = Load({bytes.begin(), bytes.begin() + static_cast<long>(c.Length)});
    EXPECT_NE(error.find("Read beyond end of file"), std::string::npos) << c.Length << ": " << error;
    EXPECT_NE(error.find(c.Field), std::string::npos) << c.Length << ": " << error;
  }

  // Cut inside sound slot 2: slots 0 and 1 keep what they read.
  file.Sounds[0].SoundFile = "a.wav";
  file.Sounds[1].SoundFile = "b.wav";
  file.Sounds[2].SoundFile = "c.wav";
  std::vector<uint8_t> withSounds = file.Bytes();
  // A slot takes 268 bytes, so two whole slots and 100 bytes of the third remain.
  ASSERT_EQ(Load({withSounds.begin(), withSounds.begin() + static_cast<long>(mandatoryEnd + 2 * 268 + 100)}), "");
  std::array<SoundSlot, 8> sounds;
  loader.GetSounds(sounds);
  EXPECT_EQ(sounds[1].SoundFile, "b.wav");
  // The slot that was cut stays empty and does not keep a half-read name.
  EXPECT_EQ(sounds[2].SoundFile, "");
  EXPECT_EQ(loader.ObjectsText, "");
}

// Negative and oversized lengths: the load fails in the mandatory fields and
// the tail ends in the tail; nothing is allocated for a size the file lacks.
TEST_F(FileLoaderTest, BadLengthsFailTheLoadWithoutHugeAllocations) {
  ProjectFileBytes bad = file;
  std::vector<uint8_t> bytes = bad.Bytes();
  // The bytes are taken by value, so each case damages a fresh copy. The number is stored lowest
  // byte first: -2 becomes FE FF FF FF.
  auto patchInt = [](std::vector<uint8_t> b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    return b;
  };
  const size_t titleAt = 8;
  const size_t thumbAt = titleAt + 4 + file.Title.size() + 4;
  // After the thumbnail come the 4 bytes of the wave count and four records of 32 bytes, 128 in
  // all.
  const size_t maskAt = thumbAt + 4 + file.Thumbnail.size() + 4 + 128;
  // The mask is a count followed by that many 4-byte integers; three of them take 4 + 12 = 16
  // bytes.
  const size_t backAt = maskAt + 4 + 4 * file.MaskCode.size();

  struct {
    size_t At;
    int32_t Value;
    const char* Expect;
  } cases[] = {{titleAt, -1, "Negative length -1 (title)"},
               {titleAt, 0x7FFFFFFF, "Read beyond end of file (title)"},
               {thumbAt, -20, "Negative length -20 (thumbnail)"},
               {thumbAt, 0x7FFFFFF0, "Read beyond end of file (thumbnail)"},
               {maskAt, -2, "the project is damaged: its area mask has a negative length -2 (area mask)"},
               {maskAt, 0x40000000,
                "the project is damaged: its area mask of 1073741824 numbers runs past the end of the file (area mask)"},
               {backAt, -1, "Negative length -1 (background)"}};
  // The whole message is compared. The large mask count matters because 0x40000000 numbers of 4
  // bytes make 2 to the power of 32, which would wrap to 0 in 32-bit arithmetic and look like a
  // size that fits.
  for (const auto& c : cases) EXPECT_EQ(Load(patchInt(bytes, c.At, c.Value)), c.Expect) << c.At;

  // In the tail a bad length only ends the tail.
  file.ObjectsText = "objects";
  file.BuildText = "build";
  // The bytes are built again because the two texts were added after the first copy was made.
  bytes = file.Bytes();
  ProjectFileBytes old = file;
  old.WithTail = false;
  // The build text's length follows eight sound slots and the objects text with its own length:
  // 2144 + 4 + 7 bytes into the tail.
  const size_t buildAt = old.Bytes().size() + 8 * 268 + 4 + file.ObjectsText.size();
  ASSERT_EQ(Load(patchInt(bytes, buildAt, -7)), "");
  EXPECT_EQ(loader.ObjectsText, "objects");
  EXPECT_EQ(loader.BuildText, "");
  // The further wave records come after the build text, so they are no longer read and keep their
  // defaults.
  EXPECT_EQ(Waves(loader)[4], TWaveParam::ReaderDefaults());
}

TEST_F(FileLoaderTest, BadPicturesFailWithTheDecoderMessage) {
  // The block starts like a JPEG but breaks off. Load stores it undecoded and succeeds; the error
  // comes from GetBackground, with the picture's name in front.
  file.Background = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
  ASSERT_EQ(Load(file.Bytes()), "");
  TBitmap32 back;
  try {
    loader.GetBackground(back);
    FAIL() << "decoded a broken JPEG";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Background: ", 0), 0u) << e.what();
  }
  // An empty block is an empty picture.
  file.Thumbnail.clear();
  ASSERT_EQ(Load(file.Bytes()), "");
  // The bitmap starts with a size, so the check shows that GetThumbnail empties it and does not
  // just leave it alone.
  TBitmap32 thumb(3, 3);
  loader.GetThumbnail(thumb);
  EXPECT_TRUE(thumb.Empty());
}

