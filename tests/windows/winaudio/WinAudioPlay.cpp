// Plays sound effects and music through the Windows engine's audio on the
// scene runner's schedule, for the sound tests that record what Wine plays:
//   winaudio-play [--seconds S] [--volume V] [--silent] [--seed N]
//                 [--slot MODE INTERVAL1 INTERVAL2 FILE]... [--music FILE] [--music-volume V]
//   winaudio-play --check FILE
// It says on standard output how the effects play ("effects: directsound",
// "effects: wave player", "effects: silent"), whether the music started
// ("music: playing" or "music: none") and why a slot did not load; --check
// reads a wave file as a slot would and prints its format or what is wrong.
#include <windows.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "os/Clocks.h"
#include "platform/TRandom.h"
#include "project/SoundSlot.h"
#include "scene/TSoundSchedule.h"
#include "winaudio/TDirectSoundEffect.h"
#include "winaudio/TWaveFile.h"
#include "winaudio/TWinSaverAudio.h"

using namespace velmora;

namespace {

int Usage(const std::string& problem) {
  std::fprintf(stderr, "winaudio-play: %s\n", problem.c_str());
  return 2;
}

const char* ModeName(TDirectSoundEffect::TMode mode) {
  switch (mode) {
    case TDirectSoundEffect::TMode::smDirectSound: return "directsound";
    case TDirectSoundEffect::TMode::smWavePlayer: return "wave player";
    case TDirectSoundEffect::TMode::smSilent: return "silent";
    case TDirectSoundEffect::TMode::smStarting: break;
  }
  return "starting";
}

int Check(const std::string& file) {
  try {
    const TWaveFile wave = TWaveFile::Load(file);
    std::printf("ok %u channels, %u Hz, %u bits, %zu frames\n", unsigned(wave.Channels()), unsigned(wave.Rate()),
                unsigned(wave.BitsPerSample()), wave.Samples().size() / wave.BlockAlign());
    return 0;
  } catch (const std::exception& error) {
    std::printf("%s\n", error.what());
    return 1;
  }
}

// Handles every pending message of this thread (the music's notifications).
void Pump() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 2;
  int volume = 100, musicVolume = 100, count = 0;
  uint32_t seed = 1;
  bool silent = false;
  std::string music;
  std::array<SoundSlot, TSoundSchedule::SlotCount> slots{};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const int left = argc - i - 1;
    if (arg == "--check" && left >= 1) return Check(argv[i + 1]);
    if (arg == "--seconds" && left >= 1) seconds = std::atof(argv[++i]);
    else if (arg == "--volume" && left >= 1) volume = std::atoi(argv[++i]);
    else if (arg == "--music-volume" && left >= 1) musicVolume = std::atoi(argv[++i]);
    else if (arg == "--seed" && left >= 1) seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
    else if (arg == "--music" && left >= 1) music = argv[++i];
    else if (arg == "--silent") silent = true;
    else if (arg == "--slot" && left >= 4 && count < TSoundSchedule::SlotCount) {
      SoundSlot& slot = slots[size_t(count++)];
      slot.PlayMode = std::atoi(argv[++i]);
      slot.Interval1 = std::atoi(argv[++i]);
      slot.Interval2 = std::atoi(argv[++i]);
      slot.SoundFile = argv[++i];
    } else {
      return Usage("unknown or incomplete argument " + arg);
    }
  }

  TWinSaverAudio audio(nullptr, silent, [] {
    Pump();
    return true;
  });
  std::printf("effects: %s\n", ModeName(audio.SoundEffect()->Mode()));
  if (!music.empty()) std::printf("music: %s\n", audio.PlayMusic(music, musicVolume) ? "playing" : "none");
  std::fflush(stdout);

  TRandom random(seed);
  TSoundSchedule schedule([] { return MonotonicMs(); }, random);
  audio.SetSoundVolume(volume);
  schedule.StartSounds(slots, count, [&audio](int slot, const std::string& file) {
    try {
      audio.LoadSound(slot, file);
    } catch (const std::exception& error) {
      std::printf("slot %d: %s\n", slot, error.what());
      throw;
    }
  });
  std::fflush(stdout);
  const int64_t end = MonotonicMs() + int64_t(seconds * 1000);
  const auto start = [&audio](int slot, bool loop) { return audio.PlaySound(slot, loop); };
  while (MonotonicMs() < end) {
    schedule.UpdateSounds(start);
    Pump();
    ::Sleep(10);
  }
  return 0;
}
