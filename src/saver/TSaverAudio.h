#pragma once
// The scene's sound on this system: the effects through TSoundEffect, the
// music through TMusicPlayer (both SDL2_mixer).
#include <SDL.h>

#include "saver/TMusicPlayer.h"
#include "saver/TSoundEffect.h"
#include "scene/TDeviceAudio.h"

namespace velmora {

class TSaverAudio final : public TDeviceAudio<TSoundEffect, TMusicPlayer> {
public:
  // Opens the audio device (none when Silent) and the music stream.
  TSaverAudio(bool Silent, TPump Pump);
  ~TSaverAudio() override;

  // The music ended: the file starts again from its beginning. An end that
  // is stale (the music was stopped or restarted since) changes nothing.
  void MediaPlayerNotify(const SDL_Event& Event);
};

}  // namespace velmora
