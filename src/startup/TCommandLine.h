#pragma once
// The screen-saver command line: which run mode a start asks for. Pure: it
// looks only at the arguments and the program's own path.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

enum class TRunMode {
  rmSaver,     // the saver window (full screen or windowed)
  rmPreview,   // a still picture into the host window given as window argument
  rmConfig,    // the configuration dialog
  rmPassword,  // the system's password change (no instance guard)
  rmNothing,   // an unknown argument to a screen-saver copy: end at once
};

class TCommandLine {
public:
  // ProgramPath: the program's own path (argv[0]); Arguments: the rest.
  TCommandLine(const std::string& ProgramPath, const std::vector<std::string>& Arguments);

  TRunMode Mode() const { return FMode; }
  // The first argument upper-cased and cut to two characters ("/C:123" -> "/C").
  const std::string& ModeArgument() const { return FModeArgument; }
  // The second argument upper-cased, as given; empty when there is none.
  const std::string& WindowArgument() const { return FWindowArgument; }
  // The window argument as a signed 32-bit number (decimal, or hexadecimal
  // after "0X" or "$"); nullopt when it is missing or not such a number.
  std::optional<int32_t> WindowHandle() const;
  // The own extension is ".EXE" (case ignored).
  bool OwnExtensionIsExe() const { return FOwnExe; }

  // The upper-cased extension of a path's file name, with its ".", or empty.
  static std::string UpperExtension(const std::string& Path);
  // The file name of a path, without its folder.
  static std::string FileNameOf(const std::string& Path);

  // The engine as shipped: it has no container of its own.
  static constexpr const char* EngineFileName = "StandAloneScr.exe";
  // The saver plays in an ordinary window when its first argument does not
  // end in ".scr" and the program's own extension is ".exe": a ".scr" copy
  // always runs full screen, a ".exe" copy windowed, and the engine as
  // shipped full screen only for a ".scr" file.
  static bool WindowedByName(const std::string& ProgramPath, const std::vector<std::string>& Arguments);
  // The file with the container: the first argument for the engine as
  // shipped (its own file name exactly "StandAloneScr.exe"), else OwnFile.
  static std::string ContainerFile(const std::string& OwnFile, const std::vector<std::string>& Arguments);

private:
  enum class TModeLetter { mlNone, mlPassword, mlPreview, mlSaver, mlConfig };
  static TModeLetter LetterOf(const std::string& FirstArgument, const std::string& ModeArgument);

  TRunMode FMode = TRunMode::rmNothing;
  std::string FModeArgument;
  std::string FWindowArgument;
  bool FOwnExe = false;
};

}  // namespace velmora
