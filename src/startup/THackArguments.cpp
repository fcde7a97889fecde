/*
 * Sorts a command line into the two hack options and everything else, then settles which window to
 * draw into. The constructor does all the parsing in one pass and never throws for a bad id; it
 * keeps the first error text and leaves the reaction to the caller. TargetWindow reads that result
 * later and runs the environment value through the same ParseWindowId, so both sources follow the
 * same rules.
 */
#include "startup/THackArguments.h"

#include <cctype>

namespace velmora {

namespace {

bool IsRootOption(const std::string& a) { return a == "-root" || a == "--root"; }
bool IsWindowIdOption(const std::string& a) { return a == "-window-id" || a == "--window-id"; }

int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
    value = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
  return value < base ? value : -1;
}

}  // namespace

std::optional<unsigned long> THackArguments::ParseWindowId(const std::string& Text) {
  const bool hex = Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X');
  const int base = hex ? 16 : 10;
  const std::string digits = hex ? Text.substr(2) : Text;
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    const int d = DigitValue(c, base);
    if (d < 0) return std::nullopt;
    value = value * uint64_t(base) + uint64_t(d);
    // Checked after each digit, so the 64-bit value cannot wrap however long the text is:
    // "4294967296" reaches 429496729 after nine digits, then 4294967296, one past the limit.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<unsigned long>(value);
}

THackArguments::THackArguments(const std::vector<std::string>& Arguments) {
  for (size_t i = 0; i < Arguments.size(); ++i) {
    const std::string& a = Arguments[i];
    if (IsRootOption(a)) {
      FRoot = true;
    } else if (IsWindowIdOption(a)) {
      FWindowIdGiven = true;
      const std::optional<unsigned long> id =
          i + 1 < Arguments.size() ? ParseWindowId(Arguments[i + 1]) : std::nullopt;
      if (!id && FError.empty())
        FError = a + " needs a window id (decimal, or hexadecimal after 0x)" +
                 (i + 1 < Arguments.size() ? ", not \"" + Arguments[i + 1] + "\"" : std::string());
      if (id && FWindowId == 0) FWindowId = *id;
      // The word after the option is consumed even when it is no id, so it never lands in the
      // other arguments.
      if (i + 1 < Arguments.size()) ++i;
    } else {
      FOthers.push_back(a);
    }
  }
}

std::optional<unsigned long> THackArguments::TargetWindow(const char* XScreenSaverWindow, std::string& Message) const {
  // Zero means no usable id was given, which works because ParseWindowId rejects 0.
  if (FWindowId != 0) return FWindowId;
  if (!XScreenSaverWindow || !*XScreenSaverWindow) return 0ul;
  const std::optional<unsigned long> id = ParseWindowId(XScreenSaverWindow);
  if (!id) Message = std::string("XSCREENSAVER_WINDOW=") + XScreenSaverWindow + " is not a window id";
  return id;
}

}  // namespace velmora
