#include "saver/TSaverAudio.h"

namespace velmora {

TSaverAudio::TSaverAudio(bool Silent, TPump Pump)
    : FPump(std::move(Pump)),
      FSoundEffect(std::make_unique<TSoundEffect>(Silent)),
      FMediaPlayer(std::make_unique<TMusicPlayer>()) {}

TSaverAudio::~TSaverAudio() {
  StopMusic();
  StopSounds();
}

void TSaverAudio::SetSoundVolume(int32_t Volume) {
  if (FSoundEffect) FSoundEffect->SetVolume(Volume);
}

void TSaverAudio::LoadSound(int Slot, const std::string& FileName) {
  if (FSoundEffect) FSoundEffect->LoadSound(Slot, FileName);
}

bool TSaverAudio::PlaySound(int Slot, bool Loop) {
  if (FSoundEffect) FSoundEffect->Play(Slot, Loop);
  return FPump();
}

void TSaverAudio::StopSounds() {
  if (FSoundEffect) FSoundEffect->StopAll();
  FSoundEffect.reset();
}

bool TSaverAudio::PlayMusic(const std::string& FileName, int32_t Volume) {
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

void TSaverAudio::StopMusic() { FMediaPlayer.reset(); }

void TSaverAudio::MediaPlayerNotify(const SDL_Event& Event) {
  try {
    if (!FMediaPlayer || !FMediaPlayer->IsCurrentEnd(Event) || !FMediaPlayer->AtEnd()) return;
    FMediaPlayer->Close();
    PlayMusic(FMusicFile, FMusicVolume);
  } catch (...) {
  }
}

}  // namespace velmora
