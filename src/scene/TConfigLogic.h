#pragma once
// What the configuration dialog does, whichever toolkit draws its controls:
// the settings file read into the controls' states, what the controls change,
// the settings written on OK, and the live preview, a scene runner playing
// the saver's project at its own size, shrunk into the preview picture.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/TBitmap32.h"
#include "scene/TSceneRunner.h"

namespace velmora {

class TConfigLogic {
public:
  static constexpr int PreviewWidth = 243;
  static constexpr int PreviewHeight = 180;
  // The speed bar's position of speed 100.
  static constexpr int DefaultSpeedPosition = 10;

  struct TOptions {
    // The saver file whose appended container holds the project.
    std::string ContainerFile;
    // The settings file read when the dialog shows and written on OK.
    std::string SettingsFile;
    // Names the private folder (default: the running executable's file name).
    std::string ProgramFileName;
    // The folder the private folder goes in (default: the system's).
    std::string TempFolder;
  };

  // The states of the controls.
  struct TControls {
    int SpeedPosition = DefaultSpeedPosition;
    bool Stretch = true;
    bool Proportional = false;
    bool Sound = true;
    bool Music = true;
    bool ShowClock = false;
    // The selected clock corner, 0 to 3; -1 selects none.
    int ClockIndex = 1;
  };

  explicit TConfigLogic(TOptions Options);
  ~TConfigLogic();
  TConfigLogic(const TConfigLogic&) = delete;
  TConfigLogic& operator=(const TConfigLogic&) = delete;

  // Unpacks the saver and reads the settings into Controls(). Returns the
  // unpacking's error naming the file, empty when it went well; the settings
  // are read either way.
  std::string Open();
  const TControls& Controls() const { return FControls; }
  const std::string& Title() const;
  const std::string& Description() const;
  // The project's speed, as the next preview start uses it.
  int32_t ProjectSpeed() const;

  // The bar shows the table entry nearest to a stored speed, the lower one on
  // a tie.
  static int SpeedPosition(int32_t Speed);
  // The speed bar moved (the host stops the preview first): the project
  // plays at the table's speed, and OK writes it.
  void SpeedChanged(int Position);

  // Auto Preview: starts the scene again, or stops it.
  void SetPreview(bool On);
  bool PreviewOn() const { return FPreviewOn; }
  // One frame of the preview shrunk into Preview; returns the milliseconds
  // until the next one (at least 1).
  uint32_t PreviewFrame(TBitmap32& Preview);
  // The still picture: white, the background stretched over it.
  void DrawStill(TBitmap32& Preview);

  // OK: the controls' states into the settings file in its order, the speed
  // unchanged unless the bar moved. Throws std::runtime_error when the file
  // cannot be written.
  void WriteSettings(const TControls& Controls) const;
  // Stops the preview and removes everything unpacked. Never fails.
  void Close();

private:
  TOptions FOptions;
  std::unique_ptr<TSceneRunner> FRunner;
  TControls FControls;
  // The "Speed" read from the settings file; written back unchanged on OK
  // unless the user moved the bar.
  int32_t FStoredSpeed = 100;
  bool FSpeedMoved = false;
  bool FPreviewOn = false;
};

}  // namespace velmora
