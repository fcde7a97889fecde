// A Tick, and a GIF frame composed by manual stepping, allocate nothing:
// operator new is counted on the calling thread while they run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "ObjectTestSupport.h"
#include "TestSupport.h"
#include "objects/TAnimObjects.h"
#include "objects/TGifObject.h"
#include "objects/TGifPainter.h"

namespace {
// Both counters are per thread, so allocations made by other threads meanwhile do not disturb the
// result.
thread_local long tCounting = 0;  // > 0 while counting
thread_local long tAllocations = 0;
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Replaces the global operator for the whole program, so allocations inside library containers
// count too. A size of 0 asks for one byte, because malloc(0) may return null and that would be
// taken for a failure.
void* operator new(std::size_t size) {
  if (tCounting > 0) ++tAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Memory from malloc must go back through free, so both the plain and the sized form are replaced
// along with new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace velmora;

TEST(ObjectTick, AllocatesNothing) {
  for (uint8_t motion = 0; motion <= 10; ++motion) {
    objecttest::SteppedObject s(motion + 1u);
    s.O.PicWidth = s.O.PicHeight = 30;
    s.O.Settings.Motion = motion;
    s.O.Settings.MotionSpeed = 80;
    s.O.Settings.DirFlip = true;
    s.O.Settings.DisplayDurationType = 1;
    s.O.Settings.DisplayDurationSec = 2;
    s.O.Settings.RedisplayDelay = 1;
    s.O.Settings.AppearEffect = s.O.Settings.DisappearEffect = 1;
    s.O.Settings.AppearEffectDur = s.O.Settings.DisappearEffectDur = 1;
    s.Start();
    tAllocations = 0;
    ++tCounting;
    // Cycles of 2 s shown and 1 s hidden give redisplays at 3000, 6000 and 9000, each display
    // filled by its two 1 s fades.
    s.RunTo(10000);  // displays, fades, redisplays with ResetMotion
    // Counting stops before the check, since the test library may allocate for itself.
    --tCounting;
    EXPECT_EQ(tAllocations, 0) << int(motion);
  }
}

TEST(ObjectTick, ManualSteppingOfAnimatedGifsAllocatesNothing) {
  TAnimObjects list;
  // Manual stepping composes the frames on this thread; a painter thread's allocations would
  // escape the per-thread count.
  list.SetManualStepping(true, 0);
  list.LoadFromText("[Obj0]\nObjType=GIF\nMotion=2\nFilename=" + testsupport::Fixture("objects/ball.gif") +
                    "\n[Obj1]\nObjType=GIF\nFilename=" + testsupport::Fixture("objects/dispose-Previous.gif") + "\n");
  for (auto& o : list.Items) {
    o->Sizes.DesignWidth = o->Sizes.OutputWidth = 320;
    o->Sizes.DesignHeight = o->Sizes.OutputHeight = 200;
    o->Start();
  }
  tAllocations = 0;
  ++tCounting;
  list.AdvanceTo(5000);
  --tCounting;
  EXPECT_EQ(tAllocations, 0);
  // 5000 ms in 5 ms ticks.
  EXPECT_EQ(list[0].Snapshot().StepCount, 1000);
  auto& ball = static_cast<TGifObject&>(list[0]);
  ASSERT_NE(ball.Painter, nullptr);
  // 5000 / 40 = 125 frame changes over three frames, which ends on frame 2.
  EXPECT_EQ(ball.Painter->CurrentFrame(), 125u % 3u);  // 40 ms frames
}
