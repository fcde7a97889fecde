// velmora-tool info --json on project and saver files written here from the
// file formats alone, with a writer of its own (not the shared builders): the
// worked example of the project format with its exact offsets, tails cut short,
// Windows-1252 text, the object text's quirks, the legacy sound rules, the
// build text's comma rules, and containers in odd places. Every expected value
// is written out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "JsonReader.h"
#include "TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// ---- A byte writer of its own ----

struct Writer {
  Bytes B;
  size_t Pos() const { return B.size(); }
  Writer& I32(int32_t v) {
    for (int i = 0; i < 4; ++i) B.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  Writer& Raw(const Bytes& b) {
    B.insert(B.end(), b.begin(), b.end());
    return *this;
  }
  Writer& Raw(const std::string& s) { return Raw(Bytes(s.begin(), s.end())); }
  Writer& Str(const std::string& s) { return I32(static_cast<int32_t>(s.size())).Raw(s); }
  Writer& Block(const Bytes& b) { return I32(static_cast<int32_t>(b.size())).Raw(b); }
};

// A wave record; the flag bytes are written as given and the reserved bytes
// hold noise, which the reader must ignore.
struct Wave {
  int32_t Amplitude = 6, Frequency = 17, WaveSpeed = 15, Direction = 1;
  uint8_t HorzShift = 0, WaveOn = 1, Perspective = 1;
  int32_t WaveLength = 360, Jitter = 0;
  uint8_t Reflection = 0;
  uint8_t Reserved = 0;

  void To(Writer& w) const {
    w.I32(Amplitude).I32(Frequency).I32(WaveSpeed).I32(Direction);
    w.Raw(Bytes{HorzShift, WaveOn, Perspective, Reserved});
    w.I32(WaveLength).I32(Jitter);
    w.Raw(Bytes{Reserved, Reflection, Reserved, Reserved});
  }
};

struct Slot {
  std::string Name;  // 8-bit
  int32_t PlayMode = 0, Interval1 = 0, Interval2 = 0;
  uint8_t Filler = 0;

  void To(Writer& w) const {
    w.Raw(Bytes{static_cast<uint8_t>(Name.size())});
    std::string field = Name;
    field.resize(255, static_cast<char>(Filler));
    w.Raw(field).I32(PlayMode).I32(Interval1).I32(Interval2);
  }
};

struct Offsets {
  size_t Title, Description, Thumbnail, WaveCount, Waves, Mask, Background, Legacy, Weather, Slots, ObjectsText,
      BuildText, K, TailWaves, End;
};

// The project file, field by field. The tail is written up to TailFields
// fields (0: an old file that ends after the weather record; 5: the whole tail).
struct Project {
  std::string Magic = "ZQ060697";
  std::string Title, Description;
  Bytes Thumbnail, Background;
  int32_t WaveCountField = 4;
  std::vector<Wave> Waves = std::vector<Wave>(4);
  std::vector<int32_t> Mask = {0, 0};
  std::string Legacy;
  std::vector<int32_t> Weather = {0, 0, 0, 0, 0, 0};
  std::vector<Slot> Slots = std::vector<Slot>(8);
  std::string ObjectsText, BuildText;
  int32_t K = 4;
  std::vector<Wave> TailWaves = std::vector<Wave>(4);
  int TailFields = 5;

