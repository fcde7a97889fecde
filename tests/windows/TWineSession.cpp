/*
 * Boots a Wine prefix on an X server and runs commands and programs in it. The constructor builds
 * one environment map out of the X session's variables and Wine's own, and both Run, which goes
 * through a shell, and Start, which makes a TProcess, hand that map on. The X server has to start
 * first because the map begins with its environment, and Stop ends the wineserver while the
 * display is still there.
 */
#include "TWineSession.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "TestSupport.h"

namespace testsupport {

namespace {

bool Installed(const std::string& program) {
  return Run("command -v " + program + " >/dev/null 2>&1").ExitCode == 0;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

std::string TWineSession::Missing(const std::vector<std::filesystem::path>& files) {
  for (const std::filesystem::path& file : files)
    if (!std::filesystem::exists(file)) return "no " + file.string() + " (make windows builds it)";
  for (const char* program : {"wine", "wineboot", "wineserver", "Xvfb", "xdotool", "/usr/bin/import"})
    if (!Installed(program)) return std::string(program) + " is not installed (scripts/install-deps.sh --windows)";
  return {};
}

bool TWineSession::Required() {
  const char* value = std::getenv("VELMORA_REQUIRE_WINDOWS");
  return value && std::string(value) == "1";
}

TWineSession::TWineSession(int width, int height, bool windowManager, const std::filesystem::path& folder)
    : FPrefix(folder / "prefix") {
  FX = std::make_unique<TXSession>(width, height, windowManager, folder.string());
  FEnv = FX->Env();
  FEnv["WINEPREFIX"] = FPrefix.string();
  FEnv["WINEDEBUG"] = "-all";
  // An empty load order disables both DLLs, so wineboot does not stop to offer installing Mono and
  // Gecko.
  FEnv["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
  // A constructor that throws gets no destructor call: stop what started here.
  try {
    if (Run("wineboot -i") != 0) throw std::runtime_error("the Wine prefix did not start in " + FPrefix.string());
    if (Run("wine reg add 'HKCU\\Software\\Wine\\X11 Driver' /v Managed /d N /f") != 0)
      throw std::runtime_error("the X11 driver's Managed setting could not be written");
  } catch (...) {
    Stop();
    throw;
  }
}

TWineSession::~TWineSession() { Stop(); }

void TWineSession::Stop() {
  // FX is empty once the session has been stopped, so a repeated call does nothing.
  if (!FX) return;
  Run("wineserver -k");
  // The -k before only tells the server to end; -w returns when it has gone.
  Run("wineserver -w");
  FX.reset();
}

int TWineSession::Run(const std::string& command) const {
  std::string line;
  // The shell applies assignments written before a command to that one simple command, so in "a;
  // b" only a would see them.
  for (const auto& [name, value] : FEnv) line += name + "=" + Quoted(value) + " ";
  return testsupport::Run(line + command + " >/dev/null 2>&1").ExitCode;
}

std::unique_ptr<TProcess> TWineSession::Start(const std::vector<std::string>& argv, const std::string& log) const {
  std::vector<std::string> line{"wine"};
  line.insert(line.end(), argv.begin(), argv.end());
  return std::make_unique<TProcess>(line, FEnv, log);
}

std::filesystem::path TWineSession::TempFolder() const {
  const passwd* user = ::getpwuid(::getuid());
  return FPrefix / "drive_c" / "users" / (user ? user->pw_name : "root") / "Temp";
}

std::vector<std::string> TWineSession::TempEntries() const {
  std::vector<std::string> names;
  // With an error code given, a folder that cannot be opened yields the end iterator and so an
  // empty list.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(TempFolder(), ignored))
    names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace testsupport
