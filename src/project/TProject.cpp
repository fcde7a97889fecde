/*
 * Holds an open project and fills it from a file. Loading discards the current pictures, waves,
 * weather and objects, lets a TFileLoader read the file, then copies the pieces over while turning
 * stored Windows-1252 text into UTF-8 and repairing old values. Exceptions stop at LoadFromFile,
 * which reports them through its result and FLoadError.
 */
#include "project/TProject.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "objects/TAnimObjects.h"
#include "platform/Cp1252.h"
#include "platform/PathNames.h"
#include "platform/TIniDocument.h"
#include "project/CommaText.h"
#include "project/TFileLoader.h"

namespace velmora {

namespace {

constexpr size_t MaxSoundFileLength = 255;

}  // namespace

// Notifier and setup hook are stored before CreateMembers runs, because it passes them to the new
// object list.
TProject::TProject(TNotifier notifier, TObjectsSetup objectsSetup)
    : FNotifier(std::move(notifier)), FObjectsSetup(std::move(objectsSetup)) {
  Speed = 100;
  CreateMembers();
  ExtraInfo = TExtraInfo();
}

TProject::~TProject() { FreeMembers(); }

void TProject::CreateMembers() {
  Thumbnail = TBitmap32();
  Background = TBitmap32();
  AreaMask = TBitmap32();
  WaveParams.fill(TWaveParam());
  Weather = TWeatherParam();
  // Each load makes a fresh object list, so notifier and setup are applied here and not just once
  // in the constructor.
  Objects = std::make_unique<TAnimObjects>();
  Objects->SetNotifier(FNotifier);
  if (FObjectsSetup) FObjectsSetup(*Objects);
}

void TProject::FreeMembers() {
  // The object list goes first: its workers stop before anything else is freed.
  Objects.reset();
  Weather = TWeatherParam();
  Background = TBitmap32();
  Thumbnail = TBitmap32();
  AreaMask = TBitmap32();
  WaveParams.fill(TWaveParam());
}

bool TProject::LoadFromFile(const std::string& FileName) {
  FLoadError.clear();
  try {
    TFileLoader loader;
    // The old members go before the file is opened, so a failed load does not bring the previous
    // pictures or objects back.
    FreeMembers();
    CreateMembers();
    loader.Load(FileName);

    loader.GetMask(AreaMask);
    loader.GetBackground(Background);
    loader.GetThumbnail(Thumbnail);
    loader.GetWaves(WaveParams);
    loader.GetWeather(Weather);
    loader.GetSounds(Sounds);
    for (SoundSlot& slot : Sounds) slot.SoundFile = Cp1252ToUtf8(slot.SoundFile);

    Title = Cp1252ToUtf8(loader.Title);
    Description = Cp1252ToUtf8(loader.Description);
    DesignWidth = Background.Width();
    DesignHeight = Background.Height();
    FixUpWeather(Weather);

    const std::string& legacy = loader.LegacySound;
    // Uppercasing first makes the placeholder match in any ASCII casing.
    if (!legacy.empty() && UpperAscii(legacy) != "<NO SOUND>") {
      // The count of leading used slots is also the index of the first free one: with slots 0 to 2
      // filled, the legacy sound goes to slot 3.
      const int n = SoundCount();
      // With all eight slots in use there is no room for it: it is dropped.
      if (n < SoundSlotCount) {
        // The cut is made on the stored single-byte text, where it cannot split a character; the
        // UTF-8 result may be longer than 255 bytes.
        Sounds[static_cast<size_t>(n)].SoundFile = Cp1252ToUtf8(legacy.substr(0, MaxSoundFileLength));
        Sounds[static_cast<size_t>(n)].PlayMode = 0;
      }
    }

    Objects->LoadFromText(Cp1252ToUtf8(loader.ObjectsText));
    // The build text is passed as stored because ParseExtraInfo converts it itself; converting
    // here too would garble accented letters.
    ParseExtraInfo(loader.BuildText);
    return true;
  } catch (const std::exception& e) {
    FLoadError = e.what();
  } catch (...) {
    FLoadError = "Unknown error";
  }
  return false;
}

// Counting stops at the first empty name, so with slots 0, 1 and 3 filled the result is 2.
int TProject::SoundCount() const {
  for (int i = 0; i < SoundSlotCount; ++i)
    if (Sounds[static_cast<size_t>(i)].SoundFile.empty()) return i;
  return SoundSlotCount;
}

// Each comma item becomes one line of an INI text: [BuildScr],Music=1 turns into a section line
// and a key line.
void TProject::ParseExtraInfo(std::string_view Text) {
  std::string lines;
  for (const std::string& item : SplitCommaText(Text)) {
    lines += item;
    lines += '\n';
  }
  const TIniDocument ini(Cp1252ToUtf8(lines));
  ExtraInfo.ScrFileName = ini.ReadString("BuildScr", "Filename", "");
  ExtraInfo.ScrMusicFile = ini.ReadString("BuildScr", "MusicFile", "");
  ExtraInfo.ScrMusic = ini.ReadBool("BuildScr", "Music", false);
  ExtraInfo.ScrSound = ini.ReadBool("BuildScr", "Sound", true);
  ExtraInfo.ExeFileName = ini.ReadString("BuildExe", "Filename", "");
  ExtraInfo.ExeMusicFile = ini.ReadString("BuildExe", "MusicFile", "");
  ExtraInfo.ExeMusic = ini.ReadBool("BuildExe", "Music", false);
  ExtraInfo.ExeSound = ini.ReadBool("BuildExe", "Sound", true);
}

}  // namespace velmora
