#pragma once
// Unpacks a saver's resource container into the program's private folder and
// loads its project: ExtractAndLoad and CleanUp, shared by the saver window
// (which also reads the music keys) and the configuration dialog (which does not).
#include <cstdint>
#include <string>
#include <vector>

#include "project/TProject.h"

namespace velmora {

class TProjectExtractor {
public:
  struct TOptions {
    // The saver window reads "Music", "MusicFile" and the volumes; the dialog not.
    bool ReadMusicKeys = true;
    // The private folder is named after this program file (default: the
    // running executable's file name).
    std::string ProgramFileName;
    // The folder the private folder goes in (default: SystemTempFolder()).
    std::string TempFolder;
  };

  // The project is the owner's; it must outlive this extractor.
  TProjectExtractor(TProject& Project, TOptions Options);
  // Removes what is still unpacked, quietly.
  ~TProjectExtractor();
  TProjectExtractor(const TProjectExtractor&) = delete;
  TProjectExtractor& operator=(const TProjectExtractor&) = delete;

  // Unpacks the container into the private folder, loads the project from the
  // resource the header names second (its result is ignored) and points the
  // sound slots and object pictures at their unpacked files. Throws
  // std::runtime_error when the private folder cannot be made or is not safe,
  // or when the header names a resource with anything but a bare file name (the
  // whole container is then refused and nothing is unpacked), or when a file
  // cannot be written in full ("cannot write "PATH": REASON"). Whenever it
  // throws after the folder was made, every unpacked file and the folder are
  // gone again.
  void ExtractAndLoad(const std::string& ContainerFile);

  // Deletes the unpacked files, then the private folder. Throws
  // std::runtime_error when the folder cannot be removed (a file is left in it).
  void CleanUp();

  // The private folder, with a trailing "/"; empty before ExtractAndLoad.
  const std::string& ExtractDir() const { return FExtractDir; }
  // One path per resource the header lists, in container order; empty for a
  // resource the header names no file for (skipped).
  const std::vector<std::string>& ExtractedFiles() const { return FExtractedFiles; }
  // The unpacked project file; empty when the header names none.
  const std::string& ProjectFile() const { return FProjectFile; }
  bool Music() const { return FMusic; }
  // The unpacked music file: the folder, "music" and the extension of "MusicFile".
  const std::string& MusicFile() const { return FMusicFile; }
  int32_t MusicVolume() const { return FMusicVolume; }
  int32_t SoundVolume() const { return FSoundVolume; }

  // The private folder for a program file name under a temporary folder.
  static std::string PrivateFolder(const std::string& TempFolder, const std::string& ProgramFileName);

private:
  // The unpacking into FExtractDir, step by step.
  void Unpack(const std::string& ContainerFile);
  void RenameSounds();
  void RenameObjects();

  TProject& FProject;
  TOptions FOptions;
  std::string FExtractDir;
  std::vector<std::string> FExtractedFiles;
  std::string FProjectFile;
  bool FMusic = false;
  std::string FMusicFile;
  int32_t FMusicVolume = 100;
  int32_t FSoundVolume = 100;
};

}  // namespace velmora
