/*
 * Turns the program path and arguments into a run mode and answers related questions about file
 * names. The constructor cuts the first argument to two upper-case characters, matches them
 * against the mode letters, and falls back on the program's own extension when none fits. The
 * static helpers work from their parameters alone and need no parsed command line.
 */
#include "startup/TCommandLine.h"

#include <array>
#include <cctype>

#include "os/OwnPath.h"
#include "platform/TIniDocument.h"

namespace velmora {

namespace {

std::string Upper(std::string text) {
  // toupper is undefined for negative values other than EOF, so bytes above 127 go through
  // unsigned char first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string TCommandLine::FileNameOf(const std::string& Path) {
  const size_t slash = Path.find_last_of(PathSeparators());
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

bool TCommandLine::WindowedByName(const std::string& ProgramPath, const std::vector<std::string>& Arguments) {
  const std::string first = Arguments.empty() ? std::string() : Arguments[0];
  return UpperExtension(first) != ".SCR" && UpperExtension(ProgramPath) == ".EXE";
}

std::string TCommandLine::ContainerFile(const std::string& OwnFile, const std::vector<std::string>& Arguments) {
  if (FileNameOf(OwnFile) == EngineFileName) return Arguments.empty() ? std::string() : Arguments[0];
  return OwnFile;
}

std::string TCommandLine::UpperExtension(const std::string& Path) {
  const size_t slash = Path.find_last_of(PathSeparators());
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = Path.find_last_of('.');
  // A dot before the file name belongs to a folder: "/a.b/saver" has its last dot at 2 and its
  // name at 5, so the result is empty.
  if (dot == std::string::npos || dot < nameStart) return {};
  return Upper(Path.substr(dot));
}

// "/X", "-X", or the whole first argument being the single letter X.
TCommandLine::TModeLetter TCommandLine::LetterOf(const std::string& FirstArgument, const std::string& ModeArgument) {
  struct TEntry {
    char Letter;
    TModeLetter Kind;
  };
  static constexpr std::array<TEntry, 4> Letters{{{'A', TModeLetter::mlPassword},
                                                  {'P', TModeLetter::mlPreview},
                                                  {'S', TModeLetter::mlSaver},
                                                  {'C', TModeLetter::mlConfig}}};
  for (const TEntry& e : Letters) {
    const bool prefixed = ModeArgument.size() == 2 && (ModeArgument[0] == '/' || ModeArgument[0] == '-') &&
                          ModeArgument[1] == e.Letter;
    // The single letter must be the whole argument: "s" matches, while "saver.scr" is cut to "SA"
    // and matches nothing. The size test comes first and also guarantees that ModeArgument has a
    // character at index 0.
    const bool bare = FirstArgument.size() == 1 && ModeArgument[0] == e.Letter;
    if (prefixed || bare) return e.Kind;
  }
  return TModeLetter::mlNone;
}

TCommandLine::TCommandLine(const std::string& ProgramPath, const std::vector<std::string>& Arguments) {
  const std::string first = Arguments.empty() ? std::string() : Arguments[0];
  FModeArgument = Upper(first.substr(0, 2));
  if (Arguments.size() > 1) FWindowArgument = Upper(Arguments[1]);
  FOwnExe = UpperExtension(ProgramPath) == ".EXE";

  switch (LetterOf(first, FModeArgument)) {
    case TModeLetter::mlPassword: FMode = TRunMode::rmPassword; return;
    case TModeLetter::mlPreview: FMode = TRunMode::rmPreview; return;
    case TModeLetter::mlSaver: FMode = TRunMode::rmSaver; return;
    // An .exe never reaches rmConfig: "/c" runs the saver there.
    case TModeLetter::mlConfig: FMode = FOwnExe ? TRunMode::rmSaver : TRunMode::rmConfig; return;
    case TModeLetter::mlNone: break;
  }
  // Without a mode letter, an .exe runs the saver whatever its argument is; other copies configure
  // only when the first argument is missing or empty.
  if (FOwnExe) FMode = TRunMode::rmSaver;
  else FMode = FModeArgument.empty() ? TRunMode::rmConfig : TRunMode::rmNothing;
}

std::optional<int32_t> TCommandLine::WindowHandle() const {
  return TIniDocument::ParseInteger(FWindowArgument);
}

}  // namespace velmora
