// The Windows forms of the os services, run under Wine: the instance lock as
// a named semaphore, the private folders under the temporary folder, the
// program's own path, atomic replacement, file facts, the clocks and large
// zeroed blocks.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "os/Clocks.h"
#include "os/CpuTime.h"
#include "os/FileAccess.h"
#include "os/LargeBuffer.h"
#include "os/OwnPath.h"
#include "os/PrivateFolder.h"
#include "os/TAtomicFile.h"
#include "os/TInstanceLock.h"

using namespace velmora;
using testsupport::TempDir;

namespace {

// The process id keeps two test runs at the same moment from meeting on one system-wide name.
// Within a run the same word gives the same name, so each use passes its own.
std::string UniqueName(const char* what) {
  return std::string("VelmoraTest") + what + std::to_string(::GetCurrentProcessId());
}

TEST(Win32InstanceLockTest, TheSemaphoreNameIsHeldUntilReleasedOrTheHolderGoes) {
  const std::string name = UniqueName("Lock");
  EXPECT_EQ(TInstanceLock::PathFor(name), name);  // the semaphore's own name, no folder
  TInstanceLock first, second;
  ASSERT_EQ(first.Acquire(name), TInstanceLock::TResult::lrAcquired);
  EXPECT_TRUE(first.Held());
  EXPECT_EQ(second.Acquire(name), TInstanceLock::TResult::lrHeld);
  EXPECT_FALSE(second.Held());
  first.Release();
  // The same object that was refused above now succeeds, so a failed Acquire leaves a lock fit for
  // another try.
  EXPECT_EQ(second.Acquire(name), TInstanceLock::TResult::lrAcquired);
  // An object of another kind under the name cannot be used as the lock.
  const std::string taken = UniqueName("Event");
  // Events and semaphores share one namespace of kernel object names. The handle stays open past
  // the Acquire below, because closing the last one would free the name.
  HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, taken.c_str());
  ASSERT_NE(event, nullptr);
  TInstanceLock third;
  EXPECT_EQ(third.Acquire(taken), TInstanceLock::TResult::lrUnavailable);
  ::CloseHandle(event);
}

TEST(Win32PrivateFolderTest, FoldersGoUnderTheSystemTemporaryFolder) {
  const std::string root = TempRoot();
  ASSERT_FALSE(root.empty());
  // The names below are joined straight onto the folder, so the separator has to be there already.
  EXPECT_EQ(root.back(), '\\');
  EXPECT_EQ(PathInfo(root).Kind, TFileKind::fkFolder);

  const std::string fresh = MakeFreshFolder(root);
  const std::string other = MakeFreshFolder(root);
  EXPECT_NE(fresh, other);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(fresh.rfind(root + "velmora-", 0), 0u) << fresh;
  EXPECT_EQ(PathInfo(fresh).Kind, TFileKind::fkFolder);

  const std::string named = fresh + "Lake.scr\\";
  MakePrivateFolder(named);
  MakePrivateFolder(named);  // an existing folder is accepted
  testsupport::WriteText(fresh + "file", "x");
  // Only a folder counts as already there; a regular file under the name is an error.
  EXPECT_THROW(MakePrivateFolder(fresh + "file"), std::runtime_error);
  std::filesystem::remove_all(fresh);
  std::filesystem::remove_all(other);
}

TEST(Win32OwnPathTest, TheExecutableNamesItself) {
  const std::filesystem::path self = ExecutablePath();
  // Tied to the name of the test program: renaming that target fails this line.
  EXPECT_EQ(self.filename().string(), "test_os.exe");
  EXPECT_EQ(PathInfo(self.string()).Kind, TFileKind::fkRegular);
}

