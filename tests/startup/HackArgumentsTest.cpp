// XScreenSaver's hack arguments: where they may stand, which window they
// pick, and the values that are refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "startup/THackArguments.h"

using velmora::THackArguments;

namespace {

struct TCase {
  const char* Name;
  std::vector<std::string> Arguments;
  // The value of XSCREENSAVER_WINDOW: nullptr when it is not set, "" when it is set but empty.
  // With a root option, both lead to window 0.
  const char* XScreenSaverWindow;
  // Stays true when the window is refused: the option alone decides the mode, not its value.
  bool HackMode;
  // 0 stands for the root window in hack mode, and is also the answer when there is no hack
  // option.
  std::optional<unsigned long> Window;  // nullopt: refused
  std::vector<std::string> Others;
};

// The bounds are tried from both sides: 0xFFFFFFFF is taken and the next number, 0x100000000, is
// refused, as is 0. Digits without 0x are read as decimal, so "1a" is an error and not 26.
const TCase Cases[] = {
    {"no hack option: the ordinary modes", {"/S", "0x400001"}, nullptr, false, 0ul, {"/S", "0x400001"}},
    {"--root draws into the host's window", {"Lake.scr", "--root"}, "0x1A00003", true, 0x1A00003ul, {"Lake.scr"}},
    {"-root before the file", {"-root", "Lake.scr"}, nullptr, true, 0ul, {"Lake.scr"}},
    {"--root without a host window: the root window", {"--root"}, "", true, 0ul, {}},
    {"--window-id in decimal wins over the host's window", {"Lake.scr", "--window-id", "4194305"}, "0x1A00003",
     true, 4194305ul, {"Lake.scr"}},
    {"-window-id in upper-case hex, then more", {"-window-id", "0X4A0000F", "Lake.scr", "x"}, nullptr, true,
     0x4A0000Ful, {"Lake.scr", "x"}},
    {"the largest 32-bit id", {"--window-id", "0xFFFFFFFF"}, nullptr, true, 0xFFFFFFFFul, {}},
    {"a window id of 33 bits", {"--window-id", "0x100000000"}, nullptr, true, std::nullopt, {}},
    {"a window id that is a name", {"--window-id", "Lake.scr"}, nullptr, true, std::nullopt, {}},
    {"window id 0", {"--window-id", "0"}, nullptr, true, std::nullopt, {}},
    {"a negative window id", {"--window-id", "-5"}, nullptr, true, std::nullopt, {}},
    {"no window id after the option", {"Lake.scr", "--window-id"}, nullptr, true, std::nullopt, {"Lake.scr"}},
    {"a host window that is no number", {"--root"}, "root", true, std::nullopt, {}},
    {"hex digits without 0x", {"--window-id", "1a"}, nullptr, true, std::nullopt, {}},
};

TEST(HackArguments, PickTheWindowAndLeaveTheOtherArguments) {
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    const THackArguments hack(c.Arguments);
    EXPECT_EQ(hack.HackMode(), c.HackMode);
    EXPECT_EQ(hack.Others(), c.Others);
    std::string message = hack.Error();
    // Errors come from two places: the constructor finds those in the arguments, TargetWindow
    // those in the host's value. The second is asked only if the first found none, so its message
    // cannot replace an earlier one.
    const std::optional<unsigned long> window =
        message.empty() ? hack.TargetWindow(c.XScreenSaverWindow, message) : std::nullopt;
    EXPECT_EQ(window, c.Window);
    // A window and a message exclude each other: each refusal must say why.
    EXPECT_EQ(message.empty(), c.Window.has_value()) << message;
  }
}

TEST(HackArguments, ThePreviewPaneIsToldByTheWindowIdOption) {
  EXPECT_TRUE(THackArguments({"--window-id", "77"}).WindowIdGiven());
  EXPECT_FALSE(THackArguments({"--root"}).WindowIdGiven());
}

TEST(HackArguments, MessagesNameTheOptionAndTheValue) {
  // The option is quoted as it was typed, here with a single dash.
  EXPECT_EQ(THackArguments({"-window-id", "Lake.scr"}).Error(),
            "-window-id needs a window id (decimal, or hexadecimal after 0x), not \"Lake.scr\"");
  std::string message;
  // The arguments themselves are in order here, so the refusal and its message come from
  // TargetWindow alone.
  EXPECT_FALSE(THackArguments({"--root"}).TargetWindow("0xZZ", message));
  EXPECT_EQ(message, "XSCREENSAVER_WINDOW=0xZZ is not a window id");
}

}  // namespace
