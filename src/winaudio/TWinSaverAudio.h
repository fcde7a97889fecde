#pragma once
// The scene's sound on Windows: the effects through TDirectSoundEffect, the
// music through TMciMusic. Each effect's start lets the host handle what is
// pending, so that a key pressed while sounds start still closes it at once;
// the music's end arrives among those messages and starts it again.
#include <functional>
#include <memory>
#include <string>

#include "scene/TSceneAudio.h"

// <mmsystem.h> defines PlaySound as a macro, which would rename the scene's
// member wherever both are seen.
#ifdef PlaySound
#undef PlaySound
#endif

struct HWND__;

namespace velmora {

class TDirectSoundEffect;
class TMciMusic;

class TWinSaverAudio final : public TSceneAudio {
public:
  // Handles the host's pending messages; false once it has closed.
  using TPump = std::function<bool()>;

  // Starts the effects' devices (none when Silent) for the Owner window (the
  // desktop when null) and the music player. Make it on the thread that
  // handles the host's messages.
  TWinSaverAudio(HWND__* Owner, bool Silent, TPump Pump);
  ~TWinSaverAudio() override;

  void SetSoundVolume(int32_t Volume) override;
  void LoadSound(int Slot, const std::string& FileName) override;
  bool PlaySound(int Slot, bool Loop) override;
  // Stops every effect and gives the devices up: the scene is ending.
  void StopSounds() override;
  bool PlayMusic(const std::string& FileName, int32_t Volume) override;
  // Closes the music for good.
  void StopMusic() override;

  // The music's notification: at its real end the file starts again from
  // its beginning, its volume set anew; an interrupted play changes nothing.
  void MediaPlayerNotify();

  const TDirectSoundEffect* SoundEffect() const { return FSoundEffect.get(); }

private:
  TPump FPump;
  std::unique_ptr<TDirectSoundEffect> FSoundEffect;
  std::unique_ptr<TMciMusic> FMediaPlayer;
  std::string FMusicFile;
  int32_t FMusicVolume = 100;
};

}  // namespace velmora
