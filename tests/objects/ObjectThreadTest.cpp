#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <memory>
#include <thread>

#include "TestSupport.h"
#include "objects/TAnimObjects.h"
#include "objects/TGifObject.h"
#include "objects/TGifPainter.h"
#include "objects/TObjectThread.h"
#include "platform/TClock.h"

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// A plain object (no picture) that moves over an 800 x 600 scene.
class TCountingObject : public TAnimObject {
public:
  TCountingObject() {
    Sizes.DesignWidth = Sizes.OutputWidth = 800;
    Sizes.DesignHeight = Sizes.OutputHeight = 600;
    Settings.WidthSize = Settings.HeightSize = 100;
    Settings.MotionSpeed = 10;
    Settings.Motion = 2;
  }
  ~TCountingObject() override { EndWorker(); }
};

uint64_t TicksOf(const TAnimObject& o) { return o.Thread->TickCount(); }

// Waits until pred holds, at most a few seconds: a loaded machine (or a
// sanitizer build) may schedule a worker late, but it must come eventually.
template <class Pred>
bool WaitFor(Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace

TEST(ObjectThread, CreatedPausedResumedByStartPausedByStop) {
  TCountingObject o;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(TicksOf(o), 0u);
  const auto started = std::chrono::steady_clock::now();
  o.Start();
  EXPECT_TRUE(o.Running());
  ASSERT_TRUE(WaitFor([&] { return TicksOf(o) >= 3; }));
  std::this_thread::sleep_for(30ms);
  const uint64_t ticking = TicksOf(o);
  const auto elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LE(ticking, uint64_t(elapsedMs / 5 + 1));  // one tick every 5 ms, never faster
  o.Stop();
  EXPECT_FALSE(o.Running());
  const uint64_t stopped = TicksOf(o);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(TicksOf(o), stopped);
  o.Stop();  // stopping a stopped object does nothing
  o.Start();
  EXPECT_TRUE(WaitFor([&] { return TicksOf(o) > stopped; }));
}

TEST(ObjectThread, StartTwiceAndStopRightAfterStartNeverOverlapATick) {
  TCountingObject o;
  o.Settings.PosLeft = 123;
  for (int i = 0; i < 200; ++i) {
    o.Start();
    if (i % 3 == 0) o.Stop();
    if (i % 7 == 0) std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(WaitFor([&] {
    TObjectGuard guard(o);
    return o.State(guard).X != 123;  // it moves
  }));
  o.Stop();
  o.Settings.Motion = 0;         // stands still from here, so what Start set can be seen
  o.Start();
  {
    TObjectGuard guard(o);
    EXPECT_EQ(o.State(guard).X, 123);  // a new Start begins again from the starting position
  }
  o.Stop();
}

// The guard holds the object's lock for as long as it lives, and opens only
// that object's running state.
TEST(ObjectThread, GuardHoldsTheLockAndOpensOnlyItsObjectsState) {
  TCountingObject a, b;
  auto lockFreeElsewhere = [](const TAnimObject& o) {
    bool free = false;
    std::thread probe([&] {
      if (o.Lock().try_lock()) {
        o.Lock().unlock();
        free = true;
      }
    });
    probe.join();
    return free;
  };
  {
    TObjectGuard guard(a);
    EXPECT_FALSE(lockFreeElsewhere(a));
    EXPECT_TRUE(lockFreeElsewhere(b));
    a.State(guard).X = 5;
    EXPECT_THROW(b.State(guard), std::logic_error);
    EXPECT_THROW(b.DrawLeft(guard), std::logic_error);
  }
  EXPECT_TRUE(lockFreeElsewhere(a));
  EXPECT_EQ(a.Snapshot().X, 5);
}

TEST(ObjectThread, DestroyingAStartedObjectEndsItsWorker) {
  for (int i = 0; i < 50; ++i) {
    auto o = std::make_unique<TCountingObject>();
    o->Start();
    if (i % 2) std::this_thread::sleep_for(1ms);
    o.reset();  // joins; ASan/TSan see any use after free
  }
}

TEST(ObjectListThread, HundredObjectsStartedDrawnStoppedRestartedAndDestroyed) {
  // 20 animated GIFs among still pictures, moving by every kind, mirrored when they turn.
  std::string text;
  const char* stills[] = {"alpha.png", "key.bmp"};
  for (int i = 0; i < 100; ++i)
    text += "[Obj" + std::to_string(i) + "]\nObjType=" + (i % 5 == 0 ? "GIF" : "IMG") + "\nFilename=" +
            testsupport::Fixture(std::string("objects/") + (i % 5 == 0 ? "ball.gif" : stills[i % 2])) +
            "\nMotion=" + std::to_string(i % 10) + "\nMotionSpeed=100\nDirFlip=1\nAnimSpeed=28\n";
  for (int round = 0; round < 2; ++round) {
    TAnimObjects list;
    list.SetNotifier([](const std::string&) {});
    list.LoadFromText(text);
    ASSERT_EQ(list.Count(), 100);
    for (auto& o : list.Items) {
      o->Sizes.DesignWidth = o->Sizes.OutputWidth = 640;
      o->Sizes.DesignHeight = o->Sizes.OutputHeight = 480;
    }
    std::atomic<bool> done{false};
    std::thread drawer([&] {
      TBitmap32 frame(640, 480);
      while (!done.load()) {
        for (auto& o : list.Items) {
          TObjectGuard guard(*o);
          if (o->State(guard).Displayed) o->Draw(frame, guard);
          (void)o->DrawLeft(guard);
        }
      }
    });
    for (int cycle = 0; cycle < 3; ++cycle) {
      for (auto& o : list.Items) o->Start();
      EXPECT_TRUE(static_cast<TGifObject&>(list[0]).Painting);
      std::this_thread::sleep_for(20ms);
      for (int i = 0; i < list.Count(); i += 2) list[i].Stop();
      std::this_thread::sleep_for(5ms);
    }
    done = true;
    drawer.join();
  }
}

TEST(ObjectStepping, AdvanceToTicksRunningObjectsOnTheFiveMillisecondGrid) {
  TAnimObjects list;
  list.SetManualStepping(true, 1000);
  list.Add(std::make_unique<TCountingObject>());
  list.Add(std::make_unique<TCountingObject>());
  list[0].Settings.DisplaySec = 1;
  list[0].Start();
  EXPECT_EQ(list[0].Snapshot().StartTick, 1000);
  list.AdvanceTo(1032);
  EXPECT_EQ(list.ManualTicks(), 1030u);
  EXPECT_EQ(list[0].Snapshot().StepCount, 0);  // waiting for its display
  list.AdvanceTo(2012);
  EXPECT_TRUE(list[0].Snapshot().Displayed);
  EXPECT_EQ(list[0].Snapshot().StepCount, 3);  // 2000, 2005, 2010
  EXPECT_EQ(list[1].Snapshot().StepCount, 0);  // never started
  EXPECT_EQ(TicksOf(list[0]), 0u);  // no worker ran
  list[0].Stop();
  list.AdvanceTo(3000);
  EXPECT_EQ(list[0].Snapshot().StepCount, 3);
}

namespace {

// Threads of this process, from /proc.
int ProcessThreads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// Throws from its fade once armed: the error of one object's tick.
class TFailingObject : public TCountingObject {
public:
  TFailingObject() {
    Settings.AppearEffect = 1;
    Settings.AppearEffectDur = 60;
  }
  ~TFailingObject() override { EndWorker(); }
  void SetMasterAlpha(uint8_t alpha) override {
    if (Armed.load()) throw std::runtime_error("broken fade");
    TCountingObject::SetMasterAlpha(alpha);
  }
  std::atomic<bool> Armed{false};
};

}  // namespace

// Started objects and playing GIFs share one timer thread, which ends with the
// last of them; every object still ticks.
TEST(TickTimer, HundredStartedObjectsAndTheirGifsShareOneThread) {
  // ThreadSanitizer starts a thread of its own when the process makes its
  // first one: let that happen before counting.
  std::thread([] {}).join();
  const int before = ProcessThreads();
  std::string text;
  for (int i = 0; i < 100; ++i)
    text += "[Obj" + std::to_string(i) + "]\nObjType=" + (i % 5 == 0 ? "GIF" : "IMG") + "\nFilename=" +
            testsupport::Fixture(std::string("objects/") + (i % 5 == 0 ? "ball.gif" : "alpha.png")) +
            "\nMotion=" + std::to_string(i % 10) + "\nAnimSpeed=28\n";
  {
    TAnimObjects list;
    list.SetNotifier([](const std::string&) {});
    list.LoadFromText(text);
    for (auto& o : list.Items) {
      o->Sizes.DesignWidth = o->Sizes.OutputWidth = 640;
      o->Sizes.DesignHeight = o->Sizes.OutputHeight = 480;
      o->Start();
    }
    EXPECT_LE(ProcessThreads(), before + 1);
    EXPECT_TRUE(WaitFor([&] {
      for (auto& o : list.Items)
        if (TicksOf(*o) < 3) return false;
      return true;
    }));
    EXPECT_TRUE(WaitFor([&] {
      TObjectGuard guard(list[0]);
      return static_cast<TGifObject&>(list[0]).Painter->CurrentFrame() != 0;  // the GIF plays
    }));
  }
  EXPECT_TRUE(WaitFor([&] { return ProcessThreads() == before; }));
}

TEST(TickTimer, AnErrorInOneTickEndsOnlyThatObjectsWorker) {
  TFailingObject failing;
  TCountingObject other;
  failing.Start();
  other.Start();
  ASSERT_TRUE(WaitFor([&] { return TicksOf(failing) >= 2 && TicksOf(other) >= 2; }));
  failing.Armed = true;
  ASSERT_TRUE(WaitFor([&] {
    const uint64_t a = TicksOf(failing);
    std::this_thread::sleep_for(20ms);
    return TicksOf(failing) == a;
  }));
  const uint64_t failed = TicksOf(failing), going = TicksOf(other);
  EXPECT_TRUE(WaitFor([&] { return TicksOf(other) >= going + 4; }));
  EXPECT_EQ(TicksOf(failing), failed);
  failing.Stop();  // stopping and destroying a failed worker still works
}
