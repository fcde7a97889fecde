/*
 * Plays one sound per slot on the mixer channel of the same number. Loading keeps an untouched
 * copy of the samples beside the mixer's chunk; each start halts the channel, rewrites the chunk
 * from that copy if the volume has changed, and plays it. Without an open mixer, loading only
 * records the file name and starting does nothing.
 */
#include "saver/TSoundEffect.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace velmora {

TSoundEffect::TSoundEffect(bool Silent) {
  FMode = TMode::smStarting;
  if (Silent) {
    FMode = TMode::smSilent;
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    if (Mix_OpenAudio(Frequency, AUDIO_S16SYS, 2, 2048) == 0) {
      Mix_AllocateChannels(SlotCount);
      FMode = TMode::smMixer;
      return;
    }
    // Given back here because the destructor does so only in mixer mode.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  std::fprintf(stderr, "No audio device (%s): the saver plays without sound.\n", SDL_GetError());
  FMode = TMode::smSilent;
}

TSoundEffect::~TSoundEffect() {
  StopAll();
  // The chunks go while the mixer is still open, before Mix_CloseAudio.
  for (TSlotSound& slot : FSlots) FreeSlot(slot);
  if (FMode == TMode::smMixer) {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

double TSoundEffect::GainOf(int32_t Value) {
  // Volume 80 gives 80 * 40 - 4000 = -800, a gain of 10^-0.4, about 0.40; values above 100 stay at
  // 0 dB.
  const double hundredthsDb = std::min(0.0, double(Value) * 40.0 - 4000.0);
  return std::pow(10.0, hundredthsDb / 2000.0);
}

void TSoundEffect::FreeSlot(TSlotSound& slot) {
  if (slot.Chunk) Mix_FreeChunk(slot.Chunk);
  slot = TSlotSound{};
}

void TSoundEffect::LoadSound(int Slot, const std::string& FileName) {
  if (Slot < 0 || Slot >= SlotCount) throw std::runtime_error("no sound slot " + std::to_string(Slot));
  TSlotSound& slot = FSlots[size_t(Slot)];
  if (FMode == TMode::smMixer) Mix_HaltChannel(Slot);
  FreeSlot(slot);
  slot.FileName = FileName;
  if (FMode != TMode::smMixer) return;
  Mix_Chunk* chunk = Mix_LoadWAV(FileName.c_str());
  if (!chunk) {
    slot.FileName.clear();
    throw std::runtime_error(FileName + ": not a sound file the mixer reads (" + Mix_GetError() + ")");
  }
  slot.Chunk = chunk;
  // The chunk holds the device's format: signed 16-bit samples.
  slot.Original.resize(chunk->alen / sizeof(int16_t));
  std::memcpy(slot.Original.data(), chunk->abuf, slot.Original.size() * sizeof(int16_t));
}

void TSoundEffect::ApplyVolume(TSlotSound& slot) {
  if (slot.AppliedVolume == FVolume) return;
  const double gain = GainOf(FVolume);
  int16_t* samples = reinterpret_cast<int16_t*>(slot.Chunk->abuf);
  // Scaling from Original, not from the chunk's current samples, keeps attenuation and rounding
  // from adding up over successive volume changes.
  for (size_t i = 0; i < slot.Original.size(); ++i)
    samples[i] = static_cast<int16_t>(std::lround(slot.Original[i] * gain));
  slot.AppliedVolume = FVolume;
}

void TSoundEffect::Play(int Slot, bool Loop) {
  if (Slot < 0 || Slot >= SlotCount) return;
  TSlotSound& slot = FSlots[size_t(Slot)];
  if (slot.FileName.empty() || FMode != TMode::smMixer || !slot.Chunk) return;
  // The samples change only while the channel is quiet.
  Mix_HaltChannel(Slot);
  ApplyVolume(slot);
  Mix_PlayChannel(Slot, slot.Chunk, Loop ? -1 : 0);
}

void TSoundEffect::StopAll() {
  if (FMode == TMode::smMixer) Mix_HaltChannel(-1);
}

}  // namespace velmora
