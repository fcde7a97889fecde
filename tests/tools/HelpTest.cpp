// Every command people run, started as they start it: --help prints the usage
// on stdout and does nothing else; a wrong command line names the problem in
// one line on stderr, followed by the usage, and fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Runs the command-line programs through a shell and checks exit code, stdout, stderr and the
// folder they ran in. Two tables hold the cases, one for help and one for wrong command lines, and
// a test loops over each; a third test spells out its two runs itself. Each run passes through
// RunIn, which starts the program inside a temporary folder and hands back a TRun. The folder must
// still be empty afterwards, so RunIn keeps its own stderr file outside it.
struct TRun {
  int ExitCode;
  std::string Out, Err;
};

// Runs PROGRAM ARGS in the empty folder DIR. PROGRAM is a built program's
// name or a path under the source folder.
TRun RunIn(const TempDir& dir, const std::string& program, const std::string& args) {
  // The build folder is taken from where the tool lies, so the other built programs must lie
  // beside it.
  const fs::path build = fs::path(ToolPath()).parent_path();
  // A slash in the name decides: "scripts/install-deps.sh" is looked up under the source folder,
  // "velmora-play" in the build folder.
  const fs::path path = program.find('/') == std::string::npos ? build / program : fs::path(VELMORA_SOURCE_DIR) / program;
  // A sibling of the folder, named after it with ".stderr" added. Inside the folder it would make
  // FolderIsEmpty fail for every program.
  const std::string err = (dir.Path().parent_path() / (dir.Path().filename().string() + ".stderr")).string();
  // The paths stand in single quotes, so they must not contain one. The arguments are unquoted so
  // that the shell splits them into words; an empty string passes no argument at all. Without
  // DISPLAY no default X display is named, and stdin from /dev/null gives end of file at once
  // instead of waiting for input.
  CommandResult r = Run("cd '" + dir.Path().string() + "' && env -u DISPLAY BUILD='" + build.string() + "' '" +
                        path.string() + "' " + args + " 2>'" + err + "' </dev/null");
  std::vector<uint8_t> e = ReadBytes(err);
  // Removed only after its bytes are read, so no run leaves a file beside the folder.
  fs::remove(err);
  return {r.ExitCode, r.Output, std::string(e.begin(), e.end())};
}

// Hidden files and subfolders count as content too; anything written outside the folder goes
// unnoticed here.
bool FolderIsEmpty(const TempDir& dir) { return fs::is_empty(dir.Path()); }

struct THelpCase {
  const char* Program;
  // Shell text pasted in as it stands, so quoting and special characters take effect.
  const char* Args;
  const char* UsageLine;  // the start of the line that must be on stdout
};

// Arguments that would write into the folder come before --help: nothing is written.
const THelpCase HelpCases[] = {
    {"velmora-tool", "--help", "Usage: velmora-tool COMMAND"},
    {"velmora-tool", "info --help", "Usage: velmora-tool info"},
    {"velmora-tool", "render in.zqp --frames 2 --out frames --help", "Usage: velmora-tool render"},
    {"velmora-tool", "bench in.zqp -h", "Usage: velmora-tool bench"},
    {"velmora-tool", "install Lake.scr --help", "Usage: velmora-tool install"},
    {"velmora-tool", "uninstall --help", "Usage: velmora-tool uninstall"},
    {"velmora-tool", "configure Lake.scr --help", "Usage: velmora-tool configure"},
    {"velmora-play", "--configure Lake.scr --help", "Usage: velmora-play"},
    {"velmora-tool", "make-project scene.ini --out out.zqp --help", "Usage: velmora-tool make-project"},
    {"velmora-tool", "pack p.zqp --out out.scr --help", "Usage: velmora-tool pack"},
    {"velmora-tool", "extract s.scr --out res --help", "Usage: velmora-tool extract"},
    {"velmora-tool", "thumbnail s.scr out.png --help", "Usage: velmora-tool thumbnail"},
    {"velmora-play", "--help", "Usage: velmora-play"},
    {"StandAloneScr.exe", "--help", "Usage: StandAloneScr.exe /S"},
    {"velmora-demo-scene", "--help", "Usage: velmora-demo-scene OUTDIR"},
    {"scripts/install-deps.sh", "--help", "Usage: scripts/install-deps.sh"},
    {"scripts/measure-saver.sh", "--help", "Usage: scripts/measure-saver.sh"},
    {"scripts/measure-render-memory.sh", "--help", "Usage: scripts/measure-render-memory.sh"},
    {"scripts/make-largest-saver.py", "out.scr --help", "Usage: make-largest-saver.py"},
};

TEST(HelpTest, EveryCommandPrintsItsUsageOnStdoutAndDoesNothingElse) {
  for (const THelpCase& c : HelpCases) {
    const std::string what = std::string(c.Program) + " " + c.Args;
    // A new folder for each case, so that a file left by one command is not blamed on the next.
    TempDir dir;
    TRun r = RunIn(dir, c.Program, c.Args);
    EXPECT_EQ(r.ExitCode, 0) << what << "\n" << r.Err;
    // With start position 0, rfind can match only at the very beginning, so 0 means that stdout
    // starts with the usage line; text printed before it gives npos.
    EXPECT_EQ(r.Out.rfind(c.UsageLine, 0), 0u) << what << "\n" << r.Out;
    EXPECT_EQ(r.Err, "") << what;
    EXPECT_TRUE(FolderIsEmpty(dir)) << what;
  }
}

