#include "winaudio/TWinSaverAudio.h"

#include "winaudio/TDirectSoundEffect.h"
#include "winaudio/TMciMusic.h"

#undef PlaySound  // the scene's member, not <mmsystem.h>'s macro

namespace velmora {

TWinSaverAudio::TWinSaverAudio(HWND__* Owner, bool Silent, TPump Pump)
    : FPump(std::move(Pump)),
      FSoundEffect(std::make_unique<TDirectSoundEffect>(Owner, Silent)),
      FMediaPlayer(std::make_unique<TMciMusic>([this] { MediaPlayerNotify(); })) {}

TWinSaverAudio::~TWinSaverAudio() {
  StopMusic();
  StopSounds();
}

void TWinSaverAudio::SetSoundVolume(int32_t Volume) {
  if (FSoundEffect) FSoundEffect->SetVolume(Volume);
}

void TWinSaverAudio::LoadSound(int Slot, const std::string& FileName) {
  if (FSoundEffect) FSoundEffect->LoadSound(Slot, FileName);
}

bool TWinSaverAudio::PlaySound(int Slot, bool Loop) {
  if (FSoundEffect) FSoundEffect->Play(Slot, Loop);
  return FPump ? FPump() : true;
}

void TWinSaverAudio::StopSounds() {
  if (FSoundEffect) FSoundEffect->StopAll();
  FSoundEffect.reset();
}

bool TWinSaverAudio::PlayMusic(const std::string& FileName, int32_t Volume) {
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

void TWinSaverAudio::StopMusic() { FMediaPlayer.reset(); }

void TWinSaverAudio::MediaPlayerNotify() {
  try {
    if (!FMediaPlayer || !FMediaPlayer->AtEnd()) return;
    FMediaPlayer->Close();
    PlayMusic(FMusicFile, FMusicVolume);
  } catch (...) {
  }
}

}  // namespace velmora
