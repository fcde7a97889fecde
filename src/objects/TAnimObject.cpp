#include "objects/TAnimObject.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <cstdint>

#include "objects/ObjectFolders.h"
#include "objects/TObjectThread.h"
#include "objects/TPictureSettings.h"
#include "platform/Cp1252.h"
#include "platform/Numerics.h"

namespace velmora {

namespace {

// Crossing shows the bouncing coordinate folded back on itself: the picture
// always travels in its starting direction and jumps back to the opposite
// bound where the coordinate turns.
double CrossedCoordinate(int32_t low, int32_t high, double bounce, int32_t dir, int32_t initDir) {
  const double folded = static_cast<double>(static_cast<long double>(low) + high - bounce);
  return (initDir < 0) == (dir > 0) ? folded : bounce;
}

// Round into the int32 range (positions far outside the screen stay finite).
int32_t RoundToInt(long double value) {
  if (!(value == value)) return 0;  // NaN
  if (value > 2147483647.0L) return 2147483647;
  if (value < -2147483648.0L) return -2147483647 - 1;
  return static_cast<int32_t>(Round(value));
}

uint8_t ClampAlpha(int64_t alpha) { return static_cast<uint8_t>(std::clamp<int64_t>(alpha, 0, 255)); }

// Saturates into the int32 range. Sums and differences of values read from a
// definition are taken in 64 bits and brought back here: every result that
// fits is unchanged, the rest stay at the nearest end instead of wrapping.
int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Round of a fade percentage, bounded first: values beyond ±2^30 give the
// same clamped alpha, and a far-off display end cannot leave the int64 range.
int64_t RoundPercent(long double value) {
  constexpr long double Limit = 1073741824.0L;
  return Round(std::clamp(value, -Limit, Limit));
}

}  // namespace

TAnimObject::TAnimObject()
    : Thread(std::make_unique<TObjectThread>(*this)),
      FClock(&TSystemClock::Instance()),
      FSeedSource(&TRandom::ClockSeed),
      FImagesFolder(SharedFolder() + "images/"),
      FRandom(TRandom::ClockSeed()) {}

TAnimObject::~TAnimObject() { EndWorker(); }

void TAnimObject::EndWorker() {
  if (!Thread) return;
  Stop();
  Thread->Terminate();
}

uint32_t TAnimObject::NextSeed() const { return FSeedSource ? FSeedSource() : TRandom::ClockSeed(); }

std::string TAnimObject::SectionName() const { return "Obj" + std::to_string(Index); }

uint8_t TAnimObject::OpacityAlpha() const {
  return ClampAlpha(Round(static_cast<long double>(int64_t(Settings.Opacity) * 2550) / 100.0L));
}

void TAnimObject::SetMasterAlpha(uint8_t alpha) {
  Picture.SetMasterAlpha(alpha);
  MirrorPicture.SetMasterAlpha(alpha);
}

// ---------------------------------------------------------------- definition

void TAnimObject::ReadCommonKeys(const std::string& text) {
  Definition.SetText(text);
  TObjectSettings::Keys().Read(Definition, SectionName(), Settings);
}

void TAnimObject::WriteCommonKeys() {
  // The worker may be moving the object: read a consistent state.
  TObjectGuard guard(*this);
  Definition.Clear();
  const std::string s = SectionName();
  // Where the object is drawn now, then the settings.
  Definition.WriteInteger(s, "Left", DrawLeft());
  Definition.WriteInteger(s, "Top", DrawTop());
  TObjectSettings::Keys().Write(Definition, s, Settings);
}

std::vector<TReportedKey> TAnimObject::ReportedKeys() const {
  std::vector<TReportedKey> keys{{"Index", int64_t(Index)},
                                 {"ObjType", std::string(ObjType())},
                                 {"FileName", PictureFileName().value_or("")}};
  ReportPictureKeys(keys);
  TObjectSettings::Keys().Report(Settings, keys);
  return keys;
}

void TAnimObject::ReportPictureKeys(std::vector<TReportedKey>& keys) const {
  TPictureSettings::Keys().Report(TPictureSettings(), keys, 0);
}

std::string TAnimObject::DefinitionText() const { return Utf8ToCp1252(Definition.Text() + "\r\n"); }

std::string TAnimObject::WriteDefinition() {
  WriteCommonKeys();
  return DefinitionText();
}

// ---------------------------------------------------------------- life

void TAnimObject::Start() {
  Stop();
  {
    // The worker is paused; the lock keeps a drawing thread out while the
    // picture and the motion state are rebuilt.
    TObjectGuard guard(*this);
    Initialize(guard);
  }
  if (!FManualStepping) Thread->Resume();
  FRunning = true;
}

void TAnimObject::Stop() {
  if (!FRunning) return;
  Thread->Pause();
  FRunning = false;
}

void TAnimObject::SetStartTick(uint32_t now) {
  // -1 means "never shown again"; a clock reading of exactly that value is
  // taken one millisecond earlier so it cannot be mistaken for it.
  FState.StartTick = static_cast<int32_t>(now == 0xFFFFFFFFu ? now - 1 : now);
}

void TAnimObject::Initialize(const TObjectGuard& guard) {
  CheckGuard(guard);
  // Seed, schedule.
  FRandom.Seed(NextSeed());
  FState.CurrentDelay = Settings.DisplaySec;
  FState.Displayed = (Settings.DisplaySec == 0);
  SetStartTick(FClock->Ticks());
  // Motion counters.
  FState.StepCount = 0;
  FState.Mirrored = false;
  FState.WanderStep = 0;
  FState.WanderSteps = FRandom.Random(300) + 50;
  FState.WanderRangeX = FRandom.Random(1000);
  FState.WanderRangeY = FRandom.Random(1000);
  // Bounds of the position.
  const int32_t hw = PicWidth / 2;
  const int32_t hh = PicHeight / 2;
  TRect area{0, 0, Sizes.DesignWidth, Sizes.DesignHeight};
  if (Settings.MotionAreaType != 0) area = Settings.MoveArea;
  const int32_t growX = RoundToInt(static_cast<long double>(int64_t(hw) * Settings.WidthSize) / 100.0L);
  const int32_t growY = RoundToInt(static_cast<long double>(int64_t(hh) * Settings.HeightSize) / 100.0L);
  const int64_t sign = Settings.RestrictArea ? 1 : -1;
  FState.Bounds = {ClampToInt32(int64_t(area.Left) + sign * hw), ClampToInt32(int64_t(area.Top) + sign * hh),
            ClampToInt32(int64_t(area.Right) - sign * growX), ClampToInt32(int64_t(area.Bottom) - sign * growY)};
  // Starting position: the stored one for type 0.
  auto start = [this](uint8_t type, int32_t current, int32_t lo, int32_t hi) -> int32_t {
    const int64_t mid = lo + (int64_t(hi) - lo) / 2;
    switch (type) {
      case 1: return lo;
      case 2: return hi;
      case 3: return static_cast<int32_t>(mid);
      case 4: return FRandom.RandomRange(lo, hi);
      case 5: {
        const int64_t r = FRandom.RandomRange(lo, hi);
        return ClampToInt32(r < mid ? lo - r : 2 * int64_t(hi) - r);
      }
      default: return current;
    }
  };
  FState.StartLeft = start(Settings.PosLeftType, Settings.PosLeft, FState.Bounds.MinX, FState.Bounds.MaxX);
  FState.StartTop = start(Settings.PosTopType, Settings.PosTop, FState.Bounds.MinY, FState.Bounds.MaxY);
  // Directions, scale and the position for the first step.
  ResetMotion();
}

void TAnimObject::ResetMotion() {
  FState.OffScreen = false;
  FState.DirX = FRandom.Random(2) == 0 ? -1 : 1;
  FState.DirY = FRandom.Random(2) == 0 ? -1 : 1;
  switch (Settings.InitialDir) {
    case 1: FState.DirX = -1; break;
    case 2: FState.DirX = 1; break;
    case 3: FState.DirY = -1; break;
    case 4: FState.DirY = 1; break;
    case 5: FState.DirX = -1; FState.DirY = -1; break;
    case 6: FState.DirX = 1; FState.DirY = -1; break;
    case 7: FState.DirX = -1; FState.DirY = 1; break;
    case 8: FState.DirX = 1; FState.DirY = 1; break;
    default: break;
  }
  FState.WanderDirX = FState.DirX;
  FState.WanderDirY = FState.DirY;
  FState.InitDirX = FState.DirX;
  FState.InitDirY = FState.DirY;
  // A project without a background has no design size: nothing is scaled.
  FState.ScaleX = Sizes.DesignWidth > 0 ? static_cast<double>(Sizes.OutputWidth) / Sizes.DesignWidth : 0.0;
  FState.ScaleY = Sizes.DesignHeight > 0 ? static_cast<double>(Sizes.OutputHeight) / Sizes.DesignHeight : 0.0;
  SetX(FState.StartLeft);
  SetY(FState.StartTop);
  FState.BounceX = FState.WanderX = FState.StartLeft;
  FState.BounceY = FState.WanderY = FState.StartTop;
  FState.StepSpeed = ClampToInt32(int64_t(Settings.MotionSpeed) * 10);
}

// ---------------------------------------------------------------- position

void TAnimObject::SetX(double value) {
  FState.X = value;
  FState.LastDrawLeft = DrawLeft();
}

void TAnimObject::SetY(double value) {
  FState.Y = value;
  FState.LastDrawTop = DrawTop();
}

int32_t TAnimObject::DrawLeft() const {
  return RoundToInt(static_cast<long double>(FState.ScaleX) * (static_cast<long double>(FState.X) - PicWidth / 2.0L));
}

int32_t TAnimObject::DrawTop() const {
  return RoundToInt(static_cast<long double>(FState.ScaleY) * (static_cast<long double>(FState.Y) - PicHeight / 2.0L));
}

TRect TAnimObject::DrawRect() const {
  TRect r;
  r.Left = DrawLeft();
  r.Top = DrawTop();
  r.Right = RoundToInt(r.Left + PicWidth * static_cast<long double>(FState.ScaleX) * Settings.WidthSize / 100.0L);
  r.Bottom = RoundToInt(r.Top + PicHeight * static_cast<long double>(FState.ScaleY) * Settings.HeightSize / 100.0L);
  return r;
}

void TAnimObject::Draw(TBitmap32&, const TObjectGuard& guard) { CheckGuard(guard); }

// ---------------------------------------------------------------- locked access

void TAnimObject::CheckGuard(const TObjectGuard& guard) const {
  if (!guard.Holds(*this)) throw std::logic_error(SectionName() + ": the guard holds another object's lock");
}

TObjectState& TAnimObject::State(const TObjectGuard& guard) {
  CheckGuard(guard);
  return FState;
}

const TObjectState& TAnimObject::State(const TObjectGuard& guard) const {
  CheckGuard(guard);
  return FState;
}

TObjectState TAnimObject::Snapshot() const {
  TObjectGuard guard(*this);
  return FState;
}

void TAnimObject::SetX(const TObjectGuard& guard, double value) {
  CheckGuard(guard);
  SetX(value);
}

void TAnimObject::SetY(const TObjectGuard& guard, double value) {
  CheckGuard(guard);
  SetY(value);
}

int32_t TAnimObject::DrawLeft(const TObjectGuard& guard) const {
  CheckGuard(guard);
  return DrawLeft();
}

int32_t TAnimObject::DrawTop(const TObjectGuard& guard) const {
  CheckGuard(guard);
  return DrawTop();
}

TRect TAnimObject::DrawRect(const TObjectGuard& guard) const {
  CheckGuard(guard);
  return DrawRect();
}

void TAnimObject::AdvanceAnimation(uint32_t) {}

// ---------------------------------------------------------------- tick

void TAnimObject::LockedTick() {
  TObjectGuard guard(*this);
  Tick();
}

void TAnimObject::Tick() {
  const uint32_t now = FClock->Ticks();
  // The wait before a display.
  if (!FState.Displayed && FState.StartTick != -1 &&
      int64_t(int32_t(now - uint32_t(FState.StartTick))) >= int64_t(FState.CurrentDelay) * 1000)
    FState.Displayed = true;

  // While shown: end of the display, fades, redisplay.
  if (FState.Displayed && FState.StartTick != -1) {
    const int64_t e = int32_t(FClock->Ticks() - uint32_t(FState.StartTick));
    const int64_t begin = int64_t(FState.CurrentDelay) * 1000;
    const int64_t end = (int64_t(FState.CurrentDelay) + Settings.DisplayDurationSec) * 1000;
    if (Settings.DisplayDurationType == 1) {
      if (e >= end) FState.Displayed = false;
      FadeOut(e, end);
    }
    FadeIn(e, begin);
    if (Settings.DisplayDurationType == 2 && FState.OffScreen) FState.Displayed = false;
    if (!FState.Displayed) {
      if (Settings.Redisplay) {
        if (Settings.ResetPos) ResetMotion();
        FState.CurrentDelay = Settings.RedisplayDelay;
        SetStartTick(FClock->Ticks());
        FState.OffScreen = false;
        // Without a fade in, the next display starts at the opacity value,
        // not at the 0 a fade out may have left (it would stay invisible).
        if (Settings.AppearEffect != 1 || Settings.AppearEffectDur <= 0) SetMasterAlpha(OpacityAlpha());
      } else {
        FState.StartTick = -1;
      }
    }
  }

  // Motion and mirroring.
  if (FState.Displayed) {
    const int32_t oldLeft = DrawLeft();
    MoveStep();
    MoveByMotion();
    UpdateMirroring(oldLeft);
  }
}

void TAnimObject::FadeOut(int64_t e, int64_t end) {
  if (Settings.DisappearEffect != 1) return;
  if (Settings.DisappearEffectDur <= 0) {
    // No length: the fade jumps to its end value when the display ends.
    if (e >= end) SetMasterAlpha(0);
    return;
  }
  const int64_t duration = int64_t(Settings.DisappearEffectDur) * 1000;
  if (e < end - duration) return;
  const int64_t p = RoundPercent(static_cast<long double>((end - e) * 100) * (Settings.Opacity / 10.0L) / duration);
  const int64_t alpha = Round(static_cast<long double>(p * 255) / 100.0L);
  SetMasterAlpha(ClampAlpha(alpha));
}

void TAnimObject::FadeIn(int64_t e, int64_t begin) {
  if (Settings.AppearEffect != 1) return;
  // A fade in without length leaves the opacity value that Initialize and
  // the redisplay set.
  if (Settings.AppearEffectDur <= 0) return;
  const int64_t duration = int64_t(Settings.AppearEffectDur) * 1000;
  if (e > begin + duration) return;
  const int64_t p = RoundPercent(static_cast<long double>((e - begin) * 100) * (Settings.Opacity / 10.0L) / duration);
  const int64_t alpha = Round(static_cast<long double>(p * 255) / 100.0L);
  SetMasterAlpha(ClampAlpha(alpha));
}

// The motion kinds by stored value; values past the table stand still.
const TAnimObject::TMotionRule& TAnimObject::MotionRule(uint8_t motion) {
  static constexpr TMotionRule Rules[] = {
      {&TAnimObject::MoveStill, false, false, false},    // mkNone
      {&TAnimObject::MoveWander, false, false, true},    // mkWander
      {&TAnimObject::MoveBounce, true, true, false},     // mkBounce
      {&TAnimObject::MoveBounceX, true, false, false},   // mkBounceLeftRight
      {&TAnimObject::MoveBounceY, false, true, false},   // mkBounceUpDown
      {&TAnimObject::MoveCrossX, true, false, false},    // mkCrossLeftRight
      {&TAnimObject::MoveCrossY, false, true, false},    // mkCrossUpDown
      {&TAnimObject::MoveEllipse, false, false, false},  // mkEllipse
      {&TAnimObject::MoveStill, false, false, false},    // 8
      {&TAnimObject::MoveJitter, false, false, false},   // mkJitter
  };
  return motion < std::size(Rules) ? Rules[motion] : Rules[mkNone];
}

void TAnimObject::MoveByMotion() { (this->*MotionRule(Settings.Motion).Move)(); }

void TAnimObject::MoveStill() {}

void TAnimObject::MoveWander() {
  SetX(FState.WanderX);
  SetY(FState.WanderY);
}

void TAnimObject::MoveBounce() {
  SetX(FState.BounceX);
  SetY(FState.BounceY);
}

void TAnimObject::MoveBounceX() { SetX(FState.BounceX); }

void TAnimObject::MoveBounceY() { SetY(FState.BounceY); }

void TAnimObject::MoveCrossX() {
  SetX(CrossedCoordinate(FState.Bounds.MinX, FState.Bounds.MaxX, FState.BounceX, FState.DirX, FState.InitDirX));
}

void TAnimObject::MoveCrossY() {
  SetY(CrossedCoordinate(FState.Bounds.MinY, FState.Bounds.MaxY, FState.BounceY, FState.DirY, FState.InitDirY));
}

// Starts at the bottom of the ellipse and turns clockwise on the screen by
// StepSpeed / 1000 degrees per step. Widths of the bounds in 64 bits: MaxX -
// MinX may exceed the int32 range.
void TAnimObject::MoveEllipse() {
  const int64_t width = int64_t(FState.Bounds.MaxX) - FState.Bounds.MinX;
  const int64_t height = int64_t(FState.Bounds.MaxY) - FState.Bounds.MinY;
  const int64_t cx = FState.Bounds.MinX + width / 2;
  const int64_t cy = FState.Bounds.MinY + height / 2;
  const long double a = -static_cast<long double>(FState.StepCount) * Pi / 180.0L * FState.StepSpeed / 1000.0L;
  const int64_t rx = width / 2 - PicWidth / 2;
  const int64_t ry = height / 2 - PicHeight / 2;
  SetX(static_cast<double>(std::sin(a) * rx + cx));
  SetY(static_cast<double>(std::cos(a) * ry + cy));
}

void TAnimObject::MoveJitter() {
  const int32_t dx = FRandom.Random(9) - 4;
  SetX(static_cast<double>(FState.X + static_cast<long double>(int64_t(dx) * FState.StepSpeed) / 1000.0L));
  const int32_t dy = FRandom.Random(9) - 4;
  SetY(static_cast<double>(FState.Y + static_cast<long double>(int64_t(dy) * FState.StepSpeed) / 1000.0L));
}

void TAnimObject::UpdateMirroring(int32_t oldLeft) {
  const int32_t newLeft = DrawLeft();
  if (Settings.ObjFacing == 1)
    FState.Mirrored = Settings.DirFlip && (newLeft < oldLeft || (newLeft == oldLeft && FState.Mirrored));
  else if (Settings.ObjFacing == 0)
    FState.Mirrored = Settings.DirFlip && (newLeft > oldLeft || (newLeft == oldLeft && FState.Mirrored));
}

bool TAnimObject::HorizontalOffScreen(double x, int32_t dir) const {
  return (x <= FState.Bounds.MinX && x < 0 && dir == -1 && (Settings.OffScreenEdges & oeLeft)) ||
         (x >= FState.Bounds.MaxX && x > Sizes.DesignWidth && dir == 1 && (Settings.OffScreenEdges & oeRight));
}

bool TAnimObject::VerticalOffScreen(double y, int32_t dir) const {
  return (y <= FState.Bounds.MinY && y < 0 && dir == -1 && (Settings.OffScreenEdges & oeTop)) ||
         (y >= FState.Bounds.MaxY && y > Sizes.DesignHeight && dir == 1 && (Settings.OffScreenEdges & oeBottom));
}

void TAnimObject::MoveStep() {
  TObjectState& m = FState;
  const TMotionBounds& b = m.Bounds;
  const long double s = m.StepSpeed / 1000.0L;
  // Bouncing coordinates.
  m.BounceX = static_cast<double>(m.BounceX + FRandom.Random(1000) * (s * m.DirX) / 100.0L);
  m.BounceY = static_cast<double>(m.BounceY + FRandom.Random(1000) * (s * m.DirY) / 100.0L);
  // Leaving through an allowed edge.
  const TMotionRule& rule = MotionRule(Settings.Motion);
  if (rule.BounceXLeaves) m.OffScreen = HorizontalOffScreen(m.BounceX, m.DirX);
  if (rule.BounceYLeaves && !m.OffScreen) m.OffScreen = VerticalOffScreen(m.BounceY, m.DirY);
  // Turn at the bounds.
  if (m.BounceX <= b.MinX) m.DirX = 1;
  if (m.BounceY <= b.MinY) m.DirY = 1;
  if (m.BounceX >= b.MaxX) m.DirX = -1;
  if (m.BounceY >= b.MaxY) m.DirY = -1;
  // Wandering coordinates.
  m.WanderX = static_cast<double>(m.WanderX + FRandom.Random(m.WanderRangeX) * (s * m.WanderDirX) / 100.0L);
  m.WanderY = static_cast<double>(m.WanderY + FRandom.Random(m.WanderRangeY) * (s * m.WanderDirY) / 100.0L);
  ++m.WanderStep;
  if (m.WanderX <= b.MinX || m.WanderX >= b.MaxX || m.WanderY <= b.MinY || m.WanderY >= b.MaxY)
    m.WanderStep = m.WanderSteps;
  // A new wander leg.
  if (m.WanderStep >= m.WanderSteps) {
    if (rule.WanderLeaves)
      m.OffScreen = VerticalOffScreen(m.WanderY, m.WanderDirY) || HorizontalOffScreen(m.WanderX, m.WanderDirX);
    if (FRandom.Random(10) == 0) m.WanderDirX = FRandom.Random(2) == 0 ? -1 : 1;
    m.WanderDirY = FRandom.Random(3) - 1;
    if (m.WanderX <= b.MinX) m.WanderDirX = 1;
    if (m.WanderX >= b.MaxX) m.WanderDirX = -1;
    if (m.WanderY <= b.MinY) m.WanderDirY = 1;
    if (m.WanderY >= b.MaxY) m.WanderDirY = -1;
    m.WanderSteps = FRandom.Random(300) + 50;
    m.WanderRangeX = FRandom.Random(800) + 200;
    m.WanderRangeY = FRandom.Random(1000);
    m.WanderStep = 0;
  }
  // The ellipse counts the steps.
  ++m.StepCount;
}

}  // namespace velmora
