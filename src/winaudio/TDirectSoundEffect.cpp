/*
 * Plays wave files in eight slots, each slot owning its own DirectSound device and buffer. The
 * constructor settles the mode once, and every later call branches on it: DirectSound, the
 * system's wave player for slot 0, or nothing at all. LoadSound must come before Play, because
 * Play goes by the file name that LoadSound stores as its last step. The samples stay in memory
 * beside the buffer so that a lost buffer can be filled again.
 */
#include "winaudio/TDirectSoundEffect.h"

#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "os/win32/WideText.h"
#include "winaudio/TWaveFile.h"

namespace velmora {

namespace {

// The wave player's flags: at once, and never the system's default sound in
// place of a file it cannot play.
constexpr UINT WavePlayerFlags = SND_ASYNC | SND_NODEFAULT;

}  // namespace

TDirectSoundEffect::TDirectSoundEffect(HWND Owner, bool Silent) {
  FMode = TMode::smStarting;
  if (Silent) {
    FMode = TMode::smSilent;
    return;
  }
  // SetCooperativeLevel requires a window handle, so the desktop stands in when there is no owner.
  if (!Owner) Owner = ::GetDesktopWindow();
  // Every device must start: one that does not switches to the wave player
  // for good.
  bool started = true;
  for (TDevice& device : FDevices) {
    if (FAILED(::DirectSoundCreate8(nullptr, &device.Sound, nullptr)) || !device.Sound) {
      device.Sound = nullptr;
      started = false;
      break;
    }
    if (FAILED(device.Sound->SetCooperativeLevel(Owner, DSSCL_PRIORITY))) {
      started = false;
      break;
    }
  }
  if (started) {
    FMode = TMode::smDirectSound;
    return;
  }
  // Releases the devices that did start before the failure; the ones not reached are still null
  // and are skipped. No buffers exist yet.
  for (TDevice& device : FDevices) {
    if (device.Sound) device.Sound->Release();
    device.Sound = nullptr;
  }
  FMode = TMode::smWavePlayer;
}

TDirectSoundEffect::~TDirectSoundEffect() {
  // Buffers are stopped and released before the device that created them, slot by slot from the
  // last to the first.
  FFiles = {};
  StopAll();
  for (int i = SlotCount - 1; i >= 0; --i) {
    TDevice& device = FDevices[size_t(i)];
    ReleaseBuffer(device);
    if (device.Sound) device.Sound->Release();
    device.Sound = nullptr;
  }
}

LONG TDirectSoundEffect::BufferVolume(int32_t Value) {
  // Computed in 64 bits so that an extreme Value cannot overflow before the clamp. For example 80
  // gives 3200 - 4000 = -800 (-8 dB), while 150 gives 2000 and is held at 0.
  const int64_t hundredths = int64_t(Value) * 40 - 4000;
  return LONG(std::clamp<int64_t>(hundredths, DSBVOLUME_MIN, DSBVOLUME_MAX));
}

void TDirectSoundEffect::ReleaseBuffer(TDevice& device) {
  if (device.Buffer) {
    device.Buffer->Stop();
    device.Buffer->Release();
  }
  device.Buffer = nullptr;
  device.Samples.clear();
}

// Copies the kept samples into the whole buffer. The lock starts at offset 0 and covers
// everything, so the first part is the entire buffer and the second stays empty; both still go
// back to Unlock. False means the buffer could not be locked or unlocked.
bool TDirectSoundEffect::Fill(TDevice& device) {
  void* part1 = nullptr;
  void* part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  if (FAILED(device.Buffer->Lock(0, 0, &part1, &bytes1, &part2, &bytes2, DSBLOCK_ENTIREBUFFER))) return false;
  std::memcpy(part1, device.Samples.data(), std::min<size_t>(bytes1, device.Samples.size()));
  return SUCCEEDED(device.Buffer->Unlock(part1, bytes1, part2, bytes2));
}

void TDirectSoundEffect::LoadSound(int Slot, const std::string& FileName) {
  if (Slot < 0 || Slot >= SlotCount) throw std::runtime_error("no sound slot " + std::to_string(Slot));
  TDevice& device = FDevices[size_t(Slot)];
  // The slot is emptied before anything can throw, so a failed load leaves no old sound behind and
  // Play ignores the slot.
  FFiles[size_t(Slot)].clear();
  ReleaseBuffer(device);
  // Runs in every mode, so a bad file throws even when no buffer is going to be made from it.
  const TWaveFile wave = TWaveFile::Load(FileName);
  if (FMode == TMode::smDirectSound) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = wave.Channels();
    format.nSamplesPerSec = wave.Rate();
    format.wBitsPerSample = wave.BitsPerSample();
    format.nBlockAlign = wave.BlockAlign();
    // Must agree with the other fields: 44100 samples per second of 16-bit stereo is 44100 * 4 =
    // 176400.
    format.nAvgBytesPerSec = wave.Rate() * wave.BlockAlign();
    device.Samples = wave.Samples();
    // A buffer holds at least DSBSIZE_MIN bytes: a shorter sound ends in silence.
    const uint8_t silence = wave.BitsPerSample() == 8 ? 0x80 : 0x00;
    // The second condition keeps whole frames after padding. Silence is 0x80 for 8-bit samples
    // because they are unsigned around that midpoint.
    while (device.Samples.size() < DSBSIZE_MIN || device.Samples.size() % format.nBlockAlign)
      device.Samples.push_back(silence);
    DSBUFFERDESC description{};
    description.dwSize = sizeof description;
    // Global focus: the sounds go on while another window has the focus.
    description.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;
    description.dwBufferBytes = DWORD(device.Samples.size());
    description.lpwfxFormat = &format;
    if (FAILED(device.Sound->CreateSoundBuffer(&description, &device.Buffer, nullptr)) || !device.Buffer) {
      device.Buffer = nullptr;
      device.Samples.clear();
      throw std::runtime_error(FileName + ": DirectSound refuses its format");
    }
    if (!Fill(device)) {
      ReleaseBuffer(device);
      throw std::runtime_error(FileName + ": its samples cannot be put into a sound buffer");
    }
  }
  // Set last, as the sign that the slot is ready; the wave player also reads the file by this
  // name.
  FFiles[size_t(Slot)] = WideFromUtf8(FileName);
}

