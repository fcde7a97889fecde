/*
 * Turns command-line text into checked values and reports wrong usage. A command's loop steps the
 * cursor onto an option, and Value or Number then moves it one further to take what follows, so
 * the next step lands on the next option. Failures come back as nullopt or a message, and the
 * command words the error.
 */
#include "TArgCursor.h"

namespace velmora::tools {

std::optional<long long> ParseInteger(const std::string& text, long long min, long long max) {
  // Twelve characters cannot overflow a long long, so the catch below is left with text that holds
  // no number.
  if (text.empty() || text.size() > 12) return std::nullopt;
  size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used, 10);
  } catch (...) {
    return std::nullopt;
  }
  // stoll stops at the first foreign character: "12px" uses 2 of 4 and is refused.
  if (used != text.size() || value < min || value > max) return std::nullopt;
  return value;
}

std::optional<TScreenSize> ParseSize(const std::string& text) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  auto w = ParseInteger(text.substr(0, x), 1, 16384);
  auto h = ParseInteger(text.substr(x + 1), 1, 16384);
  if (!w || !h) return std::nullopt;
  return TScreenSize{static_cast<int>(*w), static_cast<int>(*h)};
}

std::optional<std::string> TArgCursor::Value() {
  if (FIndex + 1 >= FArgs.size()) return std::nullopt;
  return FArgs[++FIndex];
}

std::optional<long long> TArgCursor::Number(long long min, long long max) {
  auto v = Value();
  return v ? ParseInteger(*v, min, max) : std::nullopt;
}

std::string TArgCursor::TakeFile(std::string& file) const {
  const std::string& a = FArgs[FIndex];
  if (!a.empty() && a[0] == '-') return "unknown option " + a;
  if (!file.empty()) return "more than one FILE";
  file = a;
  return {};
}

int UsageError(const char* command, const std::string& problem, void (*usage)(FILE*)) {
  std::fprintf(stderr, "velmora-tool %s: %s\n", command, problem.c_str());
  usage(stderr);
  return 2;
}

}  // namespace velmora::tools
