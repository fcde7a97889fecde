/*
 * Supplies the effect and music players to the base class, stops both on destruction, and passes
 * on only the current play's end event.
 */
#include "saver/TSaverAudio.h"

namespace velmora {

TSaverAudio::TSaverAudio(bool Silent, TPump Pump) : TDeviceAudio(std::move(Pump)) {
  FSoundEffect = std::make_unique<TSoundEffect>(Silent);
  FMediaPlayer = std::make_unique<TMusicPlayer>();
}

TSaverAudio::~TSaverAudio() {
  StopMusic();
  StopSounds();
}

void TSaverAudio::MediaPlayerNotify(const SDL_Event& Event) {
  if (FMediaPlayer && FMediaPlayer->IsCurrentEnd(Event)) RestartMusicAtEnd();
}

}  // namespace velmora
