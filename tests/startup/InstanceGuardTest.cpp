#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "startup/TInstanceGuard.h"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

// Points the guard's runtime folder at a test folder for the test's life.
class InstanceGuardTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old) saved = old;
    hadOld = old != nullptr;
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  }
  void TearDown() override {
    if (hadOld) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }

  // A child process that takes the guard, reports through a pipe, and waits.
  pid_t StartHolder() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      TInstanceGuard guard;
      char result = guard.Acquire() == TInstanceGuard::TResult::grAcquired ? 'y' : 'n';
      (void)!write(fds[1], &result, 1);
      for (;;) pause();
    }
    close(fds[1]);
    char result = 0;
    EXPECT_EQ(read(fds[0], &result, 1), 1);
    close(fds[0]);
    EXPECT_EQ(result, 'y');
    return pid;
  }

  testsupport::TempDir dir;
  std::string saved;
  bool hadOld = false;
};

TEST_F(InstanceGuardTest, SecondHolderIsRefusedUntilTheFirstIsKilled) {
  EXPECT_EQ(TInstanceGuard::LockFilePath(), (dir.Path() / TInstanceGuard::LockName).string());
  const pid_t holder = StartHolder();
  TInstanceGuard second;
  EXPECT_EQ(second.Acquire(), TInstanceGuard::TResult::grAlreadyRunning);
  EXPECT_FALSE(second.Held());

  ASSERT_EQ(kill(holder, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  // The killed holder's file stays behind and is simply locked again.
  EXPECT_TRUE(fs::exists(TInstanceGuard::LockFilePath()));
  EXPECT_EQ(second.Acquire(), TInstanceGuard::TResult::grAcquired);
  EXPECT_TRUE(second.Held());
  second.Release();
  EXPECT_FALSE(fs::exists(TInstanceGuard::LockFilePath()));
}

// A start that opened the file just before its holder removed it must not
// take the guard on the removed file while a third start holds the new one.
TEST_F(InstanceGuardTest, ALockOnARemovedFileIsNotTheGuard) {
  const std::string path = TInstanceGuard::LockFilePath();
  TInstanceGuard first;
  ASSERT_EQ(first.Acquire(), TInstanceGuard::TResult::grAcquired);
  const int stale = open(path.c_str(), O_RDWR);  // the file as a slow start saw it
  ASSERT_GE(stale, 0);
  first.Release();
  TInstanceGuard third;
  ASSERT_EQ(third.Acquire(), TInstanceGuard::TResult::grAcquired);
  EXPECT_EQ(flock(stale, LOCK_EX | LOCK_NB), 0);  // nothing holds the removed file
  TInstanceGuard late;
  EXPECT_EQ(late.Acquire(), TInstanceGuard::TResult::grAlreadyRunning);
  close(stale);
}

// A program the holder starts (a helper, a message box's process) never
// holds the guard: once the holder is gone, the guard is free though that
// program runs on.
TEST_F(InstanceGuardTest, AProgramTheHolderStartsDoesNotHoldTheGuard) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    close(fds[0]);
    TInstanceGuard guard;
    const bool held = guard.Acquire() == TInstanceGuard::TResult::grAcquired;
    // The end of this pipe closes when the program has replaced the child.
    int started[2];
    if (pipe2(started, O_CLOEXEC) != 0) _exit(1);
    const pid_t program = fork();
    if (program == 0) {
      execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(started[1]);
    char none = 0;
    (void)!read(started[0], &none, 1);
    const int32_t report[2] = {held ? 1 : 0, program};
    (void)!write(fds[1], report, sizeof(report));
    for (;;) pause();
  }
  close(fds[1]);
  int32_t report[2] = {0, 0};
  ASSERT_EQ(read(fds[0], report, sizeof(report)), static_cast<ssize_t>(sizeof(report)));
  close(fds[0]);
  EXPECT_EQ(report[0], 1);
  ASSERT_GT(report[1], 0);
  ASSERT_EQ(kill(holder, SIGKILL), 0);
  ASSERT_EQ(waitpid(holder, nullptr, 0), holder);

  TInstanceGuard next;
  EXPECT_EQ(next.Acquire(), TInstanceGuard::TResult::grAcquired);
  kill(report[1], SIGKILL);  // orphaned: the system collects it
}

TEST_F(InstanceGuardTest, ReleaseLetsTheNextStartIn) {
  TInstanceGuard first, second;
  ASSERT_EQ(first.Acquire(), TInstanceGuard::TResult::grAcquired);
  // flock locks belong to the open file: a second open in the same process is refused too.
  EXPECT_EQ(second.Acquire(), TInstanceGuard::TResult::grAlreadyRunning);
  first.Release();
  EXPECT_EQ(second.Acquire(), TInstanceGuard::TResult::grAcquired);
}

TEST_F(InstanceGuardTest, LinkInPlaceOfTheLockFileIsNotFollowed) {
  const fs::path target = dir.Path() / "elsewhere";
  fs::create_symlink(target, dir.Path() / TInstanceGuard::LockName);
  TInstanceGuard guard;
  EXPECT_EQ(guard.Acquire(), TInstanceGuard::TResult::grUnavailable);
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(InstanceGuardTest, WithoutRuntimeFolderTheTempNameCarriesTheUserId) {
  unsetenv("XDG_RUNTIME_DIR");
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string savedTmp = oldTmp ? oldTmp : "";
  setenv("TMPDIR", dir.Path().c_str(), 1);
  std::string lockName = TInstanceGuard::LockName;
  lockName += "-" + std::to_string(getuid());
  const std::string expected = (dir.Path() / lockName).string();
  EXPECT_EQ(TInstanceGuard::LockFilePath(), expected);
  {
    TInstanceGuard guard;
    EXPECT_EQ(guard.Acquire(), TInstanceGuard::TResult::grAcquired);
    struct stat st{};
    ASSERT_EQ(stat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(fs::exists(expected));  // an orderly end leaves nothing in the temporary folder
  if (oldTmp) setenv("TMPDIR", savedTmp.c_str(), 1);
  else unsetenv("TMPDIR");
}

}  // namespace
