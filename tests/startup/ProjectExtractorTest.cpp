/*
 * Builds small saver files and checks what unpacking one does to the disk and to the loaded
 * project. A test turns a list of names into header text, packs it with the project bytes and
 * other resources behind some filler, and passes the saver's path to ExtractAndLoad. The files
 * then appear in a private folder named after the saver, and the project is read from the second
 * of them. The extractors of the fixture share that one folder path, so a test that runs several
 * in turn has to see it removed in between. The later tests make the unpacking fail, through bad
 * names, unsuitable folders and full disks, and check that nothing stays behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ContainerBuilder.h"
#include "FullDisk.h"
#include "ProjectBuilder.h"
#include "TestSupport.h"
#include "objects/TAnimImgObject.h"
#include "objects/TAnimObjects.h"
#include "startup/TProjectExtractor.h"
#include "startup/TempFolders.h"

using namespace velmora;
using namespace testsupport;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// The count is taken from the list, so it always agrees with the "Res" keys: two names give
// ResCount=2, Res0 and Res1. The extra text follows in the same section, so it can add further
// header keys without a section line of its own.
std::string HeaderText(const std::vector<std::string>& names, const std::string& extra = "") {
  std::string text = "[Header]\r\nResCount=" + std::to_string(names.size()) + "\r\n";
  for (size_t i = 0; i < names.size(); ++i) text += "Res" + std::to_string(i) + "=" + names[i] + "\r\n";
  return text + extra;
}

// Sorted because a directory is listed in no fixed order. The comparison is by byte, so capitals
// come first: "ZQTemp.zqp" stands before "after.bin".
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ProjectExtractorTest : public ::testing::Test {
protected:
  // The temporary parent has to exist before an extractor runs, since the private folder is made
  // inside it. The title is what the tests look for to tell a loaded project from an untouched
  // one, whose title is empty.
  void SetUp() override {
    file.Title = "Harbour";
    file.Background = MakeJpeg(dir.Path().string(), 16, 10);
    file.MaskCode = {16, 10, 1601};
    fs::create_directory(temp);
  }

  // The saver name given here, not the name of the file that is unpacked, decides the private
  // folder. That is why Folder() also holds for a run on "plain.exe".
  TProjectExtractor::TOptions Options(bool music = true) const {
    return {music, "Harbour.scr", temp.string()};
  }
  // Ends in a slash because expected paths are made by appending a bare file name to it.
  std::string Folder() const { return (temp / "Harbour.scr").string() + "/"; }

  // A saver file: some executable bytes, then the container.
  std::string WriteSaver(const std::vector<Bytes>& resources, const std::string& name = "Harbour.scr") {
    // The filler puts the container at offset 2000, so it has to be searched for and cannot be
    // assumed to start the file.
    Bytes bytes(2000, 'E');
    Bytes container = MakeContainer(resources);
    bytes.insert(bytes.end(), container.begin(), container.end());
    WriteBytes(dir / name, bytes);
    return dir / name;
  }

  TempDir dir;
  // Initialised from dir, so it has to be declared after it: members are set up in the order of
  // their declaration.
  fs::path temp = dir.Path() / "tmp";
  ProjectFileBytes file;
  TProject project;
};

}  // namespace

// The header written for a project and nothing else.
TEST_F(ProjectExtractorTest, TwoResourceHeaderLoadsTheProject) {
  std::string header = HeaderText({"ZQHeader.dat", "ZQTemp.zqp"},
                                  "Music=0\r\nMusicFile=\r\nMusicVolume=100\r\nSoundVolume=100\r\nSound=0\r\n");
  std::string saver = WriteSaver({TextBytes(header), file.Bytes()});
  {
    TProjectExtractor extractor(project, Options());
    extractor.ExtractAndLoad(saver);
    EXPECT_EQ(extractor.ExtractDir(), Folder());
    // The list follows the order of the resources in the container, header first, with full paths.
    EXPECT_EQ(extractor.ExtractedFiles(), (std::vector<std::string>{Folder() + "ZQHeader.dat", Folder() + "ZQTemp.zqp"}));
    EXPECT_EQ(extractor.ProjectFile(), Folder() + "ZQTemp.zqp");
    EXPECT_EQ(project.Title, "Harbour");
    EXPECT_EQ(project.Background.Width(), 16);
    // The header's MusicFile is empty, so there is no extension to carry over and the derived name
    // is plain "music".
    EXPECT_EQ(extractor.MusicFile(), Folder() + "music");
    EXPECT_FALSE(extractor.Music());
    EXPECT_EQ(extractor.MusicVolume(), 100);
    EXPECT_EQ(ReadBytes(Folder() + "ZQHeader.dat"), TextBytes(header));

    struct stat st{};
    ASSERT_EQ(::lstat(Folder().c_str(), &st), 0);
    // The mask keeps the set-id and sticky bits as well, so the folder must have exactly 0700 and
    // no special bit.
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    extractor.CleanUp();
    EXPECT_FALSE(fs::exists(Folder()));
  }
}

TEST_F(ProjectExtractorTest, MusicKeysOnlyForTheSaverWindow) {
  // The music path has Windows separators and two dots. Its folder and stem are dropped and only
  // the last extension is kept, which turns "theme.v2.mid" into "music.mid".
  std::string header = HeaderText({"ZQHeader.dat", "p.zqp"},
                                  "Music=1\r\nMusicFile=C:\\My Music\\theme.v2.mid\r\nMusicVolume=40\r\nSoundVolume=70\r\n");
  std::string saver = WriteSaver({TextBytes(header), file.Bytes()});

  TProjectExtractor saverSide(project, Options(true));
  saverSide.ExtractAndLoad(saver);
  EXPECT_TRUE(saverSide.Music());
  EXPECT_EQ(saverSide.MusicFile(), Folder() + "music.mid");
  EXPECT_EQ(saverSide.MusicVolume(), 40);
  EXPECT_EQ(saverSide.SoundVolume(), 70);
  // Both extractors use the same folder, so the first one's files are removed before the second
  // starts.
  saverSide.CleanUp();

  TProject dialogProject;
  // With music off the same header gives the defaults: no music although it says Music=1, and
  // volume 100 although it says 40.
  TProjectExtractor dialogSide(dialogProject, Options(false));
  dialogSide.ExtractAndLoad(saver);
  EXPECT_FALSE(dialogSide.Music());
  EXPECT_EQ(dialogSide.MusicFile(), "");
  EXPECT_EQ(dialogSide.MusicVolume(), 100);
  EXPECT_EQ(dialogProject.Title, "Harbour");
}

// Sounds and pictures are read under names derived by position, whatever they
// were called when the saver was built.
TEST_F(ProjectExtractorTest, SoundsAndObjectsAreNamedByPosition) {
  file.Sounds[0] = {"C:\\Sounds\\gull.wav", 0, 0, 0};
  // The only dot is in the folder's name, so this sound has no extension and becomes "sound1".
  // Taking everything after the last dot of the whole path would give a wrong name.
  file.Sounds[1] = {"C:\\Sounds.old\\wind", 2, 10, 0};
  // Each object gets "obj", its position and the extension of its Filename. The case of the
  // extension is kept, so "sun.JPG" is expected as "obj2.JPG".
  file.ObjectsText =
      "[Obj0]\r\nObjType=IMG\r\nFilename=C:\\Pics\\boat.png\r\n"
      "[Obj1]\r\nObjType=GIF\r\nFilename=D:\\gull.gif\r\n"
      "[Obj2]\r\nObjType=IMG\r\nFilename=sun.JPG\r\n";
  std::string header =
      HeaderText({"ZQHeader.dat", "ZQTemp.zqp", "sound0.wav", "sound1", "obj0.png", "obj1.gif", "obj2.JPG"});
  // Each resource after the project is one byte with its own value, so the content tells which one
  // landed in a file: the sounds hold 1 and 2, the objects 3, 4 and 5.
  std::string saver = WriteSaver({TextBytes(header), file.Bytes(), Bytes{1}, Bytes{2}, Bytes{3}, Bytes{4}, Bytes{5}});

  // The one-byte files are no real pictures, so this project is given a callback that ignores the
  // text passed to it.
  TProject quiet{[](const std::string&) {}};
  TProjectExtractor extractor(quiet, Options());
  extractor.ExtractAndLoad(saver);
  EXPECT_EQ(quiet.Sounds[0].SoundFile, Folder() + "sound0.wav");
  EXPECT_EQ(quiet.Sounds[1].SoundFile, Folder() + "sound1");
  EXPECT_EQ(ReadBytes(quiet.Sounds[1].SoundFile), Bytes{2});
  ASSERT_EQ(quiet.Objects->Count(), 3);
  const char* expected[] = {"obj0.png", "obj1.gif", "obj2.JPG"};
  for (int i = 0; i < 3; ++i) {
    // The cast to a reference throws if an object is of another type, so a wrong type ends the
    // test here. The GIF object passes it too.
    auto& object = dynamic_cast<TAnimImgObject&>((*quiet.Objects)[i]);
    EXPECT_EQ(object.PictureSettings.FileName, Folder() + expected[i]);
    EXPECT_EQ(ReadBytes(object.PictureSettings.FileName), Bytes{static_cast<uint8_t>(3 + i)});
  }
  extractor.CleanUp();
  EXPECT_FALSE(fs::exists(Folder()));
}

// A folder left by an earlier run is used again and its files are overwritten;
// a header left in it does not stand in for a missing container.
TEST_F(ProjectExtractorTest, ASecondRunReusesTheFolder) {
  ASSERT_EQ(::mkdir(Folder().c_str(), 0700), 0);
  WriteBytes(Folder() + "ZQTemp.zqp", Bytes(500000, 'x'));
  // The old file has 100 bytes and the new one two. Without cutting the file first, 98 old bytes
  // would follow the new ones and the comparison would fail.
  WriteBytes(Folder() + "music.mp3", Bytes(100, 'x'));
  std::string header = HeaderText({"ZQHeader.dat", "ZQTemp.zqp", "music.mp3"});
  std::string saver = WriteSaver({TextBytes(header), file.Bytes(), Bytes{1, 1}});
  {
    TProjectExtractor extractor(project, Options());
    extractor.ExtractAndLoad(saver);
    EXPECT_EQ(project.Title, "Harbour");
    EXPECT_EQ(ReadBytes(Folder() + "music.mp3"), (Bytes{1, 1}));
    EXPECT_EQ(ReadBytes(Folder() + "ZQTemp.zqp"), file.Bytes());
  }
  // mkdir succeeds only if the folder is gone. The block above never calls CleanUp, so this also
  // checks that the extractor removes its folder when it is destroyed.
  ASSERT_EQ(::mkdir(Folder().c_str(), 0700), 0);
  WriteText(Folder() + "ZQHeader.dat", header);
  WriteBytes(dir / "plain.exe", Bytes(3000, 'E'));
  TProject other;
  TProjectExtractor extractor(other, Options());
  extractor.ExtractAndLoad(dir / "plain.exe");
  EXPECT_TRUE(extractor.ExtractedFiles().empty());
  EXPECT_EQ(extractor.ProjectFile(), "");
  EXPECT_EQ(other.Title, "");
  extractor.CleanUp();
  // The leftover header has to be gone as well, as a folder that still holds a file cannot be
  // removed.
  EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(ProjectExtractorTest, FewerThanTwoResourcesNameNoProject) {
  // The container holds two resources but the header names one. The second, though it is a valid
  // project, gets no file and is not loaded.
  std::string saver = WriteSaver({TextBytes(HeaderText({"ZQHeader.dat"})), file.Bytes()});
  TProjectExtractor extractor(project, Options());
  extractor.ExtractAndLoad(saver);
  EXPECT_EQ(extractor.ProjectFile(), "");
  EXPECT_EQ(project.Title, "");
  EXPECT_EQ(FilesIn(Folder()), (std::vector<std::string>{"ZQHeader.dat"}));
}

// A header name decides a path: only bare file names are accepted, and a bad
// one refuses the whole container before anything is written.
TEST_F(ProjectExtractorTest, RefusesHeaderNamesThatAreNotBareFileNames) {
  // Besides paths that climb or start at the root, the list has forms that Linux itself would take
  // as plain names, "a\b" and "C:x". These are refused as well.
  for (std::string bad : {"../x", "/etc/x", "a\\b", "..", ".", "C:x", "sub/x"}) {
    std::string header = HeaderText({"ZQHeader.dat", "ZQTemp.zqp", bad});
    std::string saver = WriteSaver({TextBytes(header), file.Bytes(), Bytes{9}});
    TProject refused;
    TProjectExtractor extractor(refused, Options());
    try {
      extractor.ExtractAndLoad(saver);
      ADD_FAILURE() << "accepted \"" << bad << "\"";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + bad + "\""), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(Folder())) << bad;
    // This is where "../x" would land: one level above the private folder, in the temporary
    // parent.
    EXPECT_FALSE(fs::exists(temp / "x")) << bad;
    EXPECT_EQ(refused.Title, "") << bad;
    // CleanUp after a refused container has nothing to remove and must not throw.
    extractor.CleanUp();
  }
}

// A resource whose "Res" entry is missing or empty names no file: only it is
// skipped (by its size), the later ones land in their own files and the
// project loads.
TEST_F(ProjectExtractorTest, ResourceWithoutANameIsSkippedAndTheOthersUnpacked) {
  // The first pass leaves the Res2 line out, the second has it with nothing after the "=". Both
  // have to behave alike.
  for (std::string entry : {"", "Res2=\r\n"}) {
    const std::string header =
        "[Header]\r\nResCount=4\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\n" + entry + "Res3=after.bin\r\n";
    std::string saver = WriteSaver({TextBytes(header), file.Bytes(), Bytes{1, 2, 3}, Bytes{4, 5}});
    TProject loaded;
    TProjectExtractor extractor(loaded, Options());
    extractor.ExtractAndLoad(saver);
    EXPECT_EQ(loaded.Title, "Harbour") << entry;
    EXPECT_EQ(FilesIn(Folder()), (std::vector<std::string>{"ZQHeader.dat", "ZQTemp.zqp", "after.bin"})) << entry;
    EXPECT_EQ(ReadBytes(Folder() + "after.bin"), (Bytes{4, 5})) << entry;
    ASSERT_EQ(extractor.ExtractedFiles().size(), 4u);
    // The nameless resource keeps an empty place in the list, so the index still equals the
    // resource number and "after.bin" stays at 3.
    EXPECT_EQ(extractor.ExtractedFiles()[2], "");
    extractor.CleanUp();
    EXPECT_FALSE(fs::exists(Folder())) << entry;
  }
}

// A "ResCount" of two thousand million in a short header names nothing past
// its last "Res" key: the container unpacks as if it listed only those (a
// 94-byte saver of this kind took some 40 s).
TEST_F(ProjectExtractorTest, AHugeResCountPastTheNamesCostsNothing) {
  const std::string header = "[Header]\r\nResCount=2000000000\r\nRes0=ZQHeader.dat\r\nRes1=ZQTemp.zqp\r\n";
  std::string saver = WriteSaver({TextBytes(header), file.Bytes()});
  TProject loaded;
  TProjectExtractor extractor(loaded, Options());
  extractor.ExtractAndLoad(saver);
  EXPECT_EQ(loaded.Title, "Harbour");
  // The highest "Res" key is Res1, so the limit is 2 and the list gets two places instead of two
  // thousand million.
  EXPECT_EQ(extractor.ExtractedFiles().size(), 2u);
  EXPECT_EQ(FilesIn(Folder()), (std::vector<std::string>{"ZQHeader.dat", "ZQTemp.zqp"}));
  extractor.CleanUp();
}

TEST_F(ProjectExtractorTest, RefusesAPrivateFolderThatIsNotSafe) {
  std::string saver = WriteSaver({TextBytes(HeaderText({"ZQHeader.dat", "ZQTemp.zqp"})), file.Bytes()});
  // Without the final slash the path names the entry itself. With it, a link or a plain file could
  // not be created or removed under this name.
  const std::string folder = Folder().substr(0, Folder().size() - 1);
  fs::create_directory(dir / "elsewhere");

  struct Case {
    const char* Name;
    // Puts the unsuitable entry in place of the private folder. It runs before the extractor,
    // which then has to refuse what it finds.
    std::function<void()> Make;
    // A part of the expected message, so that a case refused for some other reason fails the test.
    const char* Reason;
  } cases[] = {
      {"link", [&] { fs::create_directory_symlink(dir / "elsewhere", folder); }, "symbolic link"},
      {"file", [&] { WriteText(folder, "x"); }, "not a directory"},
      {"open mode", [&] { ::mkdir(folder.c_str(), 0700), ::chmod(folder.c_str(), 0755); }, "mode"},
      {"other owner",
       [&] {
         ::mkdir(folder.c_str(), 0700);
         if (::chown(folder.c_str(), 65534, 65534) != 0) throw std::runtime_error("chown");
       },
       "another user"},
  };
  for (const auto& c : cases) {
    if (std::string(c.Name) == "other owner" && ::geteuid() != 0) continue;  // needs root to give it away
    c.Make();
    TProject refused;
    TProjectExtractor extractor(refused, Options());
    try {
      extractor.ExtractAndLoad(saver);
      ADD_FAILURE() << c.Name << " accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << c.Name << ": " << e.what();
    }
    // Shows for the link case that nothing was unpacked through the link into the folder it points
    // to.
    EXPECT_TRUE(FilesIn(dir / "elsewhere").empty()) << c.Name;
    EXPECT_EQ(refused.Title, "");
    // Clears the name for the next case. It removes a link but not its target, and throws for a
    // folder that is not empty, so files left by a refused run would show up here too.
    fs::remove(folder);
  }
}

TEST_F(ProjectExtractorTest, CleanUpReportsAFolderThatStillHoldsAFile) {
  std::string saver = WriteSaver({TextBytes(HeaderText({"ZQHeader.dat", "ZQTemp.zqp"})), file.Bytes()});
  TProjectExtractor extractor(project, Options());
  extractor.ExtractAndLoad(saver);
  WriteText(Folder() + "stray.txt", "x");
  EXPECT_THROW(extractor.CleanUp(), std::runtime_error);
  // The unpacked files are removed even though the folder cannot be; only the file that the
  // extractor did not write stays.
  EXPECT_EQ(FilesIn(Folder()), (std::vector<std::string>{"stray.txt"}));
  fs::remove(Folder() + "stray.txt");
  // A failed CleanUp can be repeated: once the stray file is gone, the second call removes the
  // folder.
  extractor.CleanUp();
  EXPECT_FALSE(fs::exists(Folder()));
}

namespace {

// The process's file size limit: a write past it fails (EFBIG) as a write to
// a full disk does, part of it written first. Restored when the object goes.
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &FSaved);
    // By default SIGXFSZ ends the process. Only when it is ignored does the write return EFBIG,
    // which the code under test can report.
    FHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FSaved;
    // Only the soft limit is lowered. A process without privileges may raise it again up to the
    // hard limit, which the destructor relies on; a lowered hard limit would stay.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FSaved);
    // The handler comes back after the limit, so that no write can meet the low limit with the
    // default action in force.
    std::signal(SIGXFSZ, FHandler);
  }
  // A copy would restore the limit and the handler a second time, possibly while another object's
  // limit is in force.
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
  rlimit FSaved{};
  void (*FHandler)(int) = SIG_DFL;
};

}  // namespace

// A write that fails at any step of the unpacking (the header, the project,
// the last resource) is an error naming that file and the reason, and takes
// every file unpacked so far and the private folder with it.
TEST_F(ProjectExtractorTest, AFailedWriteAtAnyStepLeavesNothingBehind) {
  const std::string header = HeaderText({"ZQHeader.dat", "ZQTemp.zqp", "sound0.wav"});
  const Bytes projectBytes = file.Bytes();
  // The limits below work only if the project is longer than the header. The limit applies to each
  // file and not to their sum, so a file is let through by being shorter than it.
  ASSERT_GT(projectBytes.size(), header.size() + 100);
  const std::string saver = WriteSaver({TextBytes(header), projectBytes, Bytes(20000, 's')});
  // Each limit lets the earlier files pass and stops the named one. With a header of 100 bytes and
  // a project of 1000 they would be 50, 550 and 1100: the header fails at 50, the project at 550,
  // and at 1100 only the 20000-byte sound is too long.
  const struct {
    const char* File;
    rlim_t Limit;
  } steps[] = {
      {"ZQHeader.dat", header.size() / 2},
      {"ZQTemp.zqp", (header.size() + projectBytes.size()) / 2},
      {"sound0.wav", projectBytes.size() + 100},
  };
  for (const auto& step : steps) {
    TProject failed;
    TProjectExtractor extractor(failed, Options());
    std::string message;
    {
      // The limit ends with this block, before the checks, so that it cannot disturb output the
      // test itself writes.
      TFileSizeLimit limit(step.Limit);
      try {
        extractor.ExtractAndLoad(saver);
      } catch (const std::runtime_error& e) {
        message = e.what();
      }
    }
    EXPECT_EQ(message, "cannot write \"" + Folder() + step.File + "\": " + std::strerror(EFBIG)) << step.File;
    EXPECT_TRUE(fs::is_empty(temp)) << step.File;
    // After a failure the extractor no longer names a folder, as the one it made has been removed.
    EXPECT_EQ(extractor.ExtractDir(), "");
  }
}

// The same on a real file system that fills up, as root: a tmpfs of 64 kB
// and a sound of 200 kB; then a file system full before the start, where the
// small header fails only when it is closed.
TEST_F(ProjectExtractorTest, AFullDiskIsAnErrorAndLeavesNothingBehind) {
  // The small file system takes the place of the temporary parent, so the private folder is on it.
  // The saver is written to dir, outside it, and does not use up its space.
  TFullDisk disk(temp.string(), 64);
  if (!disk.SkipReason().empty()) GTEST_SKIP() << disk.SkipReason();
  const std::string header = HeaderText({"ZQHeader.dat", "ZQTemp.zqp", "sound0.wav"});
  const std::string saver = WriteSaver({TextBytes(header), file.Bytes(), Bytes(200000, 's')});
  for (const char* failing : {"sound0.wav", "ZQHeader.dat"}) {
    // The first pass has room for the header and the project, and the sound runs out of space. For
    // the second pass the disk is filled beforehand, so even the first file fails.
    if (std::string(failing) == "ZQHeader.dat") disk.Fill("filler");
    TProject failed;
    TProjectExtractor extractor(failed, Options());
    try {
      extractor.ExtractAndLoad(saver);
      ADD_FAILURE() << "a full disk was taken for success";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "cannot write \"" + Folder() + failing + "\": No space left on device");
    }
    EXPECT_FALSE(fs::exists(Folder())) << failing;
  }
  // Only the file that filled the disk is left, so neither pass kept a file or folder of its own.
  EXPECT_EQ(FilesIn(temp.string()), (std::vector<std::string>{"filler"}));
}

TEST(SystemTempFolder, FollowsTheEnvironment) {
  const char* saved = std::getenv("TMPDIR");
  // The value is copied because changing the environment may invalidate the pointer that getenv
  // returned.
  std::string savedTmp = saved ? saved : "";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string savedRuntime = runtime ? runtime : "";

  ::setenv("TMPDIR", "/var/tmp/mine", 1);
  ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  // TMPDIR comes first, then XDG_RUNTIME_DIR, then "/tmp". The variables are removed one by one to
  // reach each step, and a slash is added to the value each time.
  EXPECT_EQ(SystemTempFolder(), "/var/tmp/mine/");
  ::unsetenv("TMPDIR");
  EXPECT_EQ(SystemTempFolder(), "/run/user/1000/");
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(SystemTempFolder(), "/tmp/");

  // Both variables are unset by now, so one that was not set before needs no restoring.
  if (saved) ::setenv("TMPDIR", savedTmp.c_str(), 1);
  if (runtime) ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
}
