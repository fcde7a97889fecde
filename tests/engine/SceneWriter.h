#pragma once
// Writes complete scenes for the engine's tests and benchmarks: a project file
// with a background JPEG made by ImageMagick, a run-length mask with six wave
// layers over the lower part of the picture (ragged, wavy borders), eight wave
// records, optional weather, and still PNG objects (made by ImageMagick) that
// move over the picture; or the same scene as a saver with an appended
// container whose pictures are unpacked by position.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ContainerBuilder.h"
#include "ProjectBuilder.h"
#include "TestSupport.h"

namespace scenewriter {

// Overrides applied to all six layers of the scene; -1 keeps the scene's own
// value (the scene mixes directions, jitter, reflection and HorzShift).
struct TWaveChoice {
  int Direction = -1;
  int Jitter = -1;
  int HorzShift = -1;   // 0 or 1
  int Reflection = -1;  // 0 or 1
  int WaveOn = -1;      // 0 or 1
  int WaveLength = -1;
};

struct TSceneSpec {
  int Width = 320;
  int Height = 200;
  int Objects = 3;
  int WeatherKind = 0;  // 0 none, 1 snow, 2 rain
  int WeatherCount = 300;
  bool ColumnWaves = false;  // give two layers directions 2..5
  unsigned Seed = 5;
  TWaveChoice Waves{};
  bool ReusePictures = false;  // keep the folder's background and thumbnail if it has them
};

inline void ApplyChoice(const TWaveChoice& c, testsupport::WaveRecordBytes& w) {
  if (c.Direction >= 0) w.Direction = c.Direction;
  if (c.Jitter >= 0) w.Jitter = c.Jitter;
  if (c.HorzShift >= 0) w.HorzShift = uint8_t(c.HorzShift);
  if (c.Reflection >= 0) w.Reflection = uint8_t(c.Reflection);
  if (c.WaveOn >= 0) w.WaveOn = uint8_t(c.WaveOn);
  if (c.WaveLength >= 0) w.WaveLength = c.WaveLength;
}

// The wave scenes of the benchmarks: what authors choose, one scene each.
struct TNamedChoice {
  const char* Name;
  TWaveChoice Waves;
  bool ColumnWaves;  // the mixed scene: two of its layers run along the columns
};

inline std::vector<TNamedChoice> BenchWaveChoices() {
  // {Direction, Jitter, HorzShift, Reflection, WaveOn, WaveLength}; "plain"
  // layers have no jitter, HorzShift or reflection.
  return {
      {"mixed", {}, true},
      {"dir0", {0}, false},
      {"dir1", {1}, false},
      {"dir2", {2}, false},
      {"dir3", {3}, false},
      {"dir4", {4}, false},
      {"dir5", {5}, false},
      {"dir1-plain", {1, 0, 0, 0}, false},
      {"dir1-jitter", {1, 8, 0, 0}, false},
      {"dir1-horzshift", {1, 0, 1, 0}, false},
      {"dir1-wavelength90", {1, 0, 0, 0, -1, 90}, false},
      {"dir1-reflection", {1, 0, 0, 1}, false},
      {"dir3-plain", {3, 0, 0, 0}, false},
      {"dir3-horzshift", {3, 0, 1, 0}, false},
      {"dir3-wavelength90", {3, 0, 0, 0, -1, 90}, false},
      {"dir3-wavelength200", {3, 0, 0, 0, -1, 200}, false},
      {"dir3-reflection", {3, 0, 0, 1}, false},
      {"dir3-waveoff-jitter", {3, 8, 0, 0, 0}, false},
  };
}

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

inline void Convert(const std::string& arguments) {
  testsupport::CommandResult r = testsupport::Run("/usr/bin/convert " + arguments + " 2>&1");
  if (r.ExitCode != 0) throw std::runtime_error("convert failed: " + r.Output);
}

// Layer number 1..6 (0 none) of each pixel: the lower 60 % of the picture in
// six bands whose borders sway along the row, with a dry island in band 3.
inline int LayerAt(const TSceneSpec& s, int x, int y) {
  const double top = 0.4 * s.Height;
  const double sway = 0.02 * s.Height * std::sin(x * 0.013) + 0.01 * s.Height * std::sin(x * 0.051 + 1.0);
  const double v = (y - top - sway) / (s.Height - top);
  if (v < 0) return 0;
  int band = static_cast<int>(v * 6) + 1;
  if (band > 6) band = 6;
  const double dx = (x - 0.7 * s.Width) / (0.08 * s.Width), dy = (y - 0.62 * s.Height) / (0.04 * s.Height);
  if (band == 3 && dx * dx + dy * dy < 1) return 0;
  return band;
}

inline std::vector<int32_t> MaskCode(const TSceneSpec& s) {
  std::vector<int32_t> code = {s.Width, s.Height};
  int current = -1;
  int64_t length = 0;
  for (int y = 0; y < s.Height; ++y)
    for (int x = 0; x < s.Width; ++x) {
      int layer = LayerAt(s, x, y);
      if (layer != current && length > 0) {
        code.push_back(static_cast<int32_t>(length * 10 + current));
        length = 0;
      }
      current = layer;
      ++length;
    }
  if (length > 0) code.push_back(static_cast<int32_t>(length * 10 + current));
  return code;
}

inline testsupport::WaveRecordBytes Wave(int amplitude, int frequency, int speed, int direction, bool perspective,
                                         int jitter, bool reflection, bool horzShift = false) {
  testsupport::WaveRecordBytes w;
  w.Amplitude = amplitude;
  w.Frequency = frequency;
  w.WaveSpeed = speed;
  w.Direction = direction;
  w.Perspective = perspective;
  w.Jitter = jitter;
  w.Reflection = reflection;
  w.HorzShift = horzShift;
  return w;
}

// The object pictures: a sun, a boat and a bird, as PNGs with an alpha
// channel (PNG32: ImageMagick would otherwise write a palette with tRNS).
inline std::vector<std::string> MakeObjectPictures(const std::string& folder) {
  std::vector<std::string> paths = {folder + "/sun.png", folder + "/boat.png", folder + "/bird.png"};
  Convert("-size 64x64 xc:none -fill '#FFD040' -draw 'circle 32,32 32,4' " + Quote("PNG32:" + paths[0]));
  Convert("-size 96x48 xc:none -fill '#803010' -draw 'polygon 4,30 92,30 78,46 18,46' -fill white "
          "-draw 'polygon 46,2 46,28 20,28' " +
          Quote("PNG32:" + paths[1]));
  Convert("-size 40x20 xc:none -stroke black -strokewidth 3 -fill none -draw 'polyline 2,4 20,16 38,4' " +
          Quote("PNG32:" + paths[2]));
  return paths;
}

inline std::string ObjectsText(const TSceneSpec& s, const std::vector<std::string>& pictures) {
  std::string text;
  for (int i = 0; i < s.Objects; ++i) {
    const std::string n = std::to_string(i);
    text += "[Obj" + n + "]\r\nObjType=IMG\r\nFilename=" + pictures[size_t(i) % pictures.size()] + "\r\n";
    text += "Motion=" + std::to_string(1 + i % 4) + "\r\nMotionSpeed=" + std::to_string(5 + i % 7) + "\r\n";
    text += "PosLeftType=0\r\nPosTopType=0\r\nPosLeft=" + std::to_string((i * 97) % s.Width) +
            "\r\nPosTop=" + std::to_string((i * 53) % (s.Height / 2)) + "\r\n";
    text += "InitialDir=" + std::to_string(i % 9) + "\r\nDirFlip=1\r\nRestrictArea=1\r\n";
    text += "Opacity=" + std::to_string(6 + i % 5) + "\r\nWidthSize=" + std::to_string(80 + (i % 5) * 10) +
            "\r\nHeightSize=" + std::to_string(80 + (i % 5) * 10) + "\r\n\r\n";
  }
  return text;
}

inline testsupport::ProjectFileBytes Project(const TSceneSpec& s, const std::string& folder,
                                              const std::vector<std::string>& pictures) {
  const std::string background = folder + "/background.jpg", thumbnail = folder + "/thumbnail.jpg";
  const bool reuse = s.ReusePictures && std::filesystem::exists(background) && std::filesystem::exists(thumbnail);
  // A sky gradient over a plasma "landscape", so that moved pixels show.
  if (!reuse) Convert("-size " + std::to_string(s.Width) + "x" + std::to_string(s.Height) + " -seed " + std::to_string(s.Seed) +
          " plasma:fractal -blur 0x1 \\( -size " + std::to_string(s.Width) + "x" +
          std::to_string(s.Height * 2 / 5) + " gradient:'#5080D0'-'#C0D8F0' \\) -gravity north -composite " +
          "-quality 90 " + Quote(background));
  if (!reuse) Convert("-size 80x60 xc:'#406080' -quality 90 " + Quote(thumbnail));

  testsupport::ProjectFileBytes p;
  p.Title = "Scene " + std::to_string(s.Width) + "x" + std::to_string(s.Height);
  p.Description = "Six wave layers, " + std::to_string(s.Objects) + " objects";
  p.Thumbnail = testsupport::ReadBytes(thumbnail);
  p.Background = testsupport::ReadBytes(background);
  p.MaskCode = MaskCode(s);
  const int d2 = s.ColumnWaves ? 3 : 1, d5 = s.ColumnWaves ? 5 : 0;
  p.Waves = {Wave(4, 17, 15, 1, true, 6, false), Wave(6, 12, 12, 0, true, 4, true, true),
             Wave(6, 20, 18, d2, true, 8, false), Wave(8, 9, 10, 0, true, 5, true)};
  p.TailWaveCount = 4;
  p.TailWaves = {Wave(10, 14, 20, 1, true, 7, false, true), Wave(12, 8, 9, d5, true, 3, true),
                 Wave(6, 17, 15, 1, true, 0, false), Wave(6, 17, 15, 1, true, 0, false)};
  for (size_t i = 0; i < 4; ++i) ApplyChoice(s.Waves, p.Waves[i]);
  for (size_t i = 0; i < 2; ++i) ApplyChoice(s.Waves, p.TailWaves[i]);
  p.Weather = {s.WeatherKind, s.WeatherCount, 10, s.WeatherKind == 2 ? 80 : 5, 12, 0};
  p.ObjectsText = ObjectsText(s, pictures);
  p.BuildText = "[BuildScr],Filename=scene.scr";
  return p;
}

// A bare project file; its objects name their pictures by absolute path.
inline std::string WriteSceneProject(const std::string& folder, const TSceneSpec& s,
                                     const std::string& name = "scene.zqp") {
  std::vector<std::string> pictures = MakeObjectPictures(folder);
  const std::string path = folder + "/" + name;
  testsupport::WriteBytes(path, Project(s, folder, pictures).Bytes());
  return path;
}

// A saver: a stand-in executable with the container appended (header,
// project, then the object pictures, named by position as "obj" + i + ".png").
inline std::string WriteSceneSaver(const std::string& folder, const TSceneSpec& s) {
  std::vector<std::string> pictures = MakeObjectPictures(folder);
  // The stored names point nowhere: only the unpacked copies can be found.
  std::vector<std::string> stored;
  for (size_t i = 0; i < pictures.size(); ++i) stored.push_back("C:\\Authoring\\pic" + std::to_string(i) + ".png");
  std::vector<std::vector<uint8_t>> resources;
  std::string header = "[Header]\r\nResCount=" + std::to_string(2 + s.Objects) +
                       "\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\n";
  for (int i = 0; i < s.Objects; ++i) header += "Res" + std::to_string(2 + i) + "=obj" + std::to_string(i) + ".png\r\n";
  header += "Music=0\r\nMusicFile=\r\nMusicVolume=100\r\nSoundVolume=100\r\nSound=0\r\n";
  resources.push_back(testsupport::TextBytes(header));
  resources.push_back(Project(s, folder, stored).Bytes());
  for (int i = 0; i < s.Objects; ++i) resources.push_back(testsupport::ReadBytes(pictures[size_t(i) % pictures.size()]));
  std::vector<uint8_t> file = testsupport::TextBytes("MZ stand-in executable\n");
  std::vector<uint8_t> container = testsupport::MakeContainer(resources);
  file.insert(file.end(), container.begin(), container.end());
  const std::string path = folder + "/scene.scr";
  testsupport::WriteBytes(path, file);
  return path;
}

}  // namespace scenewriter