struct TErrorCase {
  const char* Program;
  const char* Args;
  // Compared in full, without its newline, unlike UsageLine, which is only a prefix.
  const char* Problem;  // the first line of stderr
};

// The files named here, such as in.zqp, do not exist in the empty folder, so the expected messages
// also require the command line to be judged before a file is opened.
const TErrorCase ErrorCases[] = {
    {"velmora-tool", "", "velmora-tool: COMMAND is missing"},
    {"velmora-tool", "info --bogus in.zqp", "velmora-tool info: unknown option --bogus"},
    {"velmora-tool", "info", "velmora-tool info: FILE is missing"},
    {"velmora-tool", "render in.zqp --out frames --frames", "velmora-tool render: --frames needs a count from 0 to 1000000"},
    {"velmora-tool", "render in.zqp --frames 2", "velmora-tool render: --out is missing"},
    {"velmora-tool", "bench in.zqp --size", "velmora-tool bench: --size needs WxH"},
    {"velmora-tool", "bench --fast in.zqp", "velmora-tool bench: unknown option --fast"},
    {"velmora-tool", "install", "velmora-tool install: SAVER is missing"},
    {"velmora-tool", "uninstall --all", "velmora-tool uninstall: unknown option --all"},
    {"velmora-tool", "make-project scene.ini", "velmora-tool make-project: --out is missing"},
    {"velmora-tool", "pack p.zqp --out", "velmora-tool pack: --out needs a file name"},
    {"velmora-tool", "extract s.scr --out res --quiet", "velmora-tool extract: unknown option --quiet"},
    {"velmora-tool", "thumbnail s.scr", "velmora-tool thumbnail: OUT.png is missing"},
    {"velmora-tool", "thumbnail s.scr out.png --size 0", "velmora-tool thumbnail: --size needs a number from 1 to 4096"},
    {"velmora-tool", "thumbnail s.scr out.png extra.png", "velmora-tool thumbnail: more than FILE and OUT.png"},
    {"velmora-play", "", "velmora-play: FILE is missing"},
    {"velmora-play", "Lake.scr --window-id", "velmora-play: --window-id needs a window number"},
    {"velmora-play", "--fullscreen Lake.scr", "velmora-play: unknown option --fullscreen"},
    {"velmora-demo-scene", "", "velmora-demo-scene: OUTDIR is missing"},
    {"velmora-demo-scene", "--out", "velmora-demo-scene: unknown option --out"},
    {"scripts/install-deps.sh", "--yes", "install-deps.sh: unknown argument --yes"},
    {"scripts/measure-saver.sh", "--quick", "measure-saver.sh: expected at most one whole number of SECONDS, got: --quick"},
    {"scripts/measure-render-memory.sh", "3 big", "measure-render-memory.sh: not a positive number: big"},
    {"scripts/make-largest-saver.py", "out.scr --side 64", "make-largest-saver.py: too many arguments"},
};

// The checks are EXPECTs, so a failing case does not stop the loop and one run reports all wrong
// messages.
TEST(HelpTest, AWrongCommandLineNamesTheProblemThenTheUsageAndFails) {
  for (const TErrorCase& c : ErrorCases) {
    const std::string what = std::string(c.Program) + " " + c.Args;
    TempDir dir;
    TRun r = RunIn(dir, c.Program, c.Args);
    EXPECT_EQ(r.ExitCode, 2) << what;
    EXPECT_EQ(r.Out, "") << what;
    // If stderr has no newline, find gives npos and substr takes the whole text.
    EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), c.Problem) << what << "\n" << r.Err;
    // The leading newline demands that the usage starts a line of its own after the problem, as in
    // "velmora-tool info: FILE is missing", then "Usage: ".
    EXPECT_NE(r.Err.find("\nUsage: "), std::string::npos) << what << "\n" << r.Err;
    EXPECT_TRUE(FolderIsEmpty(dir)) << what;
  }
}

// An unknown command is one line that points to --help, not the whole usage;
// --version prints the program's name and version.
TEST(HelpTest, UnknownCommandIsOneLineAndVersionIsPrinted) {
  // Both runs share this folder, so the check at the end covers them together.
  TempDir dir;
  TRun unknown = RunIn(dir, "velmora-tool", "frobnicate");
  EXPECT_EQ(unknown.ExitCode, 2);
  EXPECT_EQ(unknown.Out, "");
  // The whole of stderr is compared, final newline included, so a usage text after the message
  // would fail.
  EXPECT_EQ(unknown.Err, "velmora-tool: unknown command 'frobnicate' (velmora-tool --help lists the commands)\n");
  TRun version = RunIn(dir, "velmora-tool", "--version");
  EXPECT_EQ(version.ExitCode, 0) << version.Err;
  EXPECT_EQ(version.Out, "velmora-tool 1.0.0\n");
  EXPECT_EQ(version.Err, "");
  EXPECT_TRUE(FolderIsEmpty(dir));
}

}  // namespace
