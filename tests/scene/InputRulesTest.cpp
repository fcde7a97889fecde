#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "scene/TInputRules.h"

using namespace velmora;

namespace {

// Feeds the moves in order; the index of the move that closes the saver, or -1.
int ClosingMove(TInputRules& rules, const std::vector<std::pair<int, int>>& moves) {
  for (size_t i = 0; i < moves.size(); ++i)
    if (rules.MouseMove(moves[i].first, moves[i].second)) return int(i);
  return -1;
}

TEST(InputRulesTest, MouseMovesEndTheSaverOnlyOnAJumpBetweenTwoMoves) {
  // Five moves anywhere first, since the pointer entering the window moves it.
  const std::vector<std::pair<int, int>> entering = {{0, 0}, {500, 9}, {3, 400}, {80, 80}, {900, 1}};
  struct TCase {
    const char* Name;
    std::vector<std::pair<int, int>> Moves;  // after the five
    int Closes;                              // index among these, or -1
  } cases[] = {
      {"the first move only sets the position", {{700, 700}}, -1},
      {"a 2-pixel step does not end it", {{100, 100}, {102, 100}, {102, 98}}, -1},
      {"a 3-pixel step along x ends it", {{100, 100}, {103, 100}}, 1},
      {"a 3-pixel step along y ends it", {{100, 100}, {100, 97}}, 1},
      {"a drift of many 2-pixel steps never does", {{10, 10}, {12, 12}, {14, 14}, {16, 16}, {18, 18}, {20, 20}}, -1},
      {"each move is compared with the one before", {{10, 10}, {12, 10}, {14, 10}, {17, 10}}, 3},
      {"two 2-pixel diagonal steps at once", {{50, 50}, {52, 52}, {54, 55}}, 2},
  };
  for (const auto& c : cases) {
    TInputRules rules(false);
    EXPECT_EQ(ClosingMove(rules, entering), -1) << c.Name;
    EXPECT_EQ(ClosingMove(rules, c.Moves), c.Closes) << c.Name;
  }
}

TEST(InputRulesTest, KeysAndButtonsEndOnlyAFullScreenSaver) {
  TInputRules full(false), windowed(true);
  EXPECT_TRUE(full.KeyDown());
  EXPECT_TRUE(full.MouseDown());
  EXPECT_FALSE(windowed.KeyDown());
  EXPECT_FALSE(windowed.MouseDown());
  std::vector<std::pair<int, int>> jumps;
  for (int i = 0; i < 20; ++i) jumps.push_back({i * 100, i * 50});
  EXPECT_EQ(ClosingMove(windowed, jumps), -1);
  EXPECT_EQ(ClosingMove(full, jumps), TInputRules::MovesIgnored + 1);
}

// After ForgetPosition (the saver set up again) the next move starts afresh.
TEST(InputRulesTest, AForgottenPositionIsSetByTheNextMove) {
  TInputRules rules(false);
  for (int i = 0; i < TInputRules::MovesIgnored; ++i) rules.MouseMove(0, 0);
  EXPECT_FALSE(rules.MouseMove(10, 10));
  rules.ForgetPosition();
  EXPECT_FALSE(rules.MouseMove(300, 300));
  EXPECT_TRUE(rules.MouseMove(300, 303));
}

}  // namespace
