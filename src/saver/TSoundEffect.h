#pragma once
// The saver's sound effects: one SDL_mixer channel per sound slot. Volumes are
// hundredths of a decibel, applied as an exact linear gain to the samples of
// the loaded sound (not rounded to the mixer's 128 volume steps). When no
// audio device can be opened the effects are silent and the saver runs on.
#include <SDL_mixer.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class TSoundEffect {
public:
  enum class TMode : uint8_t {
    smMixer = 0,     // the mixer is open: every slot plays
    smSilent = 2,    // no audio device: nothing plays
    smStarting = 3,  // while the constructor runs
  };
  static constexpr int SlotCount = 8;
  // 44.1 kHz, stereo, signed 16-bit samples.
  static constexpr int Frequency = 44100;

  // Opens the audio device and the mixer; without a device the mode is
  // smSilent and one line says so on stderr. Silent: no device is opened at
  // all (the mode is smSilent, quietly).
  explicit TSoundEffect(bool Silent = false);
  ~TSoundEffect();
  TSoundEffect(const TSoundEffect&) = delete;
  TSoundEffect& operator=(const TSoundEffect&) = delete;

  // Loads a sound file (WAV, OGG, ... whatever the mixer reads) for slot
  // 0..7. Throws std::runtime_error naming the file when it cannot be read; the
  // slot then keeps nothing.
  void LoadSound(int Slot, const std::string& FileName);
  // Starts the slot's sound from its beginning, looping or once, at the
  // volume last set. A slot without a sound does nothing.
  void Play(int Slot, bool Loop);
  // Volume 0..100 for the next Play: Value * 40 - 4000 hundredths of a dB.
  void SetVolume(int32_t Value) { FVolume = Value; }
  void StopAll();

  TMode Mode() const { return FMode; }
  int32_t Volume() const { return FVolume; }
  // The linear gain of a volume: 10^((Value * 40 - 4000) / 2000), at most 1.
  static double GainOf(int32_t Value);

private:
  struct TSlotSound {
    Mix_Chunk* Chunk = nullptr;
    std::vector<int16_t> Original;  // the samples at 0 dB
    int32_t AppliedVolume = -1;     // the volume the chunk's samples carry
    std::string FileName;
  };
  void FreeSlot(TSlotSound& slot);
  void ApplyVolume(TSlotSound& slot);

  TMode FMode = TMode::smStarting;
  int32_t FVolume = 80;
  std::array<TSlotSound, SlotCount> FSlots;
};

}  // namespace velmora
