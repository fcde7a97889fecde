#pragma once
// Plays the frames of an animated GIF into a picture: each frame composed over
// what the previous frames left, by its disposal method (none, keep, restore
// to background, restore to previous), each shown for its delay divided by the
// animation speed (at least 10 ms), looping as the file's NETSCAPE loop count
// says (the count of repeats: no count plays once, 0 for ever, N plays N + 1
// times), the picture cleared to the key colour when a loop begins. "Restore
// to background" restores the key colour (an object's background is
// transparent). Pixels that no frame paints keep exactly the key colour.
//
// The frames advance either on the shared tick timer (Start), which composes
// a frame under the owner's lock when it is due and holds no lock of the
// owner in between, or by AdvanceTo(now) on the caller's thread (manual
// stepping); both use the same composition. Composition allocates nothing.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "objects/TTickTimer.h"
#include "platform/TBitmap32.h"
#include "platform/TGifImage.h"

namespace velmora {

class TGifPainter final : public TTickClient {
public:
  // The image and the picture are borrowed and must outlive the painter;
  // lock guards the picture. speedPercent is 0..1000 (0: the animation stands).
  TGifPainter(const TGifImage& image, TBitmap32& picture, std::mutex& lock, TColor32 keyColor, bool transparent,
              int32_t speedPercent);
  ~TGifPainter();
  TGifPainter(const TGifPainter&) = delete;
  TGifPainter& operator=(const TGifPainter&) = delete;

  // Clears the picture to the key colour and paints frame 0, shown from now.
  // The caller holds the lock.
  void PaintFirstFrame(uint32_t now);
  // Starts painting on the timer (only for more than one frame).
  void Start();
  // Stops painting, waiting for a frame under way; the picture keeps the
  // frame last painted.
  void Stop();
  // Paints every frame that is due at `now` (manual stepping). The caller
  // holds the lock.
  void AdvanceTo(uint32_t now);

  size_t CurrentFrame() const { return FCurrent; }
  bool Finished() const { return FFinished; }
  // How long frame `index` stays, in milliseconds at the animation speed.
  uint32_t FrameTime(size_t index) const;

private:
  // Disposes the current frame and paints the next one; false when the loops
  // are done (the last frame stays).
  bool NextFrame();
  void PaintFrame(size_t index);
  void Dispose(const TGifFrame& frame);
  // Every loop starts from the cleared loop area and composes the same
  // pictures, so whole loops that are already over at `now` are counted and
  // passed over without painting: a long jump of the clock costs at most one
  // loop of frames, with the same picture as playing every frame.
  void SkipWholeLoops(uint32_t now);
  TClaim ClaimTick(TTime now) override;
  void RunTick(TTime now) override;

  const TGifImage& FImage;
  TBitmap32& FPicture;
  std::mutex& FLock;
  const TColor32 FKeyColor;
  const bool FTransparent;
  const int32_t FSpeed;

  size_t FCurrent = 0;
  int32_t FPlays = 0;
  bool FFinished = false;
  uint32_t FDue = 0;               // manual stepping: when the current frame ends
  std::vector<TColor32> FSaved;    // the area under a "restore to previous" frame
  TRect FLoopArea;                 // what a new loop clears: every frame's area together

  // Painting on the timer: FRunning, FInTick and FDueTime under FTimerMutex.
  std::mutex FTimerMutex;
  std::condition_variable FIdle;
  bool FRunning = false;
  bool FInTick = false;
  TTime FDueTime{};
  std::shared_ptr<TTickTimer> FTimer;  // while started
};

}  // namespace velmora
