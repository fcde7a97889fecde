#pragma once
// The scene's sound on this system: the effects through TSoundEffect, the
// music through TMusicPlayer (both SDL2_mixer). Each effect's start lets the
// window handle what is pending, as the saver has always done, so that a key
// pressed while sounds start still closes it at once.
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "saver/TMusicPlayer.h"
#include "saver/TSoundEffect.h"
#include "scene/TSceneAudio.h"

namespace velmora {

class TSaverAudio final : public TSceneAudio {
public:
  // Handles the window's pending events; false once it has closed.
  using TPump = std::function<bool()>;

  // Opens the audio device (none when Silent) and the music stream.
  TSaverAudio(bool Silent, TPump Pump);
  ~TSaverAudio() override;

  void SetSoundVolume(int32_t Volume) override;
  void LoadSound(int Slot, const std::string& FileName) override;
  bool PlaySound(int Slot, bool Loop) override;
  // Stops every effect and gives the device up: the scene is ending.
  void StopSounds() override;
  bool PlayMusic(const std::string& FileName, int32_t Volume) override;
  // Closes the music stream for good.
  void StopMusic() override;

  // The music ended: the file starts again from its beginning. An end that
  // is stale (the music was stopped or restarted since) changes nothing.
  void MediaPlayerNotify(const SDL_Event& Event);

  const TSoundEffect* SoundEffect() const { return FSoundEffect.get(); }

private:
  TPump FPump;
  std::unique_ptr<TSoundEffect> FSoundEffect;
  std::unique_ptr<TMusicPlayer> FMediaPlayer;
  std::string FMusicFile;
  int32_t FMusicVolume = 100;
};

}  // namespace velmora
