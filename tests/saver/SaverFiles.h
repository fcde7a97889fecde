#pragma once
// Builds real saver files for the saver's tests: a copy of the player
// executable with a resource container appended (header, project, sounds,
// music), pictures made by ImageMagick and sounds by sox and ffmpeg.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ContainerBuilder.h"
#include "ProjectBuilder.h"
#include "TestSupport.h"

namespace saverfiles {

inline void Shell(const std::string& command) {
  testsupport::CommandResult r = testsupport::Run(command + " 2>&1");
  if (r.ExitCode != 0) throw std::runtime_error(command + " failed: " + r.Output);
}

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A still background whose every pixel differs from its neighbours' enough
// for a shifted or rescaled copy to show: a plasma with a gradient band.
inline std::vector<uint8_t> Picture(const std::string& folder, int width, int height, int seed = 3) {
  const std::string path = folder + "/bg-" + std::to_string(width) + "x" + std::to_string(height) + ".jpg";
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  Shell("/usr/bin/convert -size " + size + " -seed " + std::to_string(seed) +
        " plasma:fractal -quality 92 -sampling-factor 4:2:0 " + Quote(path));
  return testsupport::ReadBytes(path);
}

// A stereo 44.1 kHz 16-bit WAV tone made by sox.
inline std::string Tone(const std::string& folder, const std::string& name, double seconds, int hertz,
                        double amplitude) {
  const std::string path = folder + "/" + name;
  Shell("sox -n -r 44100 -b 16 -c 2 " + Quote(path) + " synth " + std::to_string(seconds) + " sine " +
        std::to_string(hertz) + " vol " + std::to_string(amplitude));
  return path;
}

// An OGG Vorbis tone made by ffmpeg.
inline std::string OggTone(const std::string& folder, const std::string& name, double seconds, int hertz) {
  const std::string path = folder + "/" + name;
  Shell("ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=" + std::to_string(hertz) +
        ":sample_rate=44100:duration=" + std::to_string(seconds) + "' -ac 2 -c:a libvorbis " + Quote(path));
  return path;
}

struct TSound {
  std::string File;  // the sound file to pack; empty: listed in the project, not packed
  std::string Extension = ".wav";
  int32_t PlayMode = 0, Interval1 = 0, Interval2 = 0;
};

struct TSaverSpec {
  std::string Title = "Velmora Test Lake";
  std::vector<uint8_t> Background;
  std::vector<TSound> Sounds;
  std::string MusicFile;  // empty: none
  bool Music = false;
  int MusicVolume = 100;
  int SoundVolume = 100;
  std::string ObjectsText;
  std::vector<std::string> ObjectPictures;  // packed as obj0.png, obj1.png, ...
  std::array<int32_t, 6> Weather = {0, 0, 0, 0, 0, 0};
};

// The saver: the player executable followed by the container.
inline std::string WriteSaver(const std::string& path, const TSaverSpec& spec) {
  testsupport::ProjectFileBytes project;
  project.Title = spec.Title;
  project.Description = "A still lake";
  project.Background = spec.Background;
  project.Thumbnail = spec.Background;
  project.MaskCode = {0, 0};
  project.Weather = spec.Weather;
  project.ObjectsText = spec.ObjectsText;
  for (size_t i = 0; i < spec.Sounds.size() && i < 8; ++i) {
    project.Sounds[i].SoundFile = "C:\\Sounds\\effect" + std::to_string(i) + spec.Sounds[i].Extension;
    project.Sounds[i].PlayMode = spec.Sounds[i].PlayMode;
    project.Sounds[i].Interval1 = spec.Sounds[i].Interval1;
    project.Sounds[i].Interval2 = spec.Sounds[i].Interval2;
  }

  std::vector<std::string> names = {"ZQHeader.dat", "ZQTemp.zqp"};
  std::vector<std::vector<uint8_t>> payloads;
  for (size_t i = 0; i < spec.Sounds.size(); ++i) {
    if (spec.Sounds[i].File.empty()) continue;
    names.push_back("sound" + std::to_string(i) + spec.Sounds[i].Extension);
    payloads.push_back(testsupport::ReadBytes(spec.Sounds[i].File));
  }
  std::string musicName;
  if (!spec.MusicFile.empty()) {
    const size_t dot = spec.MusicFile.find_last_of('.');
    musicName = "music" + spec.MusicFile.substr(dot);
    names.push_back(musicName);
    payloads.push_back(testsupport::ReadBytes(spec.MusicFile));
  }
  for (size_t i = 0; i < spec.ObjectPictures.size(); ++i) {
    names.push_back("obj" + std::to_string(i) + ".png");
    payloads.push_back(testsupport::ReadBytes(spec.ObjectPictures[i]));
  }

  std::string header = "[Header]\r\nResCount=" + std::to_string(names.size()) + "\r\n";
  for (size_t i = 0; i < names.size(); ++i) header += "Res" + std::to_string(i) + "=" + names[i] + "\r\n";
  header += std::string("Music=") + (spec.Music ? "1" : "0") + "\r\nMusicFile=" +
            (musicName.empty() ? "" : "C:\\Music\\" + musicName) + "\r\nMusicVolume=" +
            std::to_string(spec.MusicVolume) + "\r\nSoundVolume=" + std::to_string(spec.SoundVolume) + "\r\n";

  std::vector<std::vector<uint8_t>> resources = {testsupport::TextBytes(header), project.Bytes()};
  resources.insert(resources.end(), payloads.begin(), payloads.end());

  std::vector<uint8_t> bytes = testsupport::ReadBytes(VELMORA_PLAYER);
  const std::vector<uint8_t> container = testsupport::MakeContainer(resources);
  bytes.insert(bytes.end(), container.begin(), container.end());
  testsupport::WriteBytes(path, bytes);
  Shell("chmod 755 " + Quote(path));
  return path;
}

}  // namespace saverfiles
