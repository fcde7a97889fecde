#include "saver/TMusicPlayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace velmora {

namespace {

// The play number that the mixer's thread reports with the end.
std::atomic<int32_t> GPlayNumber{0};

}  // namespace

TMusicPlayer::TMusicPlayer() { EndEvent(); }

uint32_t TMusicPlayer::EndEvent() {
  static const uint32_t type = SDL_RegisterEvents(1);
  return type;
}

void TMusicPlayer::MusicFinished() {
  // Runs on the mixer's thread: only post the event.
  SDL_Event event{};
  event.type = EndEvent();
  event.user.code = GPlayNumber.load();
  SDL_PushEvent(&event);
}

bool TMusicPlayer::Open(const std::string& FileName) {
  Close();
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&frequency, &format, &channels) == 0) return false;
  FMusic = Mix_LoadMUS(FileName.c_str());
  return FMusic != nullptr;
}

bool TMusicPlayer::Play() {
  if (!FMusic) return false;
  GPlayNumber.fetch_add(1);
  Mix_HookMusicFinished(&TMusicPlayer::MusicFinished);
  if (Mix_PlayMusic(FMusic, 0) != 0) {
    Mix_HookMusicFinished(nullptr);
    return false;
  }
  return true;
}

void TMusicPlayer::Close() {
  if (!FMusic) return;
  Mix_HookMusicFinished(nullptr);
  Mix_HaltMusic();
  Mix_FreeMusic(FMusic);
  FMusic = nullptr;
  GPlayNumber.fetch_add(1);  // an end posted before the stop is stale now
}

void TMusicPlayer::SetVolume(int32_t Volume) {
  const int32_t clamped = std::clamp(Volume, 0, 100);
  Mix_VolumeMusic(static_cast<int>(std::lround(clamped * MIX_MAX_VOLUME / 100.0)));
}

bool TMusicPlayer::AtEnd() const { return FMusic && !Mix_PlayingMusic(); }

bool TMusicPlayer::IsCurrentEnd(const SDL_Event& event) const {
  return event.type == EndEvent() && event.user.code == GPlayNumber.load();
}

}  // namespace velmora
