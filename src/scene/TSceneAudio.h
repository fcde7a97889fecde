#pragma once
// What a playing scene asks of the sound: the effects of its eight slots and
// the music. A host implements it over its audio library (SDL2_mixer here);
// a scene without one plays silently.
#include <cstdint>
#include <string>

// Windows' <mmsystem.h> defines PlaySound as a macro, which would rename the
// member below wherever both are seen.
#ifdef PlaySound
#undef PlaySound
#endif

namespace velmora {

class TSceneAudio {
public:
  virtual ~TSceneAudio() = default;

  // The effects' volume, 0 to 100 as the container stores it.
  virtual void SetSoundVolume(int32_t Volume) = 0;
  // Loads a slot's file; throws when it is not a readable sound.
  virtual void LoadSound(int Slot, const std::string& FileName) = 0;
  // Starts a loaded slot, looping or once. False when the host closed while
  // it handled what was pending: the rest of the frame is then dropped.
  virtual bool PlaySound(int Slot, bool Loop) = 0;
  virtual void StopSounds() = 0;

  // Plays the music file from its start at a volume of 0 to 100; false when
  // the file does not play. Starting it again at its end is the host's (it
  // learns of the end through its own events).
  virtual bool PlayMusic(const std::string& FileName, int32_t Volume) = 0;
  virtual void StopMusic() = 0;
};

}  // namespace velmora
