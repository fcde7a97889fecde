// The one writer that replaces files: what the finished file allows, links
// kept, and nothing half-written or left behind when it fails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "FullDisk.h"
#include "TestSupport.h"
#include "os/TAtomicFile.h"

using namespace velmora;
using testsupport::ReadText;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void Replace(const std::string& path, const std::string& text, TFileAccess access) {
  TAtomicFile file(path, access);
  file.Write(text);
  file.Commit();
}

// Sets the process's umask for one test.
class TUmask {
public:
  explicit TUmask(mode_t mask) : FSaved(::umask(mask)) {}
  ~TUmask() { ::umask(FSaved); }

private:
  mode_t FSaved;
};

}  // namespace

TEST(AtomicFileTest, TheFinishedFileAllowsWhatItsAccessSays) {
  TempDir dir;
  const TUmask mask(027);
  const std::string kept = dir / "kept";
  testsupport::WriteText(kept, "old");
  ::chmod(kept.c_str(), 0604);
  const struct {
    const char* Name;
    TFileAccess Access;
    unsigned Mode;
  } cases[] = {
      {"shared", TFileAccess::faShared, 0644},
      {"program", TFileAccess::faProgram, 0755},
      {"private", TFileAccess::faPrivate, 0600},
      {"kept", TFileAccess::faKeep, 0604},  // the replaced file's
      {"new", TFileAccess::faKeep, 0640},   // the user's default
  };
  for (const auto& c : cases) {
    const std::string path = dir / c.Name;
    Replace(path, c.Name, c.Access);
    EXPECT_EQ(ReadText(path), c.Name);
    EXPECT_EQ(ModeOf(path), c.Mode) << c.Name;
  }
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"kept", "new", "private", "program", "shared"}));
}

// Through a symbolic link (a dotfile manager's) the target is replaced and the link stays.
TEST(AtomicFileTest, KeepReplacesALinksTarget) {
  TempDir dir;
  fs::create_directory(dir / "store");
  const std::string target = dir / "store/settings.ini", link = dir / "settings.ini";
  testsupport::WriteText(target, "old");
  ::chmod(target.c_str(), 0600);
  fs::create_symlink("store/settings.ini", link);

  Replace(link, "new", TFileAccess::faKeep);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadText(target), "new");
  EXPECT_EQ(ModeOf(target), 0600u);
  EXPECT_EQ(Names(dir / "store"), std::vector<std::string>{"settings.ini"});
}

// An uncommitted file, a source that cannot be read and a full disk leave the
// target as it was and no temporary file.
TEST(AtomicFileTest, AFailureLeavesTheTargetAndNothingElse) {
  TempDir dir;
  const std::string path = dir / "out.bin";
  testsupport::WriteText(path, "before");
  {
    TAtomicFile file(path);
    file.Write(std::string("half"));
  }
  try {
    TAtomicFile file(path);
    file.Write(std::string("half"));
    file.WriteFile(dir / "missing");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()).rfind("cannot read \"" + dir / "missing" + "\": ", 0), 0u) << error.what();
  }
  EXPECT_EQ(ReadText(path), "before");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.bin"});

  testsupport::TFullDisk disk(dir / "disk", 64);
  if (!disk.SkipReason().empty()) GTEST_SKIP() << disk.SkipReason();
  const std::string full = dir / "disk/out.bin";
  try {
    TAtomicFile file(full);
    file.Write(std::string(256 * 1024, 'x'));
    file.Commit();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "cannot write \"" + full + "\": No space left on device");
  }
  EXPECT_TRUE(Names(dir / "disk").empty());
}
