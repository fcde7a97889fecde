#pragma once
// One scene in memory: pictures, area mask, wave and weather records, sound
// slots, animated objects and the authoring tool's build settings.
//
// Every string member is UTF-8: the project file stores Windows-1252 text and
// LoadFromFile converts it as it reads.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/TBitmap32.h"
#include "platform/TNotifier.h"
#include "project/CommonConst.h"
#include "project/SoundSlot.h"

namespace velmora {

class TAnimObjects;

// The build settings of the authoring tool; kept with the project, never acted on.
struct TExtraInfo {
  std::string ExeFileName;
  bool ExeSound = false;
  std::string ExeMusicFile;
  bool ExeMusic = false;
  std::string ScrFileName;
  std::string ScrMusicFile;
  bool ScrMusic = false;
  bool ScrSound = false;
};

class TProject {
public:
  // Configures each new object list before the objects are read (images
  // folder, clock, seed source, stepping). LoadFromFile makes a new list, so
  // services set on Objects before the load would otherwise be lost.
  using TObjectsSetup = std::function<void(TAnimObjects&)>;

  static constexpr int WaveCount = 8;
  static constexpr int SoundSlotCount = 8;

  // The notifier receives the messages the object list shows the user (a still
  // picture not found under its stored name). It may be empty.
  explicit TProject(TNotifier notifier = {}, TObjectsSetup objectsSetup = {});
  ~TProject();
  TProject(const TProject&) = delete;
  TProject& operator=(const TProject&) = delete;

  // Empty pictures, zeroed records, an empty object list.
  void CreateMembers();
  // Frees the object list first (its workers end before anything else goes).
  void FreeMembers();

  // Reads a project file. Never raises: any error makes the result false, its
  // message is kept in LoadError(), and the project keeps what was set before it.
  bool LoadFromFile(const std::string& FileName);
  // The message of the error that stopped the last LoadFromFile; empty after a
  // successful load.
  const std::string& LoadError() const { return FLoadError; }

  // The number of leading used sound slots (0..8).
  int SoundCount() const;
  void SetSpeed(int32_t Percent) { Speed = Percent; }
  // Index 0..7; std::out_of_range otherwise.
  TWaveParam& WaveParam(int Index) { return WaveParams.at(static_cast<size_t>(Index)); }
  const TWaveParam& WaveParam(int Index) const { return WaveParams.at(static_cast<size_t>(Index)); }

  // Scales the background, the mask and two wave fields to the target size.
  void ScaleToSize(bool KeepAspect, int32_t Width, int32_t Height);

  // Fills ExtraInfo from the build text (the comma-separated ini lines).
  void ParseExtraInfo(std::string_view Text);

  TBitmap32 Thumbnail;
  TBitmap32 Background;
  TBitmap32 AreaMask;
  std::array<TWaveParam, WaveCount> WaveParams{};
  TWeatherParam Weather;
  std::string Title;
  std::string Description;
  int32_t DesignWidth = 0;
  int32_t DesignHeight = 0;
  int32_t Speed = 100;
  std::array<SoundSlot, SoundSlotCount> Sounds{};
  std::unique_ptr<TAnimObjects> Objects;
  TExtraInfo ExtraInfo;

private:
  TNotifier FNotifier;
  TObjectsSetup FObjectsSetup;
  std::string FLoadError;
};

}  // namespace velmora