TEST(Win32AtomicFileTest, ReplacesWholeAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string target = dir / "settings.ini";
  testsupport::WriteText(target, "old");
  for (const TFileAccess access : {TFileAccess::faShared, TFileAccess::faKeep, TFileAccess::faPrivate}) {
    TAtomicFile file(target, access);
    // Only the first pass, faShared, starts from "old". Its commit leaves "new", which the other
    // two passes then find before their own commits.
    file.Write(std::string_view("new"));
    // Until the commit the target keeps its old content.
    EXPECT_EQ(testsupport::ReadText(target), access == TFileAccess::faShared ? "old" : "new");
    file.Commit();
    EXPECT_EQ(testsupport::ReadText(target), "new");
  }
  {
    // Goes out of scope without a Commit, before the folder is listed, so neither never.ini nor a
    // temporary file may show up there.
    TAtomicFile dropped(dir / "never.ini");
    dropped.Write(std::string_view("half"));
  }
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    ++entries;
    EXPECT_EQ(entry.path().filename().string(), "settings.ini");
  }
  EXPECT_EQ(entries, 1);
  // The constructor itself reports the missing folder, before anything is written.
  EXPECT_THROW(TAtomicFile(dir / "no-such-folder\\x.ini"), std::runtime_error);
}

TEST(Win32FileAccessTest, KindsSizesAndReading) {
  TempDir dir;
  testsupport::WriteText(dir / "five", "12345");
  const TFileInfo info = PathInfo(dir / "five");
  EXPECT_EQ(info.Kind, TFileKind::fkRegular);
  EXPECT_EQ(info.Size, 5);
  EXPECT_EQ(PathInfo(dir.Path().string()).Kind, TFileKind::fkFolder);
  const TFileInfo missing = PathInfo(dir / "missing");
  EXPECT_EQ(missing.Kind, TFileKind::fkMissing);
  EXPECT_FALSE(missing.Error.empty());

  std::string error;
  std::FILE* file = OpenFileForReading(dir / "five", &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(OpenFileInfo(file).Size, 5);
  // Offset 3 from the start of "12345" is the fourth character, '4'.
  ASSERT_TRUE(SeekFile(file, 3, true));
  EXPECT_EQ(std::fgetc(file), '4');
  std::fclose(file);
  EXPECT_EQ(OpenFileForReading(dir / "missing", &error), nullptr);
  EXPECT_FALSE(error.empty());

  bool regular = false;
  // The flag starts false, so the true expected below must come from the call.
  std::FILE* out = CreateForWriting(dir / "out", regular);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(regular);
  std::fputs("abc", out);
  // Closing flushes the stream's buffer; read earlier, the file could still be empty.
  std::fclose(out);
  EXPECT_EQ(testsupport::ReadText(dir / "out"), "abc");
}

TEST(Win32ClocksTest, MonotonicTimeAdvancesAndTheTimeOfDayIsInRange) {
  const int64_t start = MonotonicMs();
  ::Sleep(30);
  const int64_t later = MonotonicMs();
  // Five milliseconds of slack for coarse clock ticks around the 30 ms sleep.
  EXPECT_GE(later - start, 25);
  const TWallTime now = LocalWallTime();
  // Seconds up to 61 pass, the room C's tm leaves for leap seconds.
  EXPECT_TRUE(now.Hour >= 0 && now.Hour < 24 && now.Minute >= 0 && now.Minute < 60 && now.Second >= 0 &&
              now.Second < 62 && now.Millisecond >= 0 && now.Millisecond < 1000);
  const double cpu = ThreadCpuMs();
  volatile double sink = 0;
  // Sleeping uses no CPU time, so the thread has to work here; the volatile sink keeps the loop
  // from being optimised away.
  for (int i = 0; i < 20000000; ++i) sink = sink + i * 0.5;
  EXPECT_GT(ThreadCpuMs(), cpu);
}

TEST(Win32LargeBufferTest, BlocksComeZeroedAlignedAndWritable) {
  for (const size_t bytes : {size_t(1), size_t(4096), (size_t(1) << 20) - 1, size_t(3) << 20}) {
    auto* block = static_cast<unsigned char*>(AllocateZeroed(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    // A step just under 4096 reads at least one byte in each whole 4096-byte stretch, at a
    // shifting offset: 0, 4093, 8186.
    for (size_t i = 0; i < bytes; i += 4093) ASSERT_EQ(block[i], 0) << i;
    block[bytes - 1] = 7;
    FreeZeroed(block);
  }
  FreeZeroed(nullptr);
  // A request for nothing gives null, which FreeZeroed accepts, so callers can free the result
  // without a check.
  EXPECT_EQ(AllocateZeroed(0), nullptr);
}

}  // namespace
