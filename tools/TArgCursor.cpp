#include "TArgCursor.h"

#include "ToolScene.h"

namespace velmora::tools {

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
