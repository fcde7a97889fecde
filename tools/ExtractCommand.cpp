// velmora-tool extract SAVER --out DIR [--force]: every resource of a saver
// written into DIR under the name its header gives it.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Commands.h"
#include "TArgCursor.h"
#include "platform/TSignalHold.h"
#include "startup/ResourceContainer.h"
#include "startup/THeaderFile.h"
#include "startup/TempFolders.h"

namespace fs = std::filesystem;
using namespace velmora;
using namespace velmora::tools;

namespace {

void Usage(FILE* out) {
  std::fputs(
      "Usage: velmora-tool extract SAVER --out DIR [--force]\n"
      "\n"
      "Writes every resource of SAVER's container into DIR (created when missing)\n"
      "under the name its header gives it, and prints what it wrote. Names are\n"
      "checked as the player checks them. An existing file is replaced only with\n"
      "--force.\n"
      "\n"
      "  --out DIR   the folder for the resources\n"
      "  --force     replace files that exist\n"
      "  --help      this text\n",
      out);
}

int Extract(const std::string& saver, const std::string& outDir, bool force) {
  int64_t offset = 0;
  int32_t count = 0;
  if (fs::is_directory(saver)) throw std::runtime_error("\"" + saver + "\" is a folder; a saver file is expected");
  if (!FindContainer(saver, offset, count)) throw std::runtime_error("\"" + saver + "\" holds no resource container");
  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (ec || !fs::is_directory(outDir)) throw std::runtime_error("cannot make the folder \"" + outDir + "\"");

  const TSignalHold hold;  // declared first: released after the scratch folder is gone
  // Everything is unpacked into a scratch folder inside DIR first, then
  // renamed into place: a refused container leaves DIR as it was.
  const TFreshTempFolder scratch(outDir);
  const std::string headerFile = scratch.Path() + THeaderFile::FileName;
  ExtractResources(saver, {headerFile});
  const THeaderFile header = THeaderFile::FromFile(headerFile);
  const std::vector<int64_t> sizes = ReadResourceSizes(saver);

  const int32_t listed = header.ResCount();
  if (listed <= 0) throw std::runtime_error("the header of \"" + saver + "\" lists no resources");
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (int32_t i = 0; i < listed && i < count; ++i) {
    const std::string name = header.Res(i);
    if (!IsBareFileName(name))
      throw std::runtime_error("resource " + std::to_string(i + 1) + " has the name \"" + name +
                               "\", which is not a bare file name: nothing was written");
    if (!seen.insert(name).second)
      throw std::runtime_error("the name \"" + name + "\" is given to two resources: nothing was written");
    if (!force && fs::exists(fs::symlink_status(fs::path(outDir) / name)))
      throw std::runtime_error("\"" + (fs::path(outDir) / name).string() +
                               "\" exists (--force replaces it): nothing was written");
    names.push_back(name);
  }
  std::vector<std::string> scratchNames;
  for (const std::string& name : names) scratchNames.push_back(scratch.Path() + name);
  ExtractResources(saver, scratchNames);

  for (size_t i = 0; i < names.size(); ++i) {
    const fs::path target = fs::path(outDir) / names[i];
    ::chmod(scratchNames[i].c_str(), 0644);
    fs::rename(scratchNames[i], target);
    std::printf("wrote %s (%lld bytes)\n", target.string().c_str(),
                static_cast<long long>(fs::file_size(target)));
  }
  if (listed > count)
    std::printf("the header lists %d resources but the container holds %d: the others were not written\n", listed,
                count);
  for (int32_t k = listed; k < count; ++k)
    std::printf("resource %d (%lld bytes) has no name in the header: not written\n", k + 1,
                static_cast<long long>(size_t(k) < sizes.size() ? sizes[size_t(k)] : 0));
  return 0;
}

}  // namespace

int RunExtract(const std::vector<std::string>& args) {
  std::string saver, out;
  bool force = false;
  std::string problem;
  TArgCursor arg(args);
  while (problem.empty() && arg.Next()) {
    if (arg.IsHelp()) {
      Usage(stdout);
      return 0;
    }
    if (arg.Is("--out")) {
      auto v = arg.Value();
      if (!v || v->empty()) problem = "--out needs a folder";
      else out = *v;
    } else if (arg.Is("--force")) {
      force = true;
    } else {
      problem = arg.TakeFile(saver);
    }
  }
  if (problem.empty() && saver.empty()) problem = "SAVER is missing";
  if (problem.empty() && out.empty()) problem = "--out is missing";
  if (!problem.empty()) return UsageError("extract", problem, Usage);
  try {
    return Extract(saver, out, force);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora-tool extract: %s\n", e.what());
    return 1;
  }
}
