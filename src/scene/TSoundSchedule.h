#pragma once
// When the saver starts its sound effects. Each used slot either loops from
// the start (once), or starts again after a random pause, or after a fixed
// pause; pauses are whole seconds measured at frame granularity on a 64-bit
// millisecond tick (no wrap-around).
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/TRandom.h"
#include "project/SoundSlot.h"

namespace velmora {

enum class TPlayMode : int32_t {
  pmLoop = 0,    // loops from the start, started once
  pmRandom = 1,  // again after RandomRange(Interval1, Interval2) seconds
  pmFixed = 2,   // again every Interval1 seconds
};

class TSoundSchedule {
public:
  static constexpr int SlotCount = 8;

  struct TSlotState {
    bool Available = false;  // the slot's file existed and loaded
    bool Played = false;     // a looping sound has been started
    int64_t LastStart = 0;   // tick of the last start, milliseconds
    int64_t Interval = 0;    // seconds before a random-interval slot starts again
  };

  using TTicks = std::function<int64_t()>;
  // Loads the slot's file; throws when it is not a readable sound.
  using TLoad = std::function<void(int Slot, const std::string& FileName)>;
  // Starts the slot (looping or once), then handles what is pending; returns
  // false when the saver closed meanwhile (the rest of the frame is dropped).
  using TStart = std::function<bool(int Slot, bool Loop)>;

  // The random generator must outlive the schedule.
  TSoundSchedule(TTicks Ticks, TRandom& Random) : FTicks(std::move(Ticks)), FRandom(Random) {}

  // Loads the first Count slots and sets their first pauses. The slots are
  // copied: the schedule never points into the project.
  void StartSounds(const std::array<SoundSlot, SlotCount>& Sounds, int Count, const TLoad& Load);
  // Starts the slots that are due. False when a start reported the close.
  bool UpdateSounds(const TStart& Start);

  const TSlotState& Slot(int i) const { return FSlots[size_t(i)]; }
  int Count() const { return FCount; }

private:
  TTicks FTicks;
  TRandom& FRandom;
  std::array<SoundSlot, SlotCount> FSounds{};
  std::array<TSlotState, SlotCount> FSlots{};
  int FCount = 0;
};

}  // namespace velmora
