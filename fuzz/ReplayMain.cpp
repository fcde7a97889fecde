// Replays saved inputs through a fuzz target's entry function, built with the
// ordinary compiler: every reproducer a fuzzing run found stays a test.
//   velmora-fuzz-replay TARGET FILE_OR_FOLDER...
// Exits 0 when every input was handled; a fault shows as a crash or, in the
// sanitizer builds, as the sanitizer's report.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzTargets.h"

namespace {

using TEntry = int (*)(const uint8_t*, size_t);

struct TTarget {
  const char* Name;
  TEntry Entry;
};

// TARGET on the command line must equal one of these names exactly; Usage prints them in this
// order.
constexpr TTarget Targets[] = {
    {"container", &velmora::fuzz::FuzzContainer}, {"project", &velmora::fuzz::FuzzProjectFile},
    {"definition", &velmora::fuzz::FuzzDefinition}, {"gif", &velmora::fuzz::FuzzGif},
    {"scene", &velmora::fuzz::FuzzScene},           {"png", &velmora::fuzz::FuzzPng},
    {"jpeg", &velmora::fuzz::FuzzJpeg},             {"bmp-ico", &velmora::fuzz::FuzzBmpIcon},
    {"settings", &velmora::fuzz::FuzzSettings},
};

// A folder gives the regular files directly inside it, without those of subfolders or names that
// start with a dot. A path that is not a folder comes back as it is, so a dot file named outright
// is still replayed.
std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(path)) {
    for (const auto& entry : std::filesystem::directory_iterator(path))
      if (entry.is_regular_file() && entry.path().filename().string().front() != '.') files.push_back(entry.path());
    // Directory iteration has no defined order; sorting makes runs over the same folder replay
    // alike.
    std::sort(files.begin(), files.end());
  } else {
    files.push_back(path);
  }
  return files;
}

void Usage() {
  std::fputs("Usage: velmora-fuzz-replay TARGET FILE_OR_FOLDER...\nTargets:", stderr);
  for (const TTarget& t : Targets) std::fprintf(stderr, " %s", t.Name);
  std::fputs("\n", stderr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "--help") == 0) {
    Usage();
    // Asked-for help ends with 0. Too few arguments, such as a target without a file, end with 2.
    return argc >= 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
  }
  const TTarget* target = std::find_if(std::begin(Targets), std::end(Targets),
                                       [&](const TTarget& t) { return std::strcmp(t.Name, argv[1]) == 0; });
  if (target == std::end(Targets)) {
    std::fprintf(stderr, "velmora-fuzz-replay: unknown target \"%s\"\n", argv[1]);
    Usage();
    return 2;
  }
  int count = 0;
  for (int a = 2; a < argc; ++a) {
    // Each path is tested only when its turn comes, so the inputs before a missing one have
    // already been replayed when the program ends with 2.
    if (!std::filesystem::exists(argv[a])) {
      std::fprintf(stderr, "velmora-fuzz-replay: \"%s\" does not exist\n", argv[a]);
      return 2;
    }
    for (const auto& file : InputsOf(argv[a])) {
      std::ifstream in(file, std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Printed before the call and on stderr, so that after a crash the last such line names the
      // input that caused it.
      std::fprintf(stderr, "%s: %s (%zu bytes)\n", target->Name, file.c_str(), bytes.size());
      target->Entry(bytes.data(), bytes.size());
      ++count;
    }
  }
  std::printf("%s: %d inputs replayed\n", target->Name, count);
  return 0;
}
