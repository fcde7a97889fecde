// Pixel memory: every Reset leaves zeros, whether the block is new, reused or
// large enough to come from the system; copies are deep and moves leave the
// source empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>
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

// Memory of the caller's (a window surface's pixels): the words move into it
// and back, the buffer writes there, a Reset of the same count keeps it, and
// neither a Reset to another count, a copy nor the buffer's end frees it
// (the sanitizer pass would report a free of memory the buffer never owned).
TEST(TPixelBuffer, BorrowedMemoryIsUsedInPlaceAndNeverFreed) {
  const size_t count = 3000000;
  std::vector<uint32_t> surface(count, 0xDEADBEEFu);
  std::vector<uint32_t> second(count, 0xDEADBEEFu);
  {
    TPixelBuffer b;
    b.Reset(count);
    b.data()[0] = 1;
    b.data()[count - 1] = 2;
    b.MoveTo(surface.data());
    EXPECT_TRUE(b.Borrowed());
    EXPECT_EQ(b.data(), surface.data());
    EXPECT_EQ(surface[0], 1u);
    EXPECT_EQ(surface[count - 1], 2u);
    EXPECT_EQ(surface[1], 0u);
    b.data()[5] = 5;
    EXPECT_EQ(surface[5], 5u);

    // A copy has memory of its own.
    TPixelBuffer copy(b);
    EXPECT_FALSE(copy.Borrowed());
    EXPECT_NE(copy.data(), surface.data());
    EXPECT_EQ(copy.data()[5], 5u);

    // On to another block (a new surface), then back to memory of its own.
    b.MoveTo(second.data());
    EXPECT_EQ(second[5], 5u);
    EXPECT_EQ(second[count - 1], 2u);
    surface[5] = 99;
    b.MoveTo(nullptr);
    EXPECT_FALSE(b.Borrowed());
    EXPECT_EQ(b.data()[5], 5u);
    second[5] = 77;
    EXPECT_EQ(b.data()[5], 5u);

    b.MoveTo(surface.data());
    b.Reset(count);  // the same count: cleared in place
    EXPECT_EQ(b.data(), surface.data());
    EXPECT_EQ(surface[5], 0u);
    b.Reset(count + 1);  // another count: a block of its own, the surface left alone
    EXPECT_FALSE(b.Borrowed());
    std::fill(b.begin(), b.end(), 0x12345678u);
    EXPECT_EQ(surface[5], 0u);
    b.Reset(count);
    b.MoveTo(second.data());
  }  // the end of a borrowing buffer
  EXPECT_EQ(second[5], 0u);
}

// The borrowed memory gone (a surface freed): nothing is read from it, and
// the buffer has zeros of its own in its place.
TEST(TPixelBuffer, AbandonedMemoryIsNotRead) {
  auto surface = std::make_unique<uint32_t[]>(64);
  TPixelBuffer b;
  b.Reset(64);
  b.MoveTo(surface.get());
  b.data()[3] = 3;
  surface.reset();
  b.Abandon();
  EXPECT_FALSE(b.Borrowed());
  EXPECT_TRUE(AllZero(b));
  b.Abandon();  // memory of its own stays
  EXPECT_TRUE(AllZero(b));
}
