// Pixel memory: every Reset leaves zeros, whether the block is new, reused or
// large enough to come from the system; copies are deep and moves leave the
// source empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "platform/TPixelBuffer.h"

using namespace velmora;

namespace {

bool AllZero(const TPixelBuffer& b) { return std::all_of(b.data(), b.data() + b.size(), [](uint32_t v) { return v == 0; }); }

}  // namespace

TEST(TPixelBuffer, EveryResetLeavesZeros) {
  // Small, and larger than two huge pages (the block the system clears).
  for (size_t count : {size_t(7), size_t(1920) * 1080}) {
    TPixelBuffer b;
    b.Reset(count);
    ASSERT_EQ(b.size(), count);
    EXPECT_TRUE(AllZero(b));
    std::fill(b.begin(), b.end(), 0xDEADBEEFu);
    b.Reset(count);  // the same size: the block is kept and cleared
    EXPECT_TRUE(AllZero(b)) << count;
    std::fill(b.begin(), b.end(), 0xDEADBEEFu);
    b.Reset(count + 1);  // another size: a new block
    ASSERT_EQ(b.size(), count + 1);
    EXPECT_TRUE(AllZero(b)) << count;
  }
}

TEST(TPixelBuffer, CopiesAreDeepAndMovesLeaveTheSourceEmpty) {
  TPixelBuffer a;
  a.Reset(3000000);
  a.data()[2999999] = 42;
  TPixelBuffer copy(a);
  copy.data()[2999999] = 7;
  EXPECT_EQ(a.data()[2999999], 42u);
  TPixelBuffer assigned;
  assigned.Reset(5);
  assigned = a;
  EXPECT_EQ(assigned.size(), a.size());
  EXPECT_EQ(assigned.data()[2999999], 42u);
  TPixelBuffer moved(std::move(a));
  EXPECT_EQ(moved.data()[2999999], 42u);
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(a.data(), nullptr);
  moved.Clear();
  EXPECT_EQ(moved.size(), 0u);
  moved.Reset(0);
  EXPECT_EQ(moved.data(), nullptr);
}
