#pragma once
// A scene description (SCENE.ini, UTF-8) written from a loaded project: the
// texts, every wave layer, the weather, the leading sound slots, the objects
// as they write themselves and the build notes, with the file names the
// caller gives to the pictures, sounds and objects. make-project reads it
// back into a project that plays the same.
#include <array>
#include <string>
#include <vector>

#include "project/TFileLoader.h"

namespace velmora::tools {

class TSceneWriter {
public:
  // Takes the values of the project; the file names come from the setters.
  explicit TSceneWriter(const TFileLoader& project);

  // A comment line at the top of the file.
  void AddComment(const std::string& line);
  // The pictures' file names (UTF-8); an empty thumbnail or mask name leaves the key out.
  void SetPictures(const std::string& background, const std::string& thumbnail, const std::string& mask);
  // The number of leading sound slots the player plays (those with a file name).
  size_t SoundCount() const { return FSoundCount; }
  void SetSoundFile(size_t slot, const std::string& name);
  // One object's section as the objects write it (UTF-8), numbered in its order.
  void AddObject(const std::string& definition);

  // The whole file, UTF-8 with LF line ends.
  std::string Text() const;

private:
  std::vector<std::string> FComments;
  std::string FTitle, FDescription;
  std::string FBackground, FThumbnail, FMask;
  std::array<TWaveParam, TFileLoader::WaveCount> FWaves{};
  TWeatherParam FWeather;
  std::array<SoundSlot, TFileLoader::SoundSlotCount> FSounds{};
  size_t FSoundCount = 0;
  std::array<std::string, TFileLoader::SoundSlotCount> FSoundFiles{};
  std::vector<std::string> FObjects;
  std::string FBuildText;
};

}  // namespace velmora::tools
