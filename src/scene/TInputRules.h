#pragma once
// What input ends a full-screen saver, the same for every host: any key, any
// mouse button, or a mouse jump of more than 2 pixels along either axis
// between two successive moves; the first five moves (the pointer entering
// the new window among them) are ignored. A windowed saver ignores input.
#include <cstdint>

namespace velmora {

class TInputRules {
public:
  explicit TInputRules(bool Windowed) : FWindowed(Windowed) {}

  // Each returns whether the saver closes now.
  bool KeyDown() const { return !FWindowed; }
  bool MouseDown() const { return !FWindowed; }
  // A move to (X, Y), compared with the move before it, not with a start:
  // a slow drift never ends the saver.
  bool MouseMove(int32_t X, int32_t Y);
  // The next move is compared with nothing (it only sets the position).
  void ForgetPosition();

  // Moves ignored after a start.
  static constexpr int32_t MovesIgnored = 5;
  // The largest move along an axis that does not end the saver.
  static constexpr int32_t LargestDrift = 2;

private:
  bool FWindowed;
  int32_t FLastMouseX = -1;
  int32_t FLastMouseY = -1;
  int32_t FMoveSkip = MovesIgnored;
};

}  // namespace velmora
