/*
 * Joins the DirectSound effects to the MCI music player, whose notification is routed back here to
 * restart finished music.
 */
#include "winaudio/TWinSaverAudio.h"

namespace velmora {

TWinSaverAudio::TWinSaverAudio(HWND__* Owner, bool Silent, TPump Pump) : TDeviceAudio(std::move(Pump)) {
  FSoundEffect = std::make_unique<TDirectSoundEffect>(Owner, Silent);
  FMediaPlayer = std::make_unique<TMciMusic>([this] { MediaPlayerNotify(); });
}

TWinSaverAudio::~TWinSaverAudio() {
  // Stops playback while both players still exist.
  StopMusic();
  StopSounds();
}

void TWinSaverAudio::MediaPlayerNotify() { RestartMusicAtEnd(); }

}  // namespace velmora
