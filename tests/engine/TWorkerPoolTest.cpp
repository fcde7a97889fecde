#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "engine/TWorkerPool.h"

using namespace velmora;

namespace {

// What the parts of one run leave behind: each part adds its number plus one
// to its own slot, and the helpers do more work than the caller, so a Run
// that returned before its helpers finished would find a slot short.
struct PartSums {
  std::vector<std::atomic<long>> Slots;
  explicit PartSums(int parts) : Slots(static_cast<size_t>(parts)) {}

  static void Job(void* context, int part) {
    auto* sums = static_cast<PartSums*>(context);
    long add = part + 1;
    if (part != 0) {
      volatile long busy = 0;
      for (int i = 0; i < 200; ++i) busy = busy + i;
    }
    sums->Slots[static_cast<size_t>(part)].fetch_add(add, std::memory_order_relaxed);
  }
};

}  // namespace

// Two pools alive at once take turns run after run, as two engines do: each
// run has every part done exactly once by the time Run returns. Under MinGW
// the pools' wake-ups went through libstdc++'s shared waiter table and one
// was now and then lost, leaving Run waiting for ever.
TEST(WorkerPoolThreads, EveryPartRunsOnceBeforeRunReturnsWithTwoPoolsTakingTurns) {
  for (int threads : {1, 2, 4}) {
    TWorkerPool first(threads), second(threads);
    PartSums firstSums(threads), secondSums(threads);
    const int runs = 500;
    for (int run = 1; run <= runs; ++run) {
      first.Run(PartSums::Job, &firstSums);
      second.Run(PartSums::Job, &secondSums);
      for (int part = 0; part < threads; ++part) {
        long expected = long(run) * (part + 1);
        ASSERT_EQ(firstSums.Slots[size_t(part)].load(), expected) << threads << " threads, run " << run;
        ASSERT_EQ(secondSums.Slots[size_t(part)].load(), expected) << threads << " threads, run " << run;
      }
    }
  }
}

// A pool that never ran, and one that ran once, end their helpers on destruction.
TEST(WorkerPoolThreads, EndsItsHelpersWithOrWithoutARun) {
  for (bool run : {false, true}) {
    PartSums sums(4);
    {
      TWorkerPool pool(4);
      EXPECT_EQ(pool.ThreadCount(), 4);
      if (run) pool.Run(PartSums::Job, &sums);
    }
    EXPECT_EQ(sums.Slots[3].load(), run ? 4 : 0);
  }
}
