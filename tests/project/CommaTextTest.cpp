#include <gtest/gtest.h>

#include "project/CommaText.h"

using namespace velmora;
using Items = std::vector<std::string>;

TEST(SplitCommaText, FollowsTheCommaTextRules) {
  struct {
    const char* Text;
    Items Expected;
  } cases[] = {
      // The build text's own shape: the blank line between sections and the final one.
      {"[BuildScr],Filename=,Music=0,,[BuildExe],Sound=1,",
       {"[BuildScr]", "Filename=", "Music=0", "", "[BuildExe]", "Sound=1", ""}},
      // Quoted items keep spaces and commas; doubled quotes read as one.
      {R"("Filename=C:\My Savers\a,b.scr","X=say ""hi""")", {"Filename=C:\\My Savers\\a,b.scr", "X=say \"hi\""}},
      // An unquoted space separates items; spaces around separators are skipped.
      {"  a b , c\t,d  ", {"a", "b", "c", "d"}},
      {"", {}},
      {",", {"", ""}},
      {"a, ", {"a"}},
      // An unclosed quote takes the rest; text right after a closing quote is a new item.
      {R"("open, end)", {"open, end"}},
      {R"("a"b,c)", {"a", "b", "c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommaText(c.Text), c.Expected) << c.Text;
}
