/*
 * Takes one scene from a container or bare project file to rendered frames, and clears away what
 * it unpacked. Opening fills FProject, Reshape scales its pictures, Start hands it to the engine,
 * and each Frame renders, collects the changed rectangles and starts the sounds that are due.
 * FExtractor exists only after opening a container; without it there is no music, and Stop and
 * CleanUp delete no files. The engine borrows the project's pictures, so it goes before they do.
 * Frame, Presentation and Screen need the engine that Start makes.
 */
#include "scene/TSceneRunner.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "objects/TAnimObjects.h"
#include "project/CommonConst.h"
#include "os/TSignalHold.h"
#include "scene/FrameLayout.h"
#include "scene/ProjectFolder.h"
#include "startup/ResourceContainer.h"
#include "startup/TempFolders.h"

namespace velmora {

namespace {

// A file shorter than the magic fails the read and so counts as no project.
bool StartsWithProjectMagic(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  char head[sizeof(ProjectMagic) - 1] = {};
  return in.read(head, sizeof(head)) && std::string(head, sizeof(head)) == ProjectMagic;
}

bool HoldsContainer(const std::string& fileName) {
  int64_t offset = 0;
  int32_t count = 0;
  return FindContainer(fileName, offset, count);
}

const std::string NoText;

}  // namespace

// Members initialise in the order of their declaration: FOptions must stay declared before FClock
// and FObjectSeeds, which read it and not the parameter already moved from. The xor gives the
// object seeds another starting value than FRandom has under the same seed.
TSceneRunner::TSceneRunner(TOptions Options)
    : FOptions(std::move(Options)),
      FClock(FOptions.Clock ? *FOptions.Clock : TSystemClock::Instance()),
      FObjectSeeds(FOptions.Seed.value_or(0) ^ 0x5EEDF00Du) {
  FRandom.Seed(FOptions.Seed ? *FOptions.Seed : TRandom::ClockSeed());
  // Ticks64 counts from here, so the widened tick starts near zero.
  FLastTicks = FClock.Ticks();
  MakeProject();
}

TSceneRunner::~TSceneRunner() {
  try {
    Close();
  } catch (...) {
  }
}

// The objects tell their messages once the project is unpacked. Under a seed
// every object list the project makes is stepped by hand on the clock, its
// seeds drawn from one generator in list order.
void TSceneRunner::MakeProject() {
  // The flag is looked at for each message, not when the notifier is made, so this one notifier is
  // silent during Open and speaks afterwards.
  TNotifier tell = [this](const std::string& message) {
    if (FTellObjects && FOptions.Notifier) FOptions.Notifier(message);
  };
  TProject::TObjectsSetup setup;
  // Without a seed the setup stays empty, and Frame leaves the objects' stepping alone.
  if (FOptions.Seed) {
    setup = [this, tell](TAnimObjects& objects) {
      objects.SetNotifier(tell);
      objects.SetClock(FClock);
      objects.SetSeedSource([this] { return static_cast<uint32_t>(FObjectSeeds.Random(0x7FFFFFFF)); });
      objects.SetManualStepping(true, FClock.Ticks());
    };
  }
  FProject = std::make_unique<TProject>(tell, setup);
}

// ---- Open --------------------------------------------------------------------

void TSceneRunner::Open(const std::string& FileName) {
  // Tried first, so that a file that cannot be opened is not reported as one without a saver
  // inside.
  if (!std::ifstream(FileName, std::ios::binary)) throw std::runtime_error(FileName + ": cannot open the file");
  FTellObjects = false;
  // With AcceptProjectFile a file that is neither kind also goes to OpenProjectFile, and the error
  // then tells what the project reader found.
  if (FOptions.AcceptProjectFile && (StartsWithProjectMagic(FileName) || !HoldsContainer(FileName)))
    OpenProjectFile(FileName);
  else
    OpenContainer(FileName);
  FTellObjects = true;
  if (!FOptions.RequireWholeProject) return;
  // A bare project has no extractor and skips this check. When either check throws, the unpacked
  // files stay until Close or the destructor.
  if (FExtractor && FExtractor->ProjectFile().empty())
    throw std::runtime_error(FileName + ": the container names no project file");
  if (!FProject->LoadError().empty()) throw std::runtime_error(FileName + ": " + FProject->LoadError());
}

void TSceneRunner::OpenContainer(const std::string& FileName) {
  if (!HoldsContainer(FileName)) throw std::runtime_error(FileName + ": no saver inside this file");
  TProjectExtractor::TOptions unpacking;
  unpacking.ReadMusicKeys = FOptions.ReadMusicKeys;
  unpacking.ProgramFileName = FOptions.ProgramFileName;
  unpacking.TempFolder = FOptions.TempFolder;
  // Held in the member before unpacking starts, so that CleanUp still has it after a failure.
  FExtractor = std::make_unique<TProjectExtractor>(*FProject, unpacking);
  try {
    FExtractor->ExtractAndLoad(FileName);
  } catch (const std::exception& e) {
    throw std::runtime_error(FileName + ": " + e.what());
  }
}

// As for a saver: the stored names are looked for beside the project right
// after reading, so only what goes wrong after that is told.
void TSceneRunner::OpenProjectFile(const std::string& FileName) {
  // A false return is an error here even without RequireWholeProject.
  if (!FProject->LoadFromFile(FileName)) throw std::runtime_error(FileName + ": " + FProject->LoadError());
  FindPicturesBesideProject(*FProject, FileName);
}

void TSceneRunner::OpenProjectOnly(const std::string& FileName) {
  const std::string programName =
      FOptions.ProgramFileName.empty() ? CurrentProgramFileName() : FOptions.ProgramFileName;
  const std::string tempFolder = FOptions.TempFolder.empty() ? SystemTempFolder() : FOptions.TempFolder;
  std::string folder = TProjectExtractor::PrivateFolder(tempFolder, programName);
  folder.pop_back();
  // Lives to the end of the function, so it spans the folder's creation and its removal.
  TSignalHold hold;
  EnsurePrivateFolder(folder);
  const std::string file = folder + "/" + PreviewFileName;
  // The removals report into this instead of throwing, so a leftover never hides the real error.
  std::error_code ignored;
  try {
    ExtractResources(FileName, {"", file});
  } catch (const std::exception& e) {
    // The file that could not be written is gone already; so goes the folder.
    std::filesystem::remove(folder, ignored);
    throw std::runtime_error(FileName + ": " + e.what());
  }
  // The result is not looked at: a problem stays in LoadError(), and the file is removed either
  // way. FExtractor stays null on this path, so a later Start plays no music.
  FProject->LoadFromFile(file);
  std::filesystem::remove(file, ignored);
  // Stays when something else of this program is in it.
  std::filesystem::remove(folder, ignored);
}

// ---- Settings and output -------------------------------------------------------

void TSceneRunner::SetSettings(const TSceneSettings& Settings) { FSettings = Settings; }

// Stored as well as applied, because Start sets the speed from FSettings again. A later
// SetSettings replaces it, so a host that uses both calls this one last.
void TSceneRunner::SetSpeed(int32_t Percent) {
  FSettings.Speed = Percent;
  if (FProject) FProject->SetSpeed(Percent);
}

void TSceneRunner::Reshape(TOutputKind Kind, int Width, int Height) {
  // The old output's memory is still there; the host points the engine at
  // the new one when the frame covers it.
  RenderInto(nullptr);
  // The rectangles of the last frame were in the old output's coordinates and mean nothing in the
  // new one.
  FDamageAll = true;
  FKind = Kind;
  FWidth = Width;
  FHeight = Height;
  switch (Kind) {
    case TOutputKind::okPicture:
      return;
    case TOutputKind::okWindowed:
      // Later sizes only stretch the frame: it keeps the picture's own size.
      FScreen.SetSize(Width, Height);
      // The flag is set even when Stretch is off, so turning Stretch on later does not scale the
      // project in a window.
      if (FScaledOnce) return;
      FScaledOnce = true;
      if (FSettings.Stretch)
        FProject->ScaleToSize(FSettings.Proportional, FProject->Background.Width(), FProject->Background.Height());
      return;
    case TOutputKind::okFullScreen:
      break;
  }
  // The engine borrows the pictures: it goes first, and starts again after.
  const bool running = FEngine != nullptr;
  FEngine.reset();
  ScaleToOutput();
  // Only the engine starts again; the music and the sound schedule run on undisturbed.
  if (running) StartEngine();
}

// Always from the pictures as loaded, so that sizes never compound.
void TSceneRunner::ScaleToOutput() {
  if (!FSettings.Stretch) return;
  // The first call keeps copies, later ones restore them before scaling. An 800x600 picture shown
  // at 1920x1080 and then at 1280x720 is scaled from 800x600 both times, not from the enlarged
  // one. The copies are taken from the project as it is at that moment, so it must have been read
  // by then.
  if (!FKeptUnscaled) {
    FKeptUnscaled = true;
    FUnscaledBackground = FProject->Background;
    FUnscaledMask = FProject->AreaMask;
    FUnscaledWaves = FProject->WaveParams;
  } else {
    FProject->Background = FUnscaledBackground;
    FProject->AreaMask = FUnscaledMask;
    FProject->WaveParams = FUnscaledWaves;
  }
  FProject->ScaleToSize(FSettings.Proportional, FWidth, FHeight);
}

// ---- Start and frames ------------------------------------------------------------

bool TSceneRunner::Start() {
  // The answer is dropped: a music file that does not play leaves the scene without music but
  // running.
  if (FOptions.Audio && FSettings.Music && FExtractor) FOptions.Audio->PlayMusic(MusicFile(), MusicVolume());
  if (FSettings.Speed) FProject->SetSpeed(*FSettings.Speed);
  StartEngine();
  if (!FOptions.Audio || !FSettings.Sound) return true;
  StartSounds();
  // The first round starts the sounds due at once; its false, the host having closed, becomes
  // Start's own.
  return UpdateSounds();
}

// The clock as the settings ask, never in a window; the weather on.
void TSceneRunner::StartEngine() {
  FDamageAll = true;
  if (!FEngine) FEngine = std::make_unique<TAnimEngine>(FClock, FOptions.Seed);
  TAnimEngine::TStartOptions options;
  options.Threads = FOptions.Threads;
  // A picture output shows the clock too when the settings ask for it, so a host that wants none
  // clears ShowClock.
  options.ShowClock = FKind != TOutputKind::okWindowed && FSettings.ShowClock;
  options.ClockPos = FSettings.ClockPos;
  FEngine->Start(*FProject, options);
}

bool TSceneRunner::Frame() {
  // Taken before any work, so that RestOfPeriod counts the stepping, rendering and sound starts as
  // part of the period.
  FFrameStart = FClock.Ticks();
  if (FOptions.Seed && FProject->Objects) FProject->Objects->AdvanceTo(FClock.Ticks());
  FEngine->RenderFrame();
  // Comes before the sounds, so Damage() describes this frame even when the host closes during a
  // sound's start.
  TakeDamage();
  return UpdateSounds();
}

// The engine's damage moved to where the frame is shown and clipped to the
// output.
void TSceneRunner::TakeDamage() {
  FDamage.clear();
  const TBitmap32& frame = FEngine->OutputBitmap();
  // A picture is shown unscaled, so its own size is the limit and not the size given to Reshape.
  const bool picture = FKind == TOutputKind::okPicture;
  const int width = picture ? frame.Width() : FWidth;
  const int height = picture ? frame.Height() : FHeight;
  if (FDamageAll || FKind == TOutputKind::okWindowed) {
    FDamage.push_back(TRect{0, 0, width, height});
    FDamageAll = false;
    return;
  }
  TFrameOffset at;
  if (FKind == TOutputKind::okFullScreen)
    at = FullScreenOffset(FWidth, FHeight, frame.Width(), frame.Height(), FSettings.Stretch, FSettings.Proportional);
  for (const TRect& r : FEngine->Damage()) {
    // With an offset of (-100, 0) a rectangle from column 90 to 110 becomes -10 to 10 and is cut
    // to 0 to 10. One wholly outside ends up with its right edge not beyond its left and is
    // dropped below.
    const TRect moved{std::max(0, r.Left + at.X), std::max(0, r.Top + at.Y), std::min(width, r.Right + at.X),
                      std::min(height, r.Bottom + at.Y)};
    if (!moved.Empty()) FDamage.push_back(moved);
  }
  MergeDamage();
}

// Each band of rows gets the one rectangle around what is damaged in it;
// neighbouring bands of the same columns become one.
void TSceneRunner::MergeDamage() {
  constexpr size_t FewRects = 8;
  constexpr int BandRows = 64;
  // Up to eight rectangles are passed on as they are, overlapping or not.
  if (FDamage.size() <= FewRects) return;
  const TBitmap32& frame = FEngine->OutputBitmap();
  const int height = FKind == TOutputKind::okPicture ? frame.Height() : FHeight;
  // Rounded up so that a partial last band counts: 1080 rows give 17 bands, the last starting at
  // row 1024. An empty rectangle marks a band without damage.
  FBands.assign(size_t((height + BandRows - 1) / BandRows), TRect{});
  for (const TRect& r : FDamage) {
    // A rectangle is cut at the band borders: rows 50 to 130 give 50 to 64, 64 to 128 and 128 to
    // 130. The index stays inside FBands because TakeDamage has already clipped to the same
    // height.
    for (int band = r.Top / BandRows; band * BandRows < r.Bottom; ++band) {
      const TRect part{r.Left, std::max(r.Top, band * BandRows), r.Right, std::min(r.Bottom, (band + 1) * BandRows)};
      TRect& b = FBands[size_t(band)];
      b = b.Empty() ? part
                    : TRect{std::min(b.Left, part.Left), std::min(b.Top, part.Top), std::max(b.Right, part.Right),
                            std::max(b.Bottom, part.Bottom)};
    }
  }
  FDamage.clear();
  for (const TRect& b : FBands) {
    if (b.Empty()) continue;
    TRect* last = FDamage.empty() ? nullptr : &FDamage.back();
    // Joined only when the columns match and the rows touch: columns 10 to 40 with rows 50 to 64
    // and 64 to 128 become one rectangle of rows 50 to 128.
    if (last && last->Left == b.Left && last->Right == b.Right && last->Bottom == b.Top)
      last->Bottom = b.Bottom;
    else
      FDamage.push_back(b);
  }
}

uint32_t TSceneRunner::RestOfPeriod() const {
  // Unsigned subtraction stays right when the tick wraps: from 0xFFFFFFF0 to 4 is 20 ms, which
  // leaves 12 of the 32.
  const uint32_t spent = FClock.Ticks() - FFrameStart;
  return spent < FramePeriodMs ? FramePeriodMs - spent : 0;
}

// The schedule counts on a tick that never wraps: the clock's 32-bit one,
// widened.
int64_t TSceneRunner::Ticks64() {
  const uint32_t now = FClock.Ticks();
  // The step is taken modulo 2^32, so going from 0xFFFFFFFE to 3 adds 5. This holds as long as two
  // calls are less than one full turn of the tick apart.
  FTicks64 += int64_t(uint32_t(now - FLastTicks));
  FLastTicks = now;
  return FTicks64;
}

void TSceneRunner::StartSounds() {
  FOptions.Audio->SetSoundVolume(FExtractor ? FExtractor->SoundVolume() : 100);
  // Made anew at each Start, so a second Start does not carry on the old schedule. Its callback
  // uses this runner, which therefore must outlive it.
  FSlots = std::make_unique<TSoundSchedule>([this] { return Ticks64(); }, FRandom);
  FSlots->StartSounds(FProject->Sounds, FProject->SoundCount(),
                      [this](int slot, const std::string& file) { FOptions.Audio->LoadSound(slot, file); });
}

bool TSceneRunner::UpdateSounds() {
  // No schedule means that sound is off or not started yet, which is no reason to end the scene.
  if (!FSlots) return true;
  return FSlots->UpdateSounds([this](int slot, bool loop) { return FOptions.Audio->PlaySound(slot, loop); });
}

// ---- Presenting --------------------------------------------------------------

bool TSceneRunner::FrameIsOutput() const {
  if (!FEngine || FKind != TOutputKind::okFullScreen) return false;
  const TBitmap32& frame = FEngine->WaveBitmap();
  return frame.Width() == FWidth && frame.Height() == FHeight;
}

void TSceneRunner::RenderInto(TColor32* Memory, TMemoryFate OldMemory) {
  if (!FEngine) return;
  // The engine must hear of the loss before RenderInto below, which would otherwise copy the frame
  // out of memory that is gone. It then starts again, so the whole output counts as changed.
  if (OldMemory == TMemoryFate::mfGone && FEngine->RendersIntoForeignMemory()) {
    FEngine->LostForeignMemory();
    FDamageAll = true;
  }
  FEngine->RenderInto(FrameIsOutput() ? Memory : nullptr);
}

TPresentation TSceneRunner::Presentation() {
  const TBitmap32& frame = FEngine->OutputBitmap();
  switch (FKind) {
    case TOutputKind::okWindowed:
      StretchIntoWindow(frame, FScreen);
      return {&FScreen, 0, 0};
    case TOutputKind::okFullScreen: {
      // The same offset as in TakeDamage, so the damaged rectangles fit the frame where it is
      // shown.
      const TFrameOffset at =
          FullScreenOffset(FWidth, FHeight, frame.Width(), frame.Height(), FSettings.Stretch, FSettings.Proportional);
      return {&frame, at.X, at.Y};
    }
    case TOutputKind::okPicture:
      break;
  }
  return {&frame, 0, 0};
}

const TBitmap32& TSceneRunner::Screen() {
  const TBitmap32& frame = FEngine->OutputBitmap();
  switch (FKind) {
    case TOutputKind::okWindowed:
      StretchIntoWindow(frame, FScreen);
      return FScreen;
    case TOutputKind::okFullScreen:
      // Reshape sizes this bitmap only for a window; full screen gets it here, when a host first
      // asks for the composed output.
      if (FScreen.Width() != FWidth || FScreen.Height() != FHeight) FScreen.SetSize(FWidth, FHeight);
      ComposeFullScreen(frame, FScreen, FSettings.Stretch, FSettings.Proportional);
      return FScreen;
    case TOutputKind::okPicture:
      break;
  }
  return frame;
}

// ---- Closing -------------------------------------------------------------------

void TSceneRunner::Stop() {
  std::error_code ignored;
  if (FOptions.Audio) FOptions.Audio->StopMusic();
  // Null after an earlier Stop, which makes a repeated call harmless here. The file names are read
  // out now because the project is gone further down.
  if (FProject) {
    const int sounds = FProject->SoundCount();
    for (int i = 0; i < sounds; ++i) {
      const std::string& file = FProject->Sounds[size_t(i)].SoundFile;
      // Only unpacked files are deleted: without an extractor the names belong to the author's own
      // sounds.
      if (FExtractor && !file.empty()) std::filesystem::remove(file, ignored);
    }
  }
  if (FExtractor && !FExtractor->ProjectFile().empty()) std::filesystem::remove(FExtractor->ProjectFile(), ignored);
  FSlots.reset();
  // The engine borrows the project; the objects go before their pictures.
  FEngine.reset();
  FProject.reset();
  if (FOptions.Audio) FOptions.Audio->StopSounds();
}

bool TSceneRunner::Close() {
  Stop();
  return CleanUp();
}

bool TSceneRunner::CleanUp() {
  // Nothing was unpacked, or it was already cleaned up: that counts as success.
  if (!FExtractor) return true;
  bool removed = true;
  try {
    FExtractor->CleanUp();
  } catch (const std::exception& e) {
    FError = e.what();
    removed = false;
  }
  // Let go of even after a failure, so there is no second try: the next call returns true, while
  // the message stays in FError.
  FExtractor.reset();
  return removed;
}

// ---- What was opened -------------------------------------------------------------

const std::string& TSceneRunner::LoadError() const { return FProject ? FProject->LoadError() : NoText; }
bool TSceneRunner::HeaderMusic() const { return FExtractor && FExtractor->Music(); }
int32_t TSceneRunner::MusicVolume() const { return FExtractor ? FExtractor->MusicVolume() : 100; }
// The text belongs to the extractor, so a caller that needs the name after CleanUp must copy it
// first.
const std::string& TSceneRunner::MusicFile() const { return FExtractor ? FExtractor->MusicFile() : NoText; }
const std::string& TSceneRunner::ExtractDir() const { return FExtractor ? FExtractor->ExtractDir() : NoText; }
const std::string& TSceneRunner::ProjectFile() const { return FExtractor ? FExtractor->ProjectFile() : NoText; }

}  // namespace velmora
