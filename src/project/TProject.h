#pragma once
// One scene in memory: pictures, area mask, wave and weather records, sound
// slots, animated objects and the authoring tool's build settings.
//
// Every string member is UTF-8: the project file stores Windows-1252 text and
// LoadFromFile converts it as it reads.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/TBitmap32.h"
#include "platform/TNotifier.h"
#include "project/CommonConst.h"

namespace velmora {

class TAnimObjects;

// One sound effect. An empty SoundFile means the slot holds no sound.
struct SoundSlot {
  std::string SoundFile;
  int32_t PlayMode = 0;  // 0 loop, 1 again after a random pause, 2 again every Interval1 seconds
  int32_t Interval1 = 0;  // seconds
  int32_t Interval2 = 0;  // seconds
};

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
  static constexpr int WaveCount = 8;
  static constexpr int SoundSlotCount = 8;

  // The notifier receives the messages the object list shows the user (a still
  // picture not found under its stored name). It may be empty.
  explicit TProject(TNotifier notifier = {});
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
  std::string FLoadError;
};

}  // namespace velmora