  Bytes Write(Offsets* at = nullptr) const {
    Offsets o{};
    Writer w;
    w.Raw(Magic);
    o.Title = w.Pos();
    w.Str(Title);
    o.Description = w.Pos();
    w.Str(Description);
    o.Thumbnail = w.Pos();
    w.Block(Thumbnail);
    o.WaveCount = w.Pos();
    w.I32(WaveCountField);
    o.Waves = w.Pos();
    for (const Wave& r : Waves) r.To(w);
    o.Mask = w.Pos();
    w.I32(static_cast<int32_t>(Mask.size()));
    for (int32_t v : Mask) w.I32(v);
    o.Background = w.Pos();
    w.Block(Background);
    o.Legacy = w.Pos();
    w.Str(Legacy);
    o.Weather = w.Pos();
    for (int32_t v : Weather) w.I32(v);
    o.Slots = w.Pos();
    if (TailFields >= 1)
      for (const Slot& s : Slots) s.To(w);
    o.ObjectsText = w.Pos();
    if (TailFields >= 2) w.Str(ObjectsText);
    o.BuildText = w.Pos();
    if (TailFields >= 3) w.Str(BuildText);
    o.K = w.Pos();
    if (TailFields >= 4) w.I32(K);
    o.TailWaves = w.Pos();
    if (TailFields >= 5)
      for (const Wave& r : TailWaves) r.To(w);
    o.End = w.Pos();
    if (at) *at = o;
    return w.B;
  }
};

const std::string RaisedMarker = [] {
  std::string m = "{ZQRESROURCE}";
  for (char& c : m) c = static_cast<char>(c + 1);
  return m;
}();

// Marker, count, then each resource with its size; sizes may be overridden
// (a size larger than the bytes that follow), and the bytes cut after `cut`.
Bytes Container(const std::vector<Bytes>& resources, std::optional<int32_t> count = std::nullopt,
                const std::vector<std::optional<int32_t>>& sizes = {}) {
  Writer w;
  w.Raw(RaisedMarker).I32(count ? *count : static_cast<int32_t>(resources.size()));
  for (size_t i = 0; i < resources.size(); ++i) {
    const bool overridden = i < sizes.size() && sizes[i];
    w.I32(overridden ? *sizes[i] : static_cast<int32_t>(resources[i].size())).Raw(resources[i]);
  }
  return w.B;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A JPEG made by ImageMagick, padded with comment segments to an exact size
// when one is asked for.
Bytes Jpeg(const fs::path& folder, int width, int height, size_t exactSize = 0) {
  const std::string path = (folder / ("j" + std::to_string(width) + "x" + std::to_string(height) + ".jpg")).string();
  CommandResult r = Run("/usr/bin/convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                        " gradient:navy-skyblue -quality 85 '" + path + "' 2>&1");
  if (r.ExitCode != 0) throw std::runtime_error("convert failed: " + r.Output);
  Bytes jpeg = ReadBytes(path);
  if (exactSize == 0) return jpeg;
  if (jpeg.size() + 4 > exactSize) throw std::runtime_error("JPEG too large to pad");
  Bytes padding;
  size_t left = exactSize - jpeg.size();
  while (left > 0) {
    size_t segment = std::min<size_t>(left, 65537);
    if (left - segment > 0 && left - segment < 4) segment -= 4;
    const size_t length = segment - 2;
    padding.insert(padding.end(), {0xFF, 0xFE, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    padding.insert(padding.end(), segment - 4, 'p');
    left -= segment;
  }
  // After the JFIF segment when there is one, else right after SOI.
  size_t at = 2;
  if (jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) at = 4 + (size_t(jpeg[4]) << 8 | jpeg[5]);
  jpeg.insert(jpeg.begin() + static_cast<long>(at), padding.begin(), padding.end());
  return jpeg;
}

// ---- Running the tool and comparing ----

struct Result {
  JsonNode J;
  std::string Err;
};

// Compares every member of `expected` (JSON text) with `actual`, same types
// and same key order; reports each difference with its path.
void ExpectSame(const JsonNode& actual, const JsonNode& expected, const std::string& path) {
  if (actual.Type != expected.Type) {
    ADD_FAILURE() << path << ": type " << actual.Type << ", expected " << expected.Type;
    return;
  }
  switch (expected.Type) {
    case JsonNode::Bool: EXPECT_EQ(actual.B, expected.B) << path; break;
    case JsonNode::Number: EXPECT_EQ(actual.N, expected.N) << path; break;
    case JsonNode::String: EXPECT_EQ(actual.S, expected.S) << path; break;
    case JsonNode::Array:
      if (actual.Items.size() != expected.Items.size()) {
        ADD_FAILURE() << path << ": " << actual.Items.size() << " items, expected " << expected.Items.size();
        return;
      }
      for (size_t i = 0; i < expected.Items.size(); ++i)
        ExpectSame(actual.Items[i], expected.Items[i], path + "[" + std::to_string(i) + "]");
      break;
    case JsonNode::Object:
      for (const auto& [key, value] : expected.Members) {
        auto it = std::find_if(actual.Members.begin(), actual.Members.end(), [&](const auto& m) { return m.first == key; });
        if (it == actual.Members.end()) {
          ADD_FAILURE() << path << ": no key " << key;
          continue;
        }
        ExpectSame(it->second, value, path + "." + key);
      }
      break;
    case JsonNode::Null: break;
  }
}

void ExpectSame(const JsonNode& actual, const std::string& expectedJson, const std::string& path) {
  ExpectSame(actual, JsonReader::Parse(expectedJson), path);
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

const char* DefaultWave =
    R"({"Amplitude": 6, "Frequency": 17, "WaveSpeed": 15, "Direction": 1, "HorzShift": false, "WaveOn": true,)"
    R"( "Perspective": true, "WaveLength": 360, "Jitter": 0, "Reflection": false})";
const char* EmptySlot = R"({"SoundFile": "", "PlayMode": 0, "Interval1": 0, "Interval2": 0})";

class InfoConformance : public ::testing::Test {
protected:
  void SetUp() override { fs::create_directory(tmp); }

  std::string Write(const std::string& name, const Bytes& bytes) {
    WriteBytes(dir / name, bytes);
    return dir / name;
  }

  // The tool on FILE, run in `cwd` (the test folder when empty); exitCode is
  // 1 for a file that cannot be read in full.
  Result Info(const std::string& file, const std::string& cwd = "", int exitCode = 0) {
    const ToolRun r = RunTool(cwd.empty() ? dir.Path().string() : cwd, "info --json '" + file + "'",
                              "TMPDIR='" + tmp.string() + "'");
    EXPECT_EQ(r.ExitCode, exitCode) << file << ": " << r.Err;
    EXPECT_TRUE(fs::is_empty(tmp)) << "unpacked files left behind";
    return {JsonReader::Parse(r.Out), r.Err};
  }

  // The images folder: the tool's folder (no "VelmoraStudio/" in it here) + "Orvane/Common/images/".
  static std::string ImagesFolder() {
    return fs::canonical(fs::absolute(ToolPath())).parent_path().string() + "/Orvane/Common/images/";
  }

  TempDir dir;
  fs::path tmp = dir.Path() / "tmp";
};

// The worked example of the project format, the 1280 x 800 project of 226,910 bytes.
Project WorkedExample(const fs::path& folder, std::vector<int64_t>& layerPixels) {
  Project p;
  p.Title = "Bucht \x80";  // 7 bytes of Windows-1252
  p.Thumbnail = Jpeg(folder, 80, 60, 2458);
  p.Waves[0] = Wave{7, 10, 15, 1, 0, 1, 0, 360, 0, 0};
  // 3,429 runs over 1,024,000 pixels, starting like the area mask example.
  p.Mask = {1280, 800, 4170, 211, 12580, 231};
  layerPixels.assign(7, 0);
  layerPixels[0] = 417 + 1258;
  layerPixels[1] = 21 + 23;
  for (int i = 0; i < 3425; ++i) {
    const int length = i < 1631 ? 299 : 298;
    p.Mask.push_back(length * 10 + i % 7);
    layerPixels[static_cast<size_t>(i % 7)] += length;
  }
  p.Background = Jpeg(folder, 1280, 800, 208129);
  p.Weather = {1, 300, 7, 5, 5, 9};
  p.Slots[0] = Slot{"C:\\Sounds\\surf.wav", 1, 5, 20};
  p.BuildText =
      "[BuildScr],\"Filename=C:\\My Bay.scr\",MusicFile=,Music=0,Sound=1,,"
      "[BuildExe],Filename=C:\\B.exe,MusicFile=,Music=0,Sound=0,";
  return p;
}

std::string WorkedExampleJson(const std::vector<int64_t>& layers) {
  std::string waves = R"([{"Amplitude": 7, "Frequency": 10, "WaveSpeed": 15, "Direction": 1, "HorzShift": false,)"
                      R"( "WaveOn": true, "Perspective": false, "WaveLength": 360, "Jitter": 0, "Reflection": false})";
  for (int i = 1; i < 8; ++i) waves.append(", ").append(DefaultWave);
  std::string slots = R"([{"SoundFile": "C:\\Sounds\\surf.wav", "PlayMode": 1, "Interval1": 5, "Interval2": 20})";
  for (int i = 1; i < 8; ++i) slots.append(", ").append(EmptySlot);
  std::string layerText;
  for (int64_t n : layers) layerText += (layerText.empty() ? "" : ", ") + std::to_string(n);
  return R"({"Loaded": true, "Error": null, "Title": "Bucht \u20ac", "Description": "",)"
         R"( "Thumbnail": [80, 60], "Background": [1280, 800], "AreaMask": [1280, 800],)"
         R"( "DesignWidth": 1280, "DesignHeight": 800, "Speed": 100, "LayerPixels": [)" +
         layerText + "], \"WaveParams\": " + waves + "]" +
         R"(, "Weather": {"Kind": 1, "Count": 300, "SpeedIndex": 7, "SizeOrAngle": 5, "DropLength": 5, "Opacity": 9},)"
         R"( "Sounds": )" + slots + "]" +
         R"(, "SoundCount": 1, "Objects": [], "ExtraInfo": {"ExeFileName": "C:\\B.exe", "ExeSound": false,)"
         R"( "ExeMusicFile": "", "ExeMusic": false, "ScrFileName": "C:\\My Bay.scr", "ScrMusicFile": "",)"
         R"( "ScrMusic": false, "ScrSound": true}})";
}

}  // namespace

// The worked example: every field at its stated offset, every value reported;
// then the same project inside a saver whose container has the worked size.
TEST_F(InfoConformance, TheWorkedExampleAsAProjectFileAndInsideASaver) {
  std::vector<int64_t> layers;
  const Project p = WorkedExample(dir.Path(), layers);
  Offsets o;
  const Bytes bytes = p.Write(&o);
  ASSERT_EQ(bytes.size(), 226910u);
  const std::vector<size_t> at = {o.Title,      o.Description, o.Thumbnail, o.WaveCount, o.Waves,
                                  o.Mask,       o.Background,  o.Legacy,    o.Weather,   o.Slots,
                                  o.ObjectsText, o.BuildText,  o.K,         o.TailWaves, o.End};
  EXPECT_EQ(at, (std::vector<size_t>{8, 19, 23, 2485, 2489, 2617, 16345, 224478, 224482, 224506, 226650, 226654,
                                     226778, 226782, 226910}));

  const std::string expected = WorkedExampleJson(layers);
  const std::string file = Write("bay.zqp", bytes);
  Result bare = Info(file);
  EXPECT_EQ(bare.J.Keys(), (std::vector<std::string>{"File", "Container", "Header", "Loaded", "Error", "Title",
                                                      "Description", "Thumbnail", "Background", "AreaMask",
                                                      "DesignWidth", "DesignHeight", "Speed", "LayerPixels",
                                                      "WaveParams", "Weather", "Sounds", "SoundCount", "Objects",
                                                      "ExtraInfo"}));
  ExpectSame(bare.J, R"({"File": )" + Quote(file) + R"(, "Container": null, "Header": null})", "bare");
  ExpectSame(bare.J, expected, "bare");

  // The saver: an executable holding the marker only in its plain form, then
  // the container of a 136-byte header and the 226,910-byte project.
  const std::string header =
      "[Header]\r\nResCount=2\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\nMusic=0\r\nMusicFile=C:\\Music\\a.mid\r\n"
      "MusicVolume=100\r\nSoundVolume=100\r\nSound=0\r\n";
  ASSERT_EQ(header.size(), 136u);
  const Bytes container = Container({Text(header), bytes});
  ASSERT_EQ(container.size(), 227071u);
  Bytes exe(40000, 0x90);
  const std::string plain = "{ZQRESROURCE}";
  std::copy(plain.begin(), plain.end(), exe.begin() + 1234);
  Result saver = Info(Write("Bay.scr", Cat({exe, container})));
  ExpectSame(saver.J,
             R"({"Container": {"DataOffset": 40013, "ResourceCount": 2, "ResourceSizes": [136, 226910]},)"
             R"( "Header": {"ResCount": 2, "Res": ["ZQHeader.dat", "ZQTemp.zqp"], "Music": false,)"
             R"( "MusicFile": "C:\\Music\\a.mid", "MusicVolume": 100, "SoundVolume": 100}})",
             "saver");
  ExpectSame(saver.J, expected, "saver");
}

// Old files end after the weather record; a tail cut anywhere keeps what was
// read before the cut and the start values after it; K says how many further
// records follow (above 4, the first four are read).
TEST_F(InfoConformance, TailsCutShortAndFurtherWaveCounts) {
  Project base;
  base.Weather = {2, 10, 10, 30, 10, 0};
  for (int i = 0; i < 8; ++i) base.Slots[static_cast<size_t>(i)] = Slot{"s" + std::to_string(i) + ".wav", 2, i, 0};
  base.ObjectsText = "[Obj0]\r\nObjType=GIF\r\n";
  base.BuildText = "[BuildScr],Sound=0";
  base.TailWaves = {Wave{1}, Wave{2}, Wave{3}, Wave{4}};

  struct Case {
    const char* Name;
    int TailFields;
    size_t CutBytes;  // removed from the end of the file
    int32_t K;
    int SlotsRead;
    bool Objects, Build;
    std::vector<int32_t> TailAmplitudes;  // records 4 to 7
  };
  const std::vector<Case> cases = {
      {"old file", 0, 0, 4, 0, false, false, {6, 6, 6, 6}},
      {"cut inside slot 3", 1, 8 * 268 - (3 * 268 + 100), 4, 3, false, false, {6, 6, 6, 6}},
      {"cut after the slots", 1, 0, 4, 8, false, false, {6, 6, 6, 6}},
      {"cut inside the objects text", 2, 5, 4, 8, false, false, {6, 6, 6, 6}},
      {"cut before K", 3, 0, 4, 8, true, true, {6, 6, 6, 6}},
      {"K 0", 5, 0, 0, 8, true, true, {6, 6, 6, 6}},
      {"K 2", 5, 0, 2, 8, true, true, {1, 2, 6, 6}},
      {"K 4, the last record cut", 5, 1, 4, 8, true, true, {1, 2, 3, 6}},
      {"K 6", 5, 0, 6, 8, true, true, {1, 2, 3, 4}},
      {"K -1", 5, 0, -1, 8, true, true, {6, 6, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Project p = base;
    p.TailFields = c.TailFields;
    p.K = c.K;
    if (c.K == 2) p.TailWaves.resize(2);
    if (c.K == 6) p.TailWaves.resize(6, Wave{9});
    Bytes bytes = p.Write();
    bytes.resize(bytes.size() - c.CutBytes);
    Result r = Info(Write("tail.zqp", bytes));
    EXPECT_TRUE(r.J["Loaded"].B) << r.J["Error"].S;
    EXPECT_EQ(r.J["Weather"]["Opacity"].N, 6);
    EXPECT_EQ(r.J["Weather"]["SizeOrAngle"].N, 30);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(r.J["Sounds"][static_cast<size_t>(i)]["SoundFile"].S,
                i < c.SlotsRead ? "s" + std::to_string(i) + ".wav" : "")
          << i;
    EXPECT_EQ(r.J["SoundCount"].N, c.SlotsRead);
    EXPECT_EQ(r.J["Objects"].Items.size(), c.Objects ? 1u : 0u);
    EXPECT_EQ(r.J["ExtraInfo"]["ScrSound"].B, !c.Build);
    EXPECT_TRUE(r.J["ExtraInfo"]["ExeSound"].B);
    std::vector<int32_t> amplitudes;
    for (size_t i = 4; i < 8; ++i) amplitudes.push_back(static_cast<int32_t>(r.J["WaveParams"][i]["Amplitude"].N));
    EXPECT_EQ(amplitudes, c.TailAmplitudes);
  }
}

// Field 5 is followed by exactly four records whatever it holds; any non-zero
// flag byte is true; reserved bytes and slot filler mean nothing; the weather
// fix-ups apply to zero values only, in their order.
TEST_F(InfoConformance, RecordsAsStoredAndTheWeatherFixUps) {
  for (int32_t field5 : {3, 0, 99, -1}) {
    Project p;
    p.WaveCountField = field5;
    p.Waves[0] = Wave{11, 12, 13, 7, 2, 0, 0xFF, 90, 3, 0x80, 0xA5};
    p.Waves[3] = Wave{-4, 0, 0, -2, 0, 0, 0, 0, -1, 0, 0xFF};
    p.Slots[0] = Slot{std::string(255, 'n'), 2, -1, 7, 'z'};
    p.Slots[1] = Slot{"two.wav", 0, 0, 0, 0xFF};
    p.TailWaves[1] = Wave{21, 22, 23, 24, 1, 1, 1, 25, 26, 1, 0x5A};
    Result r = Info(Write("records.zqp", p.Write()));
    SCOPED_TRACE(field5);
    ExpectSame(r.J["WaveParams"],
               std::string("[") +
                   R"({"Amplitude": 11, "Frequency": 12, "WaveSpeed": 13, "Direction": 7, "HorzShift": true,)"
                   R"( "WaveOn": false, "Perspective": true, "WaveLength": 90, "Jitter": 3, "Reflection": true}, )" +
                   DefaultWave + ", " + DefaultWave + ", " +
                   R"({"Amplitude": -4, "Frequency": 0, "WaveSpeed": 0, "Direction": -2, "HorzShift": false,)"
                   R"( "WaveOn": false, "Perspective": false, "WaveLength": 0, "Jitter": -1, "Reflection": false}, )" +
                   DefaultWave + ", " +
                   R"({"Amplitude": 21, "Frequency": 22, "WaveSpeed": 23, "Direction": 24, "HorzShift": true,)"
                   R"( "WaveOn": true, "Perspective": true, "WaveLength": 25, "Jitter": 26, "Reflection": true}, )" +
                   DefaultWave + ", " + DefaultWave + "]",
               "WaveParams");
    ExpectSame(r.J["Sounds"][0], R"({"SoundFile": ")" + std::string(255, 'n') +
                                     R"(", "PlayMode": 2, "Interval1": -1, "Interval2": 7})", "slot 0");
    EXPECT_EQ(r.J["Sounds"][1]["SoundFile"].S, "two.wav");
    EXPECT_EQ(r.J["SoundCount"].N, 2);
  }

  struct WeatherCase {
    std::vector<int32_t> Stored, Loaded;
  };
  const std::vector<WeatherCase> weather = {
      {{1, 5000, 0, 0, 0, 0}, {1, 5000, 0, 4, 0, 9}},    // snow: opacity 9, size 4
      {{2, 10, 20, 0, 0, 0}, {2, 10, 20, 0, 0, 6}},      // rain: opacity 6, angle stays 0
      {{1, 1, 1, 6, 1, 3}, {1, 1, 1, 6, 1, 3}},          // nothing zero
      {{1, 0, 0, 0, 0, 5}, {1, 0, 0, 4, 0, 5}},          // size only
      {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},          // no weather
      {{3, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0}},          // unknown kind
      {{-1, -2, -3, -4, -5, -6}, {-1, -2, -3, -4, -5, -6}},
  };
  for (const WeatherCase& c : weather) {
    Project p;
    p.Weather = c.Stored;
    p.TailFields = 0;
    Result r = Info(Write("weather.zqp", p.Write()));
    const JsonNode& w = r.J["Weather"];
    EXPECT_EQ((std::vector<int64_t>{w["Kind"].N, w["Count"].N, w["SpeedIndex"].N, w["SizeOrAngle"].N,
                                    w["DropLength"].N, w["Opacity"].N}),
              std::vector<int64_t>(c.Loaded.begin(), c.Loaded.end()));
  }
}

// The area mask examples: runs across row ends, runs of length 0 and below,
// layer numbers 7 to 9 as no layer, pixels no run reaches.
TEST_F(InfoConformance, AreaMaskRuns) {
  struct Case {
    std::vector<int32_t> Code;
    std::vector<int64_t> Size, Layers;
  };
  const std::vector<Case> cases = {
      {{4, 2, 51, 30}, {4, 2}, {3, 5, 0, 0, 0, 0, 0}},
      {{3, 3}, {3, 3}, {9, 0, 0, 0, 0, 0, 0}},
      {{3, 2, 15, -10, 5, -25, 21, 22, 17}, {3, 2}, {1, 2, 2, 0, 0, 1, 0}},
      {{3, 2, 21, 18, 29}, {3, 2}, {4, 2, 0, 0, 0, 0, 0}},
      {{5, 1, 11, 12, 13, 14, 15}, {5, 1}, {0, 1, 1, 1, 1, 1, 0}},
      {{1, 1, 16}, {1, 1}, {0, 0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    Project p;
    p.Mask = c.Code;
    Result r = Info(Write("mask.zqp", p.Write()));
    SCOPED_TRACE(::testing::PrintToString(c.Code));
    EXPECT_TRUE(r.J["Loaded"].B) << r.J["Error"].S;
    EXPECT_EQ(r.J["AreaMask"].Ints(), c.Size);
    EXPECT_EQ(r.J["LayerPixels"].Ints(), c.Layers);
    // The design size is the background's, not the mask's.
    EXPECT_EQ(r.J["DesignWidth"].N, 0);
  }
}

// Windows-1252 text in every 8-bit string: title, description, sound slots,
// the legacy sound, object text, build text and the header; the five bytes
// Windows-1252 leaves undefined become the control characters of their number.
TEST_F(InfoConformance, Windows1252TextEverywhere) {
  Project p;
  p.Title = "\x81\x8D\x8F\x90\x9D|\x9F\xFF";
  p.Description = "Caf\xE9 \x96 \x85 \xA9\r\n2\t\"q\"\\";
  p.Slots[0].Name = "C:\\Kl\xE4nge\\M\xF6we.wav";
  p.Legacy = "C:\\\x8A" "a.wav";
  p.ObjectsText = "[Obj0]\r\nObjType=GIF\r\nFilename=C:\\Bilder\\\xC4pfel \x80.gif\r\nOffScreenOpt=\xC4T\xE4\r\n";
  p.BuildText = "[BuildExe],\"Filename=C:\\S\xE9jour\\\x93x\x94.exe\",MusicFile=\xB5.mid";
  Result r = Info(Write("text.zqp", p.Write()));
  ExpectSame(r.J,
             R"({"Loaded": true, "Title": "\u0081\u008d\u008f\u0090\u009d|\u0178\u00ff",)"
             R"( "Description": "Caf\u00e9 \u2013 \u2026 \u00a9\r\n2\t\"q\"\\",)"
             R"( "SoundCount": 2,)"
             R"( "ExtraInfo": {"ExeFileName": "C:\\S\u00e9jour\\\u201cx\u201d.exe", "ExeMusicFile": "\u00b5.mid"}})",
             "text");
  ExpectSame(r.J["Sounds"][0], R"({"SoundFile": "C:\\Kl\u00e4nge\\M\u00f6we.wav", "PlayMode": 0})", "slot 0");
  ExpectSame(r.J["Sounds"][1], R"({"SoundFile": "C:\\\u0160a.wav", "PlayMode": 0})", "slot 1");
  EXPECT_EQ(r.J["Sounds"][2]["SoundFile"].S, "");
  ASSERT_EQ(r.J["Objects"].Items.size(), 1u);
  EXPECT_EQ(r.J["Objects"][0]["FileName"].S, ImagesFolder() + "\xC3\x84pfel \xE2\x82\xAC.gif");
  EXPECT_EQ(r.J["Objects"][0]["OffScreenEdges"].S, "T");

  // The header's names and music file, in a container.
  const std::string header = "[header]\r\nrescount=2\r\nRes0=ZQHeader.dat\r\nRES1=Proj\xE9kt.zqp\r\n"
                             "MusicFile=C:\\M\xFCsik\\Th\xE8me.mid\r\nMUSIC=5\r\nMusicVolume=40\r\n";
  Result saver = Info(Write("text.scr", Container({Text(header), p.Write()})));
  ExpectSame(saver.J,
             R"({"Header": {"ResCount": 2, "Res": ["ZQHeader.dat", "Proj\u00e9kt.zqp"], "Music": true,)"
             R"( "MusicFile": "C:\\M\u00fcsik\\Th\u00e8me.mid", "MusicVolume": 40, "SoundVolume": 100},)"
             R"( "Loaded": true, "Title": "\u0081\u008d\u008f\u0090\u009d|\u0178\u00ff"})",
             "saver");
}

// The object text's quirks: sections found with gaps read by list position,
// case-blind section and key names (the misspelt "DIsplayDurationCycle"
// included), first occurrences, byte keys keeping their low 8 bits, hex
// values, bad numbers falling back, OffScreenOpt's capital letters only.
TEST_F(InfoConformance, ObjectTextQuirks) {
  const std::string text =
      "ObjType=GIF\r\n"
      "; a comment\r\n"
      "[ obj0 ]\r\n"
      "ObjType=GIF\r\n"
      "Filename=C:\\Pics\\gull.gif\r\n"
      "AnimSpeed=$14\n"
      "Transparent=0\r"
      "TransparentType=258\r\n"
      "TransparentColor=$00FF00FF\r\n"
      "RefreshFrame=2\r\n"
      "Width=0x40\r\n"
      "Height=-7\r\n"
      "Scaled=0\r\n"
      "WidthSize=150\r\n"
      "HeightSize=abc\r\n"
      "MoveAreaRectleft=500\r\nMoveAreaRecttop=20\r\nMoveAreaRectright=100\r\nMoveAreaRectbottom=10\r\n"
      "Speed=77\r\n"
      "InitialDir=257\r\n"
      "PosLeftType=260\r\n"
      "PosTopType=5\r\n"
      "  PosLeft =  -30  \r\n"
      "PosTop=\r\n"
      "ObjFacing=256\r\n"
      "Opacity=0x7\r\n"
      "DisplaySec=+3\r\n"
      "DisplayDurationType=-1\r\n"
      "DisplayDurationSec=5\r\n"
      "DIsplayDurationCycle=4\r\n"
      "Motion=266\r\n"
      "Motion=3\r\n"
      "MotionSpeed=0X0A\r\n"
      "MotionAreaType=512\r\n"
      "DirFlip=$1\r\n"
      "Redisplay=0\r\n"
      "RedisplayDelay=12abc\r\n"
      "RedisplayTimes=2\r\n"
      "ResetPos=no\r\n"
      "RestrictArea=\r\n"
      "OffScreenOpt=tbLxR\r\n"
      "AppearEffect=$101\r\n"
      "AppearEffectDur=0x\r\n"
      "DisappearEffect=0x1FF\r\n"
      "DisappearEffectDur=$\r\n"
      "a line without an equals sign\r\n"
      "[Obj0]\r\n"
      "Opacity=3\r\n"
      "[OBJ1]\r\n"
      "ObjType=gif\r\n"
      "[Obj2]\r\n"
      "ObjType=IMG\r\n"
      "Filename=C:\\a=b\\tree.jpg\r\n"
      "displaydurationcycle=9\r\n"
      "OffScreenOpt=\r\n"
      "[Obj3]\r\n"
      "Filename=D:pic.PnG\r\n"
      "OffScreenOpt=rl\r\n"
      "[Obj05]\r\n"
      "ObjType=GIF\r\n"
      "[Obj6]\r\n"
      "ObjType= GIF \r\n"
      "[Obj101]\r\n"
      "ObjType=IMG\r\n"
      "[Obj100]\r\n"
      "ObjType=IMG\r\n";
  Project p;
  p.ObjectsText = text;
  Result r = Info(Write("objects.zqp", p.Write()));
  const std::string images = ImagesFolder();
  const JsonNode& objects = r.J["Objects"];
  ASSERT_EQ(objects.Items.size(), 4u);
  EXPECT_EQ(objects[0].Keys(),
            (std::vector<std::string>{
                "Index", "ObjType", "FileName", "Transparent", "TransparentType", "TransparentColor", "AnimSpeed",
                "RefreshFrame", "Width", "Height", "Scaled", "WidthSize", "HeightSize", "MoveArea", "StepSpeed",
                "InitialDir", "PosLeftType", "PosTopType", "PosLeft", "PosTop", "ObjFacing", "Opacity", "DisplaySec",
                "DisplayDurationType", "DisplayDurationSec", "DisplayDurationCycle", "Motion", "MotionSpeed",
                "MotionAreaType", "DirFlip", "Redisplay", "RedisplayDelay", "RedisplayTimes", "ResetPos",
                "RestrictArea", "OffScreenEdges", "AppearEffect", "AppearEffectDur", "DisappearEffect",
                "DisappearEffectDur"}));
  // Obj0, found at 0: every quirk of its section.
  ExpectSame(objects[0],
             R"({"Index": 0, "ObjType": "GIF", "FileName": )" + Quote(images + "gull.gif") +
                 R"(, "Transparent": false, "TransparentType": 2, "TransparentColor": 16711935, "AnimSpeed": 20,)"
                 R"( "RefreshFrame": true, "Width": 64, "Height": -7, "Scaled": true, "WidthSize": 150,)"
                 R"( "HeightSize": 100, "MoveArea": [500, 20, 100, 10], "StepSpeed": 77, "InitialDir": 1,)"
                 R"( "PosLeftType": 4, "PosTopType": 5, "PosLeft": -30, "PosTop": 100, "ObjFacing": 0, "Opacity": 7,)"
                 R"( "DisplaySec": 3, "DisplayDurationType": 255, "DisplayDurationSec": 5, "DisplayDurationCycle": 4,)"
                 R"( "Motion": 10, "MotionSpeed": 10, "MotionAreaType": 0, "DirFlip": true, "Redisplay": false,)"
                 R"( "RedisplayDelay": 30, "RedisplayTimes": 2, "ResetPos": true, "RestrictArea": true,)"
                 R"( "OffScreenEdges": "LR", "AppearEffect": 1, "AppearEffectDur": 2, "DisappearEffect": 255,)"
                 R"( "DisappearEffectDur": 2})",
             "Obj0");
  // The IMG found at 2 is the second object and reads OBJ1: every default.
  const std::string defaults =
      R"("Width": 0, "Height": 0, "Scaled": true, "WidthSize": 100, "HeightSize": 100, "MoveArea": [0, 0, 0, 0],)"
      R"( "StepSpeed": 10, "InitialDir": 0, "PosLeftType": 0, "PosTopType": 0, "PosLeft": 100, "PosTop": 100,)"
      R"( "ObjFacing": 1, "Opacity": 10, "DisplaySec": 0, "DisplayDurationType": 0, "DisplayDurationSec": 60,)"
      R"( "Motion": 0, "MotionSpeed": 10, "MotionAreaType": 0, "DirFlip": false, "Redisplay": true,)"
      R"( "RedisplayDelay": 30, "RedisplayTimes": 0, "ResetPos": true, "RestrictArea": true, "AppearEffect": 0,)"
      R"( "AppearEffectDur": 2, "DisappearEffect": 0, "DisappearEffectDur": 2)";
  ExpectSame(objects[1],
             R"({"Index": 1, "ObjType": "IMG", "FileName": )" + Quote(images) +
                 R"(, "Transparent": true, "TransparentType": 1, "TransparentColor": 0, "AnimSpeed": null,)"
                 R"( "RefreshFrame": null, "DisplayDurationCycle": 10, "OffScreenEdges": "TBLR", )" +
                 defaults + "}",
             "Obj2 as object 1");
  // The GIF found at 6 (its type value trimmed) reads Obj2, written for a
  // still picture: a GIF's own defaults apply.
  ExpectSame(objects[2],
             R"({"Index": 2, "ObjType": "GIF", "FileName": )" + Quote(images + "tree.jpg") +
                 R"(, "Transparent": true, "TransparentType": 0, "TransparentColor": 0, "AnimSpeed": 10,)"
                 R"( "RefreshFrame": false, "DisplayDurationCycle": 9, "OffScreenEdges": "", )" +
                 defaults + "}",
             "Obj6 as object 2");
  // The IMG found at 100 reads Obj3: a PNG by its upper-cased extension.
  ExpectSame(objects[3],
             R"({"Index": 3, "ObjType": "IMG", "FileName": )" + Quote(images + "pic.PnG") +
                 R"(, "Transparent": true, "TransparentType": 0, "TransparentColor": 0, "AnimSpeed": null,)"
                 R"( "RefreshFrame": null, "DisplayDurationCycle": 10, "OffScreenEdges": "", )" +
                 defaults + "}",
             "Obj100 as object 3");
  // The new paths are in the report; no bare path line goes to stderr (the
  // objects' own telling of them is tested with the objects).
  EXPECT_EQ(r.Err, "");
}

// Picture names: an existing file (relative to the current folder, or
// absolute) is kept as written; a folder is not a file; names use "\", "/"
// and ":" as separators. "File" is FILE as given.
TEST_F(InfoConformance, PictureNamesFoundOrRebuilt) {
  fs::create_directory(dir.Path() / "work");
  fs::create_directory(dir.Path() / "work" / "pics");
  WriteText(dir / "work/pics/here.png", "not really a picture");
  WriteText(dir / "there.JPG", "not really a picture");
  Project p;
  p.ObjectsText = "[Obj0]\r\nObjType=IMG\r\nFilename=pics/here.png\r\n"
                  "[Obj1]\r\nObjType=IMG\r\nFilename=" + (dir / "there.JPG") + "\r\n"
                  "[Obj2]\r\nObjType=IMG\r\nFilename=" + (dir / "work/pics") + "\r\n"
                  "[Obj3]\r\nObjType=GIF\r\nFilename=C:\\x/y\\z.gif\r\n";
  Write("work/names.zqp", p.Write());
  Result r = Info("names.zqp", (dir / "work"));
  EXPECT_EQ(r.J["File"].S, "names.zqp");
  const std::string images = ImagesFolder();
  ASSERT_EQ(r.J["Objects"].Items.size(), 4u);
  ExpectSame(r.J["Objects"],
             R"([{"FileName": "pics/here.png", "TransparentType": 0}, {"FileName": )" + Quote(dir / "there.JPG") +
                 R"(, "TransparentType": 1}, {"FileName": )" + Quote(images + "pics") +
                 R"(, "TransparentType": 1}, {"FileName": )" + Quote(images + "z.gif") + R"(, "TransparentType": 0}])",
             "Objects");
  EXPECT_EQ(r.Err, "");
}

// The legacy sound goes to the first free slot with PlayMode 0, unless it is
// empty or reads "<NO SOUND>" in any case; it is cut to 255 characters and
// dropped when all eight slots are used.
TEST_F(InfoConformance, LegacySoundRules) {
  struct Case {
    const char* Name;
    std::string Legacy;
    int UsedSlots;  // leading slots in use; slot 3 also used when UsedSlots is 2
    int TailFields;
    int ExpectSlot;  // -1: no slot takes it
    int ExpectCount;
    std::string ExpectName;
  };
  const std::string longName = "C:\\" + std::string(300, 'w');
  const std::vector<Case> cases = {
      {"no sound, lower case", "<no sound>", 0, 5, -1, 0, ""},
      {"no sound, mixed case", "<No SoUnD>", 1, 5, -1, 1, ""},
      {"a trailing space is a name", "<NO SOUND> ", 0, 5, 0, 1, "<NO SOUND> "},
      {"empty", "", 0, 5, -1, 0, ""},
      {"third slot of a gap", "C:\\old.wav", 2, 5, 2, 4, "C:\\old.wav"},
      {"all slots used", "C:\\old.wav", 8, 5, -1, 8, ""},
      {"cut at 255", longName, 0, 5, 0, 1, longName.substr(0, 255)},
      {"old file", "old.wav", 0, 0, 0, 1, "old.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Project p;
    p.Legacy = c.Legacy;
    p.TailFields = c.TailFields;
    for (int i = 0; i < c.UsedSlots; ++i) p.Slots[static_cast<size_t>(i)] = Slot{"u" + std::to_string(i), 1, 2, 3};
    if (c.UsedSlots == 2) {
      p.Slots[2] = Slot{"", 2, 7, 9};
      p.Slots[3] = Slot{"u3", 1, 2, 3};
    }
    Result r = Info(Write("legacy.zqp", p.Write()));
    EXPECT_TRUE(r.J["Loaded"].B);
    EXPECT_EQ(r.J["SoundCount"].N, c.ExpectCount);
    if (c.ExpectSlot < 0) {
      for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(r.J["Sounds"][i]["SoundFile"].S, static_cast<int>(i) < c.UsedSlots ? "u" + std::to_string(i) : "")
            << i;
      continue;
    }
    const JsonNode& slot = r.J["Sounds"][static_cast<size_t>(c.ExpectSlot)];
    EXPECT_EQ(slot["SoundFile"].S, c.ExpectName);
    EXPECT_EQ(slot["PlayMode"].N, 0);
    // The slot's intervals stay as the file stored them.
    EXPECT_EQ(slot["Interval1"].N, c.UsedSlots == 2 ? 7 : 0);
    EXPECT_EQ(slot["Interval2"].N, c.UsedSlots == 2 ? 9 : 0);
  }
}

// The build text: comma-separated lines, quoted items with doubled quotes,
// unquoted spaces splitting items, empty items; then ini rules (trimmed lines,
// ";" lines skipped, case-blind names, first key wins, keys before a section
// ignored) and booleans that fall back to their defaults.
TEST_F(InfoConformance, BuildTextCommaRules) {
  struct Case {
    std::string Text;
    std::string Expected;  // the ExtraInfo members that differ from the defaults of an empty text
  };
  const std::vector<Case> cases = {
      {"[BuildScr],Filename=,MusicFile=,Music=0,Sound=0,,[BuildExe],Filename=,MusicFile=,Music=0,Sound=0,",
       R"({"ScrSound": false, "ExeSound": false})"},
      {"[BuildScr],\"Filename=C:\\My Savers\\a,b.scr\",\"MusicFile=C:\\say \"\"hi\"\".mid\",Music=1,Sound=1,,"
       "[BuildExe],Filename=C:\\My Exe\\x.exe,Music=7",
       R"({"ScrFileName": "C:\\My Savers\\a,b.scr", "ScrMusicFile": "C:\\say \"hi\".mid", "ScrMusic": true,)"
       R"( "ExeFileName": "C:\\My", "ExeMusic": true})"},
      {"[buildscr] , \" FILENAME = C:\\x.scr \" ,music=$1,SOUND=0,;Sound=1,[BUILDEXE],sound=abc,Music=,"
       "Filename=a,Filename=b",
       R"({"ScrFileName": "C:\\x.scr", "ScrMusic": true, "ScrSound": false, "ExeFileName": "a"})"},
      {"Filename=z,Sound=0,[BuildScr],[BuildExe],Sound=0x0", R"({"ExeSound": false})"},
      {"\"[BuildExe]\"  Filename=q.exe   MusicFile=\"m 1.mid\"", R"({"ExeFileName": "q.exe", "ExeMusicFile": "\"m"})"},
  };
  const std::string defaults =
      R"({"ExeFileName": "", "ExeSound": true, "ExeMusicFile": "", "ExeMusic": false, "ScrFileName": "",)"
      R"( "ScrMusicFile": "", "ScrMusic": false, "ScrSound": true})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Project p;
    p.BuildText = c.Text;
    Result r = Info(Write("build.zqp", p.Write()));
    EXPECT_TRUE(r.J["Loaded"].B);
    JsonNode expected = JsonReader::Parse(defaults);
    for (const auto& [key, value] : JsonReader::Parse(c.Expected).Members)
      for (auto& m : expected.Members)
        if (m.first == key) m.second = value;
    EXPECT_EQ(r.J["ExtraInfo"].Keys(), expected.Keys());
    ExpectSame(r.J["ExtraInfo"], expected, "ExtraInfo");
  }
}

// Containers wherever they stand: at the very start, right after a raised
// brace or any partial marker, across the 1001-byte read blocks, after a plain
// marker, twice in a file, ending early, and with sizes larger than the file
// (what could be read is reported, with the resource cut short as the error).
TEST_F(InfoConformance, ContainersInOddPlaces) {
  Project p;
  p.Title = "odd";
  const Bytes project = p.Write();
  const Bytes header = Text("[Header]\r\nResCount=2\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\n");
  const Bytes normal = Container({header, project});
  const Bytes raised(RaisedMarker.begin(), RaisedMarker.end());
  const auto partial = [&](size_t n) { return Bytes(raised.begin(), raised.begin() + static_cast<long>(n)); };
  const auto filler = [](size_t n) { return Bytes(n, 'E'); };
  const int64_t h = static_cast<int64_t>(header.size()), pr = static_cast<int64_t>(project.size());

  struct Case {
    std::string Name;
    Bytes File;
    int64_t DataOffset;
    std::vector<int64_t> Sizes;
    bool HasHeader;
    bool Loaded;
    std::string Cut = {};  // the resource cut short, if any
  };
  std::vector<Case> cases = {
      {"at the start", normal, 13, {h, pr}, true, true},
      {"after a raised brace", Cat({filler(7), partial(1), normal}), 21, {h, pr}, true, true},
      {"after a plain marker", Cat({Text("{ZQRESROURCE}"), normal}), 26, {h, pr}, true, true},
      {"marker ends the first block", Cat({filler(988), normal}), 1001, {h, pr}, true, true},
      {"marker crosses into the second block", Cat({filler(995), normal}), 1008, {h, pr}, true, true},
      {"marker starts the second block", Cat({filler(1001), normal}), 1014, {h, pr}, true, true},
      {"marker crosses into the third block", Cat({filler(2000), normal}), 2013, {h, pr}, true, true},
      {"partial marker across a block end", Cat({filler(996), partial(12), normal}), 1021, {h, pr}, true, true},
      {"first of two containers", Cat({filler(3), Container({header, project}), Container({header})}), 16,
       {h, pr}, true, true},
      {"file ends after the count", Cat({filler(5), raised, Bytes{2, 0, 0, 0}}), 18, {}, false, false,
       "the size of resource 1 is cut off"},
      {"header larger than the file", Cat({raised, Bytes{2, 0, 0, 0, 0x40, 0x42, 0x0F, 0}, header}), 13,
       {1000000}, true, false, "resource 1 holds " + std::to_string(h) + " of its 1000000 bytes"},
      {"project larger than what is left", Container({header, project}, std::nullopt, {std::nullopt, pr + 5000}),
       13, {h, pr + 5000}, true, true,
       "resource 2 holds " + std::to_string(pr) + " of its " + std::to_string(pr + 5000) + " bytes"},
      {"more resources counted than stored", Container({header, project}, 5), 13, {h, pr}, true, true,
       "the size of resource 3 is cut off"},
      {"an empty header", Container({Bytes{}, project}), 13, {0, pr}, true, true},
  };
  for (size_t n = 1; n <= 12; ++n)
    cases.push_back({"after a partial marker of " + std::to_string(n), Cat({filler(10), partial(n), normal}),
                     static_cast<int64_t>(10 + n + 13), {h, pr}, true, true});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool whole = c.Loaded && c.Cut.empty();
    Result r = Info(Write("odd.scr", c.File), "", whole ? 0 : 1);
    ASSERT_FALSE(r.J["Container"].IsNull());
    EXPECT_EQ(r.J["Container"]["DataOffset"].N, c.DataOffset);
    EXPECT_EQ(r.J["Container"]["ResourceSizes"].Ints(), c.Sizes);
    EXPECT_EQ(r.J["Header"].IsNull(), !c.HasHeader);
    if (c.HasHeader && c.Sizes[0] > 0) {
      EXPECT_EQ(r.J["Header"]["ResCount"].N, 2);
      EXPECT_EQ(r.J["Header"]["Res"][1].S, "ZQTemp.zqp");
    }
    EXPECT_EQ(r.J["Loaded"].B, c.Loaded);
    EXPECT_EQ(r.J["Error"].IsNull(), whole);
    if (!c.Cut.empty()) {
      EXPECT_EQ(r.J["Error"].S, "the saver is cut short: " + c.Cut);
    }
    EXPECT_EQ(r.J["Title"].S, c.Loaded ? "odd" : "");
  }
}
