#pragma once
// A scene description (SCENE.ini, UTF-8) turned into a project file's
// contents: the pictures (a JPEG background stored as it is, any other picture
// encoded to JPEG), the mask painted in the layer colours, the wave records by
// layer, the weather, the sounds, the objects (their sections as the objects
// write them) and the build settings. Paths in the scene are relative to its
// folder; the project stores them relative to the project file's folder.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/TIniDocument.h"
#include "project/TFileWriter.h"

namespace velmora::tools {

class TSceneFile {
public:
  // A line of progress for the user.
  using TProgress = std::function<void(const std::string&)>;

  // Reads and checks the scene. Throws std::runtime_error whose message names
  // the scene file, the section and key, and the problem.
  TSceneFile(const std::string& scenePath, const std::string& projectPath, TProgress progress = {});

  // The project file's contents.
  const TFileWriter& Project() const { return FProject; }

  static constexpr int ThumbnailWidth = 80;
  static constexpr int ThumbnailHeight = 60;
  static constexpr int JpegQuality = 92;

private:
  // Refuses a file that is no scene description, and a key before the first section.
  void CheckLayout(const std::string& text) const;
  void CheckSections();
  // Refuses values outside the documented range of their key.
  void CheckRanges() const;
  void ReadText();
  void ReadPictures();
  void ReadLayers();
  void ReadWeather();
  void ReadSounds();
  void ReadObjects();
  void ReadBuild();

  [[noreturn]] void Fail(const std::string& section, const std::string& key, const std::string& problem) const;
  // The checked values of a key (the problem is named with the key).
  std::string Text(const std::string& section, const std::string& key) const;
  int32_t Integer(const std::string& section, const std::string& key, int32_t def) const;
  bool Flag(const std::string& section, const std::string& key, bool def) const;
  // A file named by a key: must exist; relative names are taken from the scene's folder.
  std::filesystem::path ExistingFile(const std::string& section, const std::string& key) const;
  // A file's name as the project stores it: relative to the project's folder
  // when it can be, with "/" separators.
  std::string StoredName(const std::filesystem::path& file) const;

  std::string FScenePath;
  std::filesystem::path FSceneFolder;
  std::filesystem::path FProjectFolder;
  TProgress FProgress;
  TIniDocument FDocument;
  TFileWriter FProject;
};

}  // namespace velmora::tools
