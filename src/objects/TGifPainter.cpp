#include "objects/TGifPainter.h"

#include <algorithm>
#include <chrono>

namespace velmora {

namespace {

// A frame is never shown for less than this: frames without a delay would
// otherwise keep a painter busy without pause.
constexpr uint32_t MinFrameMs = 10;

struct TClip {
  int Left, Top, Right, Bottom;
};

TClip ClipFrame(const TGifFrame& frame, const TBitmap32& picture) {
  const int64_t left = std::max<int64_t>(frame.Left, 0);
  const int64_t top = std::max<int64_t>(frame.Top, 0);
  const int64_t right = std::min<int64_t>(int64_t(frame.Left) + frame.Width, picture.Width());
  const int64_t bottom = std::min<int64_t>(int64_t(frame.Top) + frame.Height, picture.Height());
  return {int(left), int(top), int(std::max(right, left)), int(std::max(bottom, top))};
}

}  // namespace

TGifPainter::TGifPainter(const TGifImage& image, TBitmap32& picture, std::mutex& lock, TColor32 keyColor,
                         bool transparent, int32_t speedPercent)
    : FImage(image),
      FPicture(picture),
      FLock(lock),
      FKeyColor(keyColor),
      FTransparent(transparent),
      FSpeed(std::clamp<int32_t>(speedPercent, 0, 1000)) {
  // Room for the largest "restore to previous" area, taken once.
  bool restores = std::any_of(image.Frames.begin(), image.Frames.end(), [](const TGifFrame& f) { return f.Disposal == 3; });
  if (restores) FSaved.resize(size_t(std::max(picture.Width(), 0)) * size_t(std::max(picture.Height(), 0)));
  // Pixels outside every frame keep the key colour for good, so a new loop
  // only clears the frames' area: a small animation on a huge logical screen
  // then costs the frames, not the screen, at every loop.
  FLoopArea = {0, 0, 0, 0};
  for (const TGifFrame& frame : image.Frames) {
    const TClip c = ClipFrame(frame, picture);
    if (c.Right <= c.Left || c.Bottom <= c.Top) continue;
    if (FLoopArea.Right <= FLoopArea.Left) {
      FLoopArea = {c.Left, c.Top, c.Right, c.Bottom};
      continue;
    }
    FLoopArea = {std::min(FLoopArea.Left, c.Left), std::min(FLoopArea.Top, c.Top), std::max(FLoopArea.Right, c.Right),
                 std::max(FLoopArea.Bottom, c.Bottom)};
  }
}

TGifPainter::~TGifPainter() { Stop(); }

uint32_t TGifPainter::FrameTime(size_t index) const {
  if (FSpeed <= 0 || index >= FImage.Frames.size()) return 0;
  const uint64_t ms = uint64_t(std::max(FImage.Frames[index].DelayCs, 0)) * 10 * 100 / uint64_t(FSpeed);
  return uint32_t(std::clamp<uint64_t>(ms, MinFrameMs, 0x7FFFFFFF));
}

void TGifPainter::PaintFirstFrame(uint32_t now) {
  FPicture.Fill(FKeyColor);
  FPlays = 0;
  FFinished = false;
  if (FImage.Frames.empty()) return;
  PaintFrame(0);
  FDue = now + FrameTime(0);
}

void TGifPainter::PaintFrame(size_t index) {
  const TGifFrame& frame = FImage.Frames[index];
  if (frame.Disposal == 3 && !FSaved.empty()) {
    const TClip c = ClipFrame(frame, FPicture);
    const int w = c.Right - c.Left;
    for (int y = c.Top; y < c.Bottom; ++y)
      std::copy_n(FPicture.ScanLine(y) + c.Left, w, FSaved.data() + size_t(y - c.Top) * size_t(w));
  }
  FImage.DrawFrame(index, FPicture, FTransparent);
  FCurrent = index;
}

void TGifPainter::Dispose(const TGifFrame& frame) {
  const TClip c = ClipFrame(frame, FPicture);
  if (frame.Disposal == 2) {
    // Restore to background: the background of an object's picture is transparent.
    FPicture.FillRect(c.Left, c.Top, c.Right, c.Bottom, FKeyColor);
  } else if (frame.Disposal == 3 && !FSaved.empty()) {
    const int w = c.Right - c.Left;
    for (int y = c.Top; y < c.Bottom; ++y)
      std::copy_n(FSaved.data() + size_t(y - c.Top) * size_t(w), w, FPicture.ScanLine(y) + c.Left);
  }
}

bool TGifPainter::NextFrame() {
  if (FFinished || FImage.Frames.size() < 2) return false;
  size_t next = FCurrent + 1;
  if (next >= FImage.Frames.size()) {
    ++FPlays;
    // The NETSCAPE count is the number of repeats: no count plays once, 0 for ever.
    const int32_t repeats = FImage.LoopCount;
    if (repeats != 0 && FPlays >= std::max(repeats, 0) + 1) {
      FFinished = true;
      return false;
    }
    FPicture.FillRect(FLoopArea.Left, FLoopArea.Top, FLoopArea.Right, FLoopArea.Bottom, FKeyColor);  // clear on loop
    next = 0;
  } else {
    Dispose(FImage.Frames[FCurrent]);
  }
  PaintFrame(next);
  return true;
}

void TGifPainter::AdvanceTo(uint32_t now) {
  if (FSpeed <= 0) return;
  SkipWholeLoops(now);
  while (!FFinished && int32_t(now - FDue) >= 0) {
    if (!NextFrame()) break;
    FDue += FrameTime(FCurrent);
  }
}

void TGifPainter::SkipWholeLoops(uint32_t now) {
  if (FFinished || FImage.Frames.size() < 2) return;
  const int64_t behind = int32_t(now - FDue);
  int64_t loopMs = 0;
  for (size_t i = 0; i < FImage.Frames.size(); ++i) loopMs += FrameTime(i);
  if (loopMs <= 0 || behind < loopMs) return;
  int64_t loops = behind / loopMs;
  // A counted animation keeps its last loop to play frame by frame, so that
  // it ends on its last frame as before.
  if (FImage.LoopCount != 0) loops = std::min<int64_t>(loops, int64_t(std::max(FImage.LoopCount, 0)) - FPlays);
  if (loops <= 0) return;
  FPlays += int32_t(loops);
  FDue += uint32_t(loops * loopMs);
}

void TGifPainter::Start() {
  if (FTimer || FImage.Frames.size() < 2 || FSpeed <= 0) return;
  {
    std::lock_guard<std::mutex> guard(FTimerMutex);
    FRunning = true;
    FDueTime = std::chrono::steady_clock::now() + std::chrono::milliseconds(FrameTime(FCurrent));
  }
  FTimer = TTickTimer::Shared();
  FTimer->Add(*this);
}

void TGifPainter::Stop() {
  {
    std::unique_lock<std::mutex> guard(FTimerMutex);
    FRunning = false;
    FIdle.wait(guard, [this] { return !FInTick; });
  }
  if (FTimer) {
    FTimer->Remove(*this);
    FTimer.reset();
  }
}

TTickClient::TClaim TGifPainter::ClaimTick(TTime now) {
  std::lock_guard<std::mutex> guard(FTimerMutex);
  if (!FRunning) return TClaim::Idle;
  if (now < FDueTime) return TClaim::Wait;
  FInTick = true;
  return TClaim::Tick;
}

void TGifPainter::RunTick(TTime now) {
  bool more;
  size_t shown;
  {
    std::lock_guard<std::mutex> guard(FLock);
    more = NextFrame();
    shown = FCurrent;
  }
  std::lock_guard<std::mutex> guard(FTimerMutex);
  FInTick = false;
  if (more) {
    FDueTime += std::chrono::milliseconds(FrameTime(shown));
    // After a long stall, go on from now rather than racing through the backlog.
    if (now - FDueTime > std::chrono::seconds(1)) FDueTime = now;
  } else {
    FRunning = false;
  }
  FIdle.notify_all();
}

}  // namespace velmora
