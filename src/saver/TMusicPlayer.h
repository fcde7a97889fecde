#pragma once
// The saver's music: one file played through SDL_mixer's music stream (WAV,
// MP3, OGG, MIDI through the mixer's synthesizer). The end of the music is
// reported from the mixer's thread as an SDL event, handled on the main
// thread (the window then starts the file again).
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <string>

namespace velmora {

class TMusicPlayer {
public:
  TMusicPlayer();
  ~TMusicPlayer() { Close(); }
  TMusicPlayer(const TMusicPlayer&) = delete;
  TMusicPlayer& operator=(const TMusicPlayer&) = delete;

  // Opens the file; false (nothing open) when there is no mixer or the file
  // is missing or not playable.
  bool Open(const std::string& FileName);
  // Plays the open file once from its beginning; its end posts EndEvent().
  bool Play();
  // Stops and closes the music; a stop never counts as an end.
  void Close();
  // 0..100, linear onto the mixer's music volume.
  void SetVolume(int32_t Volume);

  bool IsOpen() const { return FMusic != nullptr; }
  // The music ran to its end (no longer playing).
  bool AtEnd() const;
  // The SDL event type of "the music ended"; its user.code is the play number.
  static uint32_t EndEvent();
  // True when the event is the end of this player's current play.
  bool IsCurrentEnd(const SDL_Event& event) const;

private:
  static void MusicFinished();

  Mix_Music* FMusic = nullptr;
};

}  // namespace velmora
