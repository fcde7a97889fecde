#pragma once
// The saver's sound effects through DirectSound: eight devices, one per sound
// slot, each with one buffer loaded from the slot's wave file. Volumes are
// hundredths of a decibel. When a device cannot be started (a machine without
// audio) the system's simple wave player plays slot 0 alone, without volume;
// where there is none either, the saver plays silently.
#include <windows.h>

#include <mmsystem.h>

#include <dsound.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class TDirectSoundEffect {
public:
  enum class TMode : uint8_t {
    smDirectSound = 0,  // all eight devices started: every slot plays
    smWavePlayer = 2,   // a device failed: slot 0 alone, through the wave player
    smStarting = 3,     // while the constructor runs
    smSilent = 4,       // asked for no sound at all
  };
  static constexpr int SlotCount = 8;

  // Starts the eight devices, cooperating with Owner (the desktop when null).
  // Silent: starts nothing and never plays.
  explicit TDirectSoundEffect(HWND Owner, bool Silent = false);
  ~TDirectSoundEffect();
  TDirectSoundEffect(const TDirectSoundEffect&) = delete;
  TDirectSoundEffect& operator=(const TDirectSoundEffect&) = delete;

  // Loads a wave file for slot 0..7. Throws std::runtime_error naming the file
  // when it is missing or not a wave file a buffer plays; the slot then keeps
  // nothing.
  void LoadSound(int Slot, const std::string& FileName);
  // Starts the slot's sound from its beginning, looping or once, at the
  // volume last set. A slot without a sound does nothing.
  void Play(int Slot, bool Loop);
  // Volume 0..100 for the next Play.
  void SetVolume(int32_t Value) { FVolume = Value; }
  void StopAll();

  TMode Mode() const { return FMode; }
  // A buffer's volume for Value: Value * 40 - 4000 hundredths of a decibel
  // (100 is 0 dB, 50 is -20 dB, 0 is -40 dB), held inside what DirectSound
  // takes (-100 dB to 0 dB), so a louder value plays as the file is.
  static LONG BufferVolume(int32_t Value);

private:
  struct TDevice {
    IDirectSound8* Sound = nullptr;
    IDirectSoundBuffer* Buffer = nullptr;
    std::vector<uint8_t> Samples;  // kept to refill a lost buffer
  };
  void ReleaseBuffer(TDevice& device);
  bool Fill(TDevice& device);

  TMode FMode = TMode::smStarting;
  int32_t FVolume = 80;
  std::array<TDevice, SlotCount> FDevices;
  std::array<std::wstring, SlotCount> FFiles;
};

}  // namespace velmora
