#pragma once
// Walks the arguments of a velmora-tool sub-command: options, the values that
// follow them, and the one FILE.
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace velmora::tools {

struct TScreenSize {
  int Width = 0;
  int Height = 0;
};

// "WxH" with both sides from 1 to 16384.
std::optional<TScreenSize> ParseSize(const std::string& text);
// A whole number from min to max, nothing else in the text.
std::optional<long long> ParseInteger(const std::string& text, long long min, long long max);

class TArgCursor {
public:
  explicit TArgCursor(const std::vector<std::string>& args) : FArgs(args) {}

  // Moves to the next argument; false when there is none.
  bool Next() { return ++FIndex < FArgs.size(); }
  bool Is(const char* option) const { return FArgs[FIndex] == option; }
  // The current argument asks for the command's help text.
  bool IsHelp() const { return Is("--help") || Is("-h"); }
  // The argument after the current option, taken; nullopt at the end.
  std::optional<std::string> Value();
  // The value as a whole number from min to max; nullopt when missing or out of range.
  std::optional<long long> Number(long long min, long long max);
  // The current argument is no known option: it becomes file, the one FILE.
  // Returns an error message, or empty.
  std::string TakeFile(std::string& file) const;

private:
  const std::vector<std::string>& FArgs;
  size_t FIndex = size_t(-1);
};

// A wrong command line: "velmora-tool COMMAND: PROBLEM" and the usage on
// stderr; the exit code 2 to return.
int UsageError(const char* command, const std::string& problem, void (*usage)(FILE*));

}  // namespace velmora::tools
