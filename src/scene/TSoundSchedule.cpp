/*
 * Loads a saver's sounds and decides on each frame which of them to start. StartSounds copies the
 * slots, resets their state and loads the files; UpdateSounds then compares the clock with each
 * slot's last start and calls back for those that are due. Slots without a loaded file are passed
 * over.
 */
#include "scene/TSoundSchedule.h"

#include <algorithm>
#include <filesystem>

namespace velmora {

void TSoundSchedule::StartSounds(const std::array<SoundSlot, SlotCount>& Sounds, int Count, const TLoad& Load) {
  FSounds = Sounds;
  FCount = std::clamp(Count, 0, SlotCount);
  for (int i = 0; i < FCount; ++i) {
    TSlotState& slot = FSlots[size_t(i)];
    const SoundSlot& sound = FSounds[size_t(i)];
    slot = TSlotState{};
    slot.LastStart = FTicks();
    std::error_code error;
    if (!std::filesystem::is_regular_file(sound.SoundFile, error)) continue;
    slot.Available = true;
    try {
      Load(i, sound.SoundFile);
      if (sound.PlayMode == int32_t(TPlayMode::pmRandom))
        slot.Interval = FRandom.RandomRange(sound.Interval1, sound.Interval2);
      else if (sound.PlayMode == int32_t(TPlayMode::pmFixed))
        slot.Interval = sound.Interval1;
    } catch (...) {
      slot.Available = false;
    }
  }
}

bool TSoundSchedule::UpdateSounds(const TStart& Start) {
  for (int i = 0; i < FCount; ++i) {
    TSlotState& slot = FSlots[size_t(i)];
    const SoundSlot& sound = FSounds[size_t(i)];
    // Whole seconds, rounded down: 2999 ms counts as 2, so a 3-second pause ends at 3000 ms.
    const int64_t elapsed = (FTicks() - slot.LastStart) / 1000;
    if (!slot.Available) continue;
    bool due = false;
    switch (static_cast<TPlayMode>(sound.PlayMode)) {
      case TPlayMode::pmLoop:
        due = !slot.Played;
        slot.Played = true;
        break;
      case TPlayMode::pmRandom:
        due = elapsed >= slot.Interval;
        if (due) {
          slot.LastStart = FTicks();
          slot.Interval = FRandom.RandomRange(sound.Interval1, sound.Interval2);
        }
        break;
      case TPlayMode::pmFixed:
        due = elapsed >= sound.Interval1;
        if (due) slot.LastStart = FTicks();
        break;
    }
    // The slot's state is already updated here, so a false return leaves it marked as started and
    // the later slots untouched until the next call.
    if (due && !Start(i, sound.PlayMode == int32_t(TPlayMode::pmLoop))) return false;
  }
  return true;
}

}  // namespace velmora
