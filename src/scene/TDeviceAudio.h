#pragma once
// The scene's sound over a system's two players: TEffects (SetVolume,
// LoadSound, Play, StopAll) for the effects and TMusic (Open, SetVolume,
// Play, AtEnd, Close) for the music. Each effect's start lets the host handle
// what is pending (Pump), so that a key pressed while sounds start still
// closes it at once. A system's audio derives from it, makes both players and
// passes its music's end to RestartMusicAtEnd.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "scene/TSceneAudio.h"

namespace velmora {

template <class TEffects, class TMusic>
class TDeviceAudio : public TSceneAudio {
public:
  // Handles the host's pending events; false once it has closed.
  using TPump = std::function<bool()>;

  void SetSoundVolume(int32_t Volume) final {
    if (FSoundEffect) FSoundEffect->SetVolume(Volume);
  }
  void LoadSound(int Slot, const std::string& FileName) final {
    if (FSoundEffect) FSoundEffect->LoadSound(Slot, FileName);
  }
  bool PlaySound(int Slot, bool Loop) final {
    if (FSoundEffect) FSoundEffect->Play(Slot, Loop);
    return FPump ? FPump() : true;
  }
  // Stops every effect and gives the device up: the scene is ending.
  void StopSounds() final {
    if (FSoundEffect) FSoundEffect->StopAll();
    FSoundEffect.reset();
  }
  bool PlayMusic(const std::string& FileName, int32_t Volume) final {
    FMusicFile = FileName;
    FMusicVolume = Volume;
    if (!FMediaPlayer) return false;
    try {
      if (!FMediaPlayer->Open(FileName)) return false;
      FMediaPlayer->SetVolume(Volume);
      return FMediaPlayer->Play();
    } catch (...) {
      return false;
    }
  }
  // Closes the music for good.
  void StopMusic() final { FMediaPlayer.reset(); }

  const TEffects* SoundEffect() const { return FSoundEffect.get(); }

protected:
  explicit TDeviceAudio(TPump Pump) : FPump(std::move(Pump)) {}

  // The music reported an end: at its real end the file starts again from
  // its beginning, its volume set anew; anything else changes nothing.
  void RestartMusicAtEnd() {
    try {
      if (!FMediaPlayer || !FMediaPlayer->AtEnd()) return;
      FMediaPlayer->Close();
      PlayMusic(FMusicFile, FMusicVolume);
    } catch (...) {
    }
  }

  TPump FPump;
  std::unique_ptr<TEffects> FSoundEffect;
  std::unique_ptr<TMusic> FMediaPlayer;

private:
  std::string FMusicFile;
  int32_t FMusicVolume = 100;
};

}  // namespace velmora
