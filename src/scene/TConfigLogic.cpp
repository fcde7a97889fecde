/*
 * Keeps the configuration dialog's state between the settings file, its controls and a scene
 * runner that plays the preview. Open creates the runner and fills the controls; the other methods
 * then read the runner's project, or fall back when there is none. The stored speed and the flag
 * that the bar moved last from Open to WriteSettings, where the flag decides which speed is
 * written. Frames are drawn only between SetPreview(true) and the next SetPreview(false),
 * SpeedChanged or Close.
 */
#include "scene/TConfigLogic.h"

#include <algorithm>
#include <cstdlib>

#include "project/CommonConst.h"
#include "scene/PreviewDraw.h"
#include "startup/TSettings.h"

namespace velmora {

namespace {

constexpr int ClockCornerCount = 4;
const std::string NoProjectText;

}  // namespace

TConfigLogic::TConfigLogic(TOptions Options) : FOptions(std::move(Options)) {}

TConfigLogic::~TConfigLogic() { Close(); }

// The preview plays the picture at its own size, without the clock, silently.
std::string TConfigLogic::Open() {
  TSceneRunner::TOptions options;
  options.ReadMusicKeys = false;
  options.ProgramFileName = FOptions.ProgramFileName;
  options.TempFolder = FOptions.TempFolder;
  FRunner = std::make_unique<TSceneRunner>(options);
  TSceneSettings scene;
  scene.ShowClock = false;
  FRunner->SetSettings(scene);
  // A picture output scales nothing, so the size can be set before a project is read.
  FRunner->Reshape(TOutputKind::okPicture, PreviewWidth, PreviewHeight);
  std::string error;
  try {
    FRunner->Open(FOptions.ContainerFile);
  } catch (const std::exception& e) {
    error = e.what();
  }

  TSettings settings;
  settings.ReadFromFile(FOptions.SettingsFile, true);
  FStoredSpeed = settings.Speed;
  FSpeedMoved = false;
  FControls.SpeedPosition = SpeedPosition(FStoredSpeed);
  FControls.Stretch = settings.Stretch;
  FControls.Proportional = settings.Proportional;
  FControls.Sound = settings.Sound;
  FControls.Music = settings.Music;
  FControls.ShowClock = settings.ShowClock;
  // A stored 3 selects the last corner; 4 or a negative value becomes -1, no selection.
  const bool corner = settings.ClockPosValue >= 0 && settings.ClockPosValue < ClockCornerCount;
  FControls.ClockIndex = corner ? settings.ClockPosValue : -1;
  // The project runs at the stored speed itself, whether the table has it or not.
  FRunner->SetSpeed(FStoredSpeed);
  return error;
}

// IsOpen() holds from the runner's construction until Close, after a failed unpacking too; the
// fallback serves before Open and after Close.
const std::string& TConfigLogic::Title() const {
  return FRunner && FRunner->IsOpen() ? FRunner->Project().Title : NoProjectText;
}

const std::string& TConfigLogic::Description() const {
  return FRunner && FRunner->IsOpen() ? FRunner->Project().Description : NoProjectText;
}

int32_t TConfigLogic::ProjectSpeed() const { return FRunner && FRunner->IsOpen() ? FRunner->Project().Speed : 0; }

int TConfigLogic::SpeedPosition(int32_t Speed) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(SpeedTable.size()); ++i) {
    // Widened before subtracting, so that a speed near the int32_t limits cannot overflow.
    const int64_t d = std::abs(int64_t(SpeedTable[size_t(i)]) - Speed);
    if (d < std::abs(int64_t(SpeedTable[size_t(best)]) - Speed)) best = i;
  }
  return best;
}

void TConfigLogic::SpeedChanged(int Position) {
  SetPreview(false);
  // Stays set even when the bar returns to its old place: the table's speed is written from here
  // on, not the stored one.
  FSpeedMoved = true;
  FControls.SpeedPosition = std::clamp(Position, 0, static_cast<int>(SpeedTable.size()) - 1);
  if (FRunner && FRunner->IsOpen()) FRunner->SetSpeed(SpeedTable[static_cast<size_t>(FControls.SpeedPosition)]);
}

void TConfigLogic::SetPreview(bool On) {
  // Cleared first, so that a Start that throws leaves the preview off.
  FPreviewOn = false;
  if (!On || !FRunner || !FRunner->IsOpen()) return;
  FRunner->Start();
  FPreviewOn = true;
}

uint32_t TConfigLogic::PreviewFrame(TBitmap32& Preview) {
  if (!FPreviewOn) return TSceneRunner::FramePeriodMs;
  FRunner->Frame();
  StretchOnto(FRunner->Engine().OutputBitmap(), Preview);
  // The next frame comes a frame period after this one began, or at once
  // when this one took longer.
  return std::max<uint32_t>(1, FRunner->RestOfPeriod());
}

void TConfigLogic::DrawStill(TBitmap32& Preview) {
  Preview.Fill(0xFFFFFFFFu);
  if (FRunner && FRunner->IsOpen()) StretchOnto(FRunner->Project().Background, Preview);
}

void TConfigLogic::WriteSettings(const TControls& Controls) const {
  TSettings settings;
  const int position = std::clamp(Controls.SpeedPosition, 0, static_cast<int>(SpeedTable.size()) - 1);
  // A stored speed between two table entries survives an OK when the bar was not touched.
  settings.Speed = FSpeedMoved ? SpeedTable[static_cast<size_t>(position)] : FStoredSpeed;
  settings.Stretch = Controls.Stretch;
  settings.Proportional = Controls.Proportional;
  settings.Sound = Controls.Sound;
  settings.Music = Controls.Music;
  settings.ShowClock = Controls.ShowClock;
  settings.WriteToFile(FOptions.SettingsFile, Controls.ClockIndex);
}

void TConfigLogic::Close() {
  FPreviewOn = false;
  if (!FRunner) return;
  try {
    // The runner object stays but its project goes, so the getters fall back from here on.
    FRunner->Close();
  } catch (...) {
    // Closing never fails: what cannot be removed stays behind.
  }
}

}  // namespace velmora
