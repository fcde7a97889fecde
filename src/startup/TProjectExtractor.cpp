#include "startup/TProjectExtractor.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "objects/TAnimObject.h"
#include "objects/TAnimObjects.h"
#include "platform/PathNames.h"
#include "startup/ResourceContainer.h"
#include "startup/TempFolders.h"
#include "startup/THeaderFile.h"

namespace velmora {

namespace {

constexpr size_t MaxSoundFileLength = 255;

// Cuts UTF-8 text to at most max bytes without splitting a character.
std::string CutUtf8(std::string text, size_t max) {
  if (text.size() <= max) return text;
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

std::string WithoutSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

TProjectExtractor::TProjectExtractor(TProject& Project, TOptions Options)
    : FProject(Project), FOptions(std::move(Options)) {
  if (FOptions.ProgramFileName.empty()) FOptions.ProgramFileName = CurrentProgramFileName();
  if (FOptions.TempFolder.empty()) FOptions.TempFolder = SystemTempFolder();
}

TProjectExtractor::~TProjectExtractor() {
  try {
    CleanUp();
  } catch (...) {
  }
}

std::string TProjectExtractor::PrivateFolder(const std::string& TempFolder, const std::string& ProgramFileName) {
  std::string folder = TempFolder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + ProgramFileName + "/";
}

void TProjectExtractor::ExtractAndLoad(const std::string& ContainerFile) {
  // The private folder, made safe before anything goes into it; only a folder
  // taken as ours is ever cleaned up.
  if (!IsBareFileName(FOptions.ProgramFileName))
    throw std::runtime_error("Cannot name a private folder after \"" + FOptions.ProgramFileName + "\"");
  // A saver cut short would play without what it lost: refused before
  // anything is unpacked, naming the resource.
  if (const std::string cut = FindCutResource(ContainerFile); !cut.empty())
    throw std::runtime_error("the saver is cut short: " + cut);
  const std::string folder = PrivateFolder(FOptions.TempFolder, FOptions.ProgramFileName);
  EnsurePrivateFolder(WithoutSlash(folder));
  FExtractDir = folder;
  // Whatever fails from here on (a full disk, a refused name) takes every
  // unpacked file and the folder with it.
  try {
    Unpack(ContainerFile);
  } catch (...) {
    try {
      CleanUp();
    } catch (...) {
    }
    throw;
  }
}

void TProjectExtractor::Unpack(const std::string& ContainerFile) {
  // 2, 3. The header, resource 1. A header left by an earlier run must not
  // stand in for a container that has none.
  const std::string headerPath = FExtractDir + THeaderFile::FileName;
  std::error_code ignored;
  std::filesystem::remove(headerPath, ignored);
  ExtractResources(ContainerFile, {headerPath});
  const THeaderFile header = THeaderFile::FromFile(headerPath);

  // One path per listed resource. A missing or empty name names no file:
  // that resource is skipped. The names come from the file, so any other
  // must be a bare file name; otherwise the whole container is refused.
  // Past the last "Res" key every name is missing, so a "ResCount" of
  // millions in a few bytes costs nothing.
  std::vector<std::string> files;
  const int32_t count = std::min(header.ResCount(), header.ResKeyLimit());
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = header.Res(i);
    if (name.empty()) {
      files.emplace_back();
      continue;
    }
    if (!IsBareFileName(name))
      throw std::runtime_error("Refusing the container in \"" + ContainerFile + "\": resource " +
                               std::to_string(i + 1) + " is named \"" + name +
                               "\", which is not a plain file name");
    files.push_back(FExtractDir + name);
  }
  FExtractedFiles = std::move(files);

  // Every listed resource; the header is written a second time.
  ExtractResources(ContainerFile, FExtractedFiles);

  // The music keys (saver window only).
  if (FOptions.ReadMusicKeys) {
    FMusic = header.Music();
    FMusicVolume = header.MusicVolume();
    FSoundVolume = header.SoundVolume();
    FMusicFile = FExtractDir + "music" + FileExtension(header.MusicFile());
  }

  // The project, from the second listed resource; its result is ignored.
  if (FExtractedFiles.size() >= 2 && !FExtractedFiles[1].empty()) {
    FProjectFile = FExtractedFiles[1];
    FProject.LoadFromFile(FProjectFile);
  }

  // 8, 9. Sounds and pictures are named by position in the container.
  RenameSounds();
  RenameObjects();
}

void TProjectExtractor::RenameSounds() {
  const int count = FProject.SoundCount();
  for (int i = 0; i < count; ++i) {
    SoundSlot& slot = FProject.Sounds[static_cast<size_t>(i)];
    slot.SoundFile =
        CutUtf8(FExtractDir + "sound" + std::to_string(i) + FileExtension(slot.SoundFile), MaxSoundFileLength);
  }
}

void TProjectExtractor::RenameObjects() {
  if (!FProject.Objects) return;
  TAnimObjects& objects = *FProject.Objects;
  for (int32_t i = 0; i < objects.Count(); ++i) {
    TAnimObject& object = objects[i];
    if (const std::optional<std::string> name = object.PictureFileName())
      object.SetPictureFileName(FExtractDir + "obj" + std::to_string(i) + FileExtension(*name));
  }
}

void TProjectExtractor::CleanUp() {
  std::error_code ignored;
  for (const std::string& file : FExtractedFiles)
    if (!file.empty()) std::filesystem::remove(file, ignored);
  if (FExtractDir.empty()) return;
  // The header is always unpacked under its own name first, whatever the
  // header then calls itself.
  std::filesystem::remove(FExtractDir + THeaderFile::FileName, ignored);
  const std::string folder = WithoutSlash(FExtractDir);
  std::error_code error;
  std::filesystem::remove(folder, error);
  if (error) throw std::runtime_error("Cannot remove the folder \"" + folder + "\": " + error.message());
  FExtractedFiles.clear();
  FExtractDir.clear();
}

}  // namespace velmora