void TDirectSoundEffect::Play(int Slot, bool Loop) {
  if (Slot < 0 || Slot >= SlotCount || FFiles[size_t(Slot)].empty()) return;
  if (FMode == TMode::smDirectSound) {
    TDevice& device = FDevices[size_t(Slot)];
    if (!device.Buffer) return;
    DWORD status = 0;
    // Another program that took the device over may have lost our samples.
    if (SUCCEEDED(device.Buffer->GetStatus(&status)) && (status & DSBSTATUS_BUFFERLOST)) {
      if (FAILED(device.Buffer->Restore()) || !Fill(device)) return;
    }
    // Play on a buffer goes on from its current position, so a sound that is still running is
    // stopped and rewound first.
    device.Buffer->Stop();
    device.Buffer->SetCurrentPosition(0);
    device.Buffer->SetVolume(BufferVolume(FVolume));
    device.Buffer->Play(0, 0, Loop ? DSBPLAY_LOOPING : 0);
  } else if (FMode == TMode::smWavePlayer && Slot == 0) {
    ::sndPlaySoundW(FFiles[0].c_str(), WavePlayerFlags | (Loop ? SND_LOOP : 0));
  }
}

void TDirectSoundEffect::StopAll() {
  // A null file name tells the wave player to stop what it is playing.
  if (FMode == TMode::smDirectSound) {
    for (TDevice& device : FDevices)
      if (device.Buffer) device.Buffer->Stop();
  } else if (FMode == TMode::smWavePlayer) {
    ::sndPlaySoundW(nullptr, WavePlayerFlags);
  }
}

}  // namespace velmora
