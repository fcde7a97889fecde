/*
 * Runs the sound schedule on a tick moved by hand and checks which slots it starts, when, and
 * whether they loop. A test hands its slots to the schedule together with a load callback, then
 * frames move the tick and note each start. The tick and the list of starts live in the fixture,
 * so time runs on when a test starts the schedule again.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "scene/TSoundSchedule.h"

using namespace velmora;

namespace {

// Frames every 32 ms of a manual millisecond tick; every start is recorded
// with its time.
class SoundScheduleTest : public ::testing::Test {
protected:
  struct TStart {
    int Slot;
    bool Loop;
    int64_t At;
  };

  void SetUp() override {
    existing = dir / "tone.wav";
    testsupport::WriteText(existing, "stand-in: the schedule only asks whether it exists");
  }

  SoundSlot Slot(int32_t mode, int32_t i1 = 0, int32_t i2 = 0, std::string file = {}) const {
    return SoundSlot{file.empty() ? existing : file, mode, i1, i2};
  }

  // Takes at most 8 slots, the size of the array. The count goes along separately, so the empty
  // entries behind the last slot are not part of the list.
  void Start(const std::vector<SoundSlot>& slots, std::function<void(int, const std::string&)> load = {}) {
    std::array<SoundSlot, 8> all{};
    for (size_t i = 0; i < slots.size(); ++i) all[i] = slots[i];
    schedule.StartSounds(all, int(slots.size()), [&](int slot, const std::string& file) {
      if (load) load(slot, file);
    });
  }

  // Runs frames until the tick reaches end.
  void RunUntil(int64_t end) {
    // The tick moves before the update, so the first update is at 1032, and the last may pass end
    // by less than one frame.
    while (now < end) {
      now += 32;
      schedule.UpdateSounds([this](int slot, bool loop) {
        starts.push_back({slot, loop, now});
        return true;
      });
    }
  }

  std::vector<int64_t> StartsOf(int slot) const {
    std::vector<int64_t> at;
    for (const TStart& s : starts)
      if (s.Slot == slot) at.push_back(s.At);
    return at;
  }

  testsupport::TempDir dir;
  std::string existing;
  int64_t now = 1000;
  TRandom random{7};
  // The schedule reads the time through this lambda, so changing now is all it takes to move it
  // on.
  TSoundSchedule schedule{[this] { return now; }, random};
  std::vector<TStart> starts;
};

TEST_F(SoundScheduleTest, LoopStartsOnceAtTheFirstUpdate) {
  Start({Slot(0)});
  RunUntil(10000);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_TRUE(starts[0].Loop);
  EXPECT_EQ(starts[0].At, 1032);
}

TEST_F(SoundScheduleTest, FixedPauseIsWholeSecondsAtFrameGranularity) {
  Start({Slot(2, 2)});
  RunUntil(1000 + 6500);
  // At the first frame at least 2000 ms after the previous start.
  const std::vector<int64_t> at = StartsOf(0);
  // Starts at 3016, 5032 and 7048; the next would be due at 9064, after the end.
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(at[0], 3016);  // 1000 + 63 frames of 32 ms
  EXPECT_EQ(at[1], 3016 + 2016);
  EXPECT_FALSE(starts[0].Loop);
}

TEST_F(SoundScheduleTest, RandomPausesStayWithinTheBoundsAndNeverReachTheLargerOne) {
  for (auto [i1, i2] : {std::pair{3, 7}, std::pair{7, 3}}) {
    // Old starts would add a false pause between the two rounds.
    starts.clear();
    Start({Slot(1, i1, i2)});
    RunUntil(now + 400000);
    const std::vector<int64_t> at = StartsOf(0);
    ASSERT_GT(at.size(), 40u);
    std::set<int64_t> pauses;
    // Whole division drops the rounding up to a frame: a pause of 3 s lasts 94 frames, or 3008 ms,
    // and counts as 3.
    for (size_t k = 1; k < at.size(); ++k) pauses.insert((at[k] - at[k - 1]) / 1000);
    EXPECT_EQ(pauses, (std::set<int64_t>{3, 4, 5, 6})) << i1 << ".." << i2;
  }
}

TEST_F(SoundScheduleTest, ZeroPauseStartsAtEveryFrame) {
  Start({Slot(2, 0), Slot(1, 0, 0)});
  RunUntil(1000 + 320);
  EXPECT_EQ(StartsOf(0).size(), 10u);
  EXPECT_EQ(StartsOf(1).size(), 10u);
}

TEST_F(SoundScheduleTest, UnavailableSlotsNeverPlayAndTheOthersDo) {
  Start({Slot(0), Slot(0, 0, 0, dir / "missing.wav"), Slot(0), Slot(0), Slot(7)},
        [](int slot, const std::string&) {
          // The exception must cost only slot 3: slot 4 behind it is still loaded.
          if (slot == 3) throw std::runtime_error("not a sound");
        });
  RunUntil(5000);
  EXPECT_TRUE(schedule.Slot(0).Available);
  EXPECT_FALSE(schedule.Slot(1).Available);
  EXPECT_FALSE(schedule.Slot(3).Available);
  EXPECT_TRUE(schedule.Slot(4).Available);  // an unknown play mode loads but never plays
  std::set<int> played;
  for (const TStart& s : starts) played.insert(s.Slot);
  EXPECT_EQ(played, (std::set<int>{0, 2}));
}

TEST_F(SoundScheduleTest, CloseDuringAStartAbandonsTheRestOfTheFrame) {
  Start({Slot(0), Slot(0), Slot(0)});
  int calls = 0;
  // The first start returns true and the second false, so the third slot is not asked.
  EXPECT_FALSE(schedule.UpdateSounds([&](int, bool) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

}  // namespace
