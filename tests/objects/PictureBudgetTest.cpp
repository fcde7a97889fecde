// The memory all object pictures of a list may take together: pictures past
// the budget are refused with a message naming the object, the other objects
// keep theirs, and restarting or freeing objects keeps the count right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "objects/TAnimImgObject.h"
#include "objects/TAnimObjects.h"
#include "objects/TPictureBudget.h"
#include "platform/TBitmap32.h"
#include "platform/TClock.h"

using namespace velmora;

namespace {

std::string ObjectFixture(const std::string& name) { return testsupport::Fixture("objects/" + name); }

struct BudgetScene {
  TManualClock Clock{1000};
  std::vector<std::string> Messages;
  TAnimObjects List;

  explicit BudgetScene(int64_t limit) {
    List.SetNotifier([this](const std::string& m) { Messages.push_back(m); });
    List.SetClock(Clock);
    List.SetSeedSource([] { return 5u; });
    List.SetManualStepping(true, Clock.Ticks());
    List.PictureBudget().SetLimit(limit);
    List.LoadFromText("[Obj0]\nObjType=GIF\nFilename=" + ObjectFixture("speed.gif") + "\nTransparent=0\nPosLeft=10\nPosTop=10\n" +
                      "[Obj1]\nObjType=IMG\nFilename=" + ObjectFixture("red.bmp") + "\nTransparent=0\nPosLeft=30\nPosTop=10\n" +
                      "[Obj2]\nObjType=GIF\nFilename=" + ObjectFixture("three.gif") + "\nPosLeft=50\nPosTop=10\n");
  }
  void StartAll() {
    for (int32_t i = 0; i < List.Count(); ++i) {
      TAnimObject& o = List[i];
      o.Sizes.DesignWidth = o.Sizes.OutputWidth = 64;
      o.Sizes.DesignHeight = o.Sizes.OutputHeight = 32;
      o.Start();
    }
  }
};

// What each object's picture charges when nothing bounds them.
std::vector<int64_t> UnboundedCharges() {
  BudgetScene s(int64_t(1) << 40);
  s.StartAll();
  std::vector<int64_t> charges;
  for (int32_t i = 0; i < s.List.Count(); ++i)
    charges.push_back(dynamic_cast<TAnimImgObject&>(s.List[i]).PictureCharge());
  return charges;
}

TEST(PictureBudgetTest, ChargesCoverThePictureAndItsMirror) {
  const std::vector<int64_t> c = UnboundedCharges();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_GE(c[0], 2 * (2 * 2 * 4) + 2 * 4);  // speed.gif: 2 x 2, two frames of indices
  EXPECT_EQ(c[1], 2 * (4 * 4 * 4));          // red.bmp: 4 x 4
  EXPECT_GE(c[2], 2 * (8 * 8 * 4) + 3 * 64);  // three.gif: 8 x 8, three frames
}

TEST(PictureBudgetTest, PicturesPastTheBudgetAreRefusedByName) {
  const std::vector<int64_t> c = UnboundedCharges();
  BudgetScene s(c[0] + c[1] + c[2] - 1);
  s.StartAll();
  EXPECT_FALSE(s.List[0].Picture.Empty());
  EXPECT_FALSE(s.List[1].Picture.Empty());
  EXPECT_TRUE(s.List[2].Picture.Empty());
  EXPECT_EQ(s.List.PictureBudget().Used(), c[0] + c[1]);
  ASSERT_EQ(s.Messages.size(), 1u);
  EXPECT_EQ(s.Messages[0].rfind("Obj2: ", 0), 0u) << s.Messages[0];
  EXPECT_NE(s.Messages[0].find("three.gif"), std::string::npos) << s.Messages[0];

  // The scene plays on: the objects that kept their pictures are drawn, the
  // refused one draws nothing.
  s.List.AdvanceTo(s.Clock.Ticks() + 50);
  TBitmap32 stage(64, 32);
  stage.Fill(0xFF000000u);
  for (int32_t i = 0; i < s.List.Count(); ++i) {
    const TObjectGuard guard(s.List[i]);
    s.List[i].Draw(stage, guard);
  }
  EXPECT_EQ(stage.Pixel(30, 10), 0xFFFF0000u);  // red.bmp
  EXPECT_NE(stage.Pixel(10, 10), 0xFF000000u);  // speed.gif
  EXPECT_EQ(stage.Pixel(50, 10), 0xFF000000u);  // three.gif: refused
}

TEST(PictureBudgetTest, RestartingChargesOnceAndFreeingGivesBack) {
  const std::vector<int64_t> c = UnboundedCharges();
  const int64_t all = c[0] + c[1] + c[2];
  BudgetScene s(all);
  s.StartAll();
  EXPECT_TRUE(s.Messages.empty());
  EXPECT_EQ(s.List.PictureBudget().Used(), all);
  // Every start loads the picture again, in place of the one held.
  s.StartAll();
  s.StartAll();
  EXPECT_TRUE(s.Messages.empty());
  EXPECT_FALSE(s.List[2].Picture.Empty());
  EXPECT_EQ(s.List.PictureBudget().Used(), all);
  s.List.LoadFromText("");
  EXPECT_EQ(s.List.PictureBudget().Used(), 0);
}

TEST(PictureBudgetTest, ChargesReplaceWithinTheLimit) {
  TPictureBudget budget(100);
  int64_t a = 0, b = 0;
  EXPECT_TRUE(budget.Replace(a, 60));
  EXPECT_FALSE(budget.Replace(b, 41));
  EXPECT_EQ(b, 0);
  EXPECT_EQ(budget.RoomFor(b), 40);
  EXPECT_EQ(budget.RoomFor(a), 100);
  EXPECT_TRUE(budget.Replace(a, 100));  // a's own charge counts as free
  EXPECT_TRUE(budget.Replace(a, 10));
  EXPECT_TRUE(budget.Replace(b, 90));
  EXPECT_EQ(budget.Used(), 100);
  // Shrinking always succeeds, even over a lowered limit.
  budget.SetLimit(50);
  EXPECT_TRUE(budget.Replace(b, 80));
  EXPECT_EQ(budget.Used(), 90);
  EXPECT_EQ(TPictureBudget::MaxObjectPictureBytes, int64_t(1) << 30);
}

}  // namespace
