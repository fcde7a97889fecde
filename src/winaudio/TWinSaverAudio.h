#pragma once
// The scene's sound on Windows: the effects through TDirectSoundEffect, the
// music through TMciMusic. Each effect's start lets the host handle what is
// pending, so that a key pressed while sounds start still closes it at once;
// the music's end arrives among those messages and starts it again.
#include "winaudio/TDirectSoundEffect.h"
#include "winaudio/TMciMusic.h"

// <mmsystem.h> defines PlaySound as a macro, which would rename the scene's
// member wherever both are seen.
#ifdef PlaySound
#undef PlaySound
#endif

#include "scene/TDeviceAudio.h"

namespace velmora {

class TWinSaverAudio final : public TDeviceAudio<TDirectSoundEffect, TMciMusic> {
public:
  // Starts the effects' devices (none when Silent) for the Owner window (the
  // desktop when null) and the music player. Make it on the thread that
  // handles the host's messages.
  TWinSaverAudio(HWND__* Owner, bool Silent, TPump Pump);
  ~TWinSaverAudio() override;

  // The music's notification: at its real end the file starts again from
  // its beginning, its volume set anew; an interrupted play changes nothing.
  void MediaPlayerNotify();
};

}  // namespace velmora
