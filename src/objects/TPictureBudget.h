#pragma once
// The memory the pictures of one object list may take together. Every object
// charges what its picture holds (decoded frames, the picture, its mirror and
// the painter's saved area) before allocating it; a picture that does not fit
// is refused, and that object is shown without one while the scene plays on.
// A few bytes of a file can ask for a 16384 x 4096 screen, so without a bound
// a hundred objects could ask for far more memory than any machine has.
#include <cstdint>
#include <mutex>

namespace velmora {

class TPictureBudget {
public:
  // What all the object pictures of a project may take together.
  static constexpr int64_t MaxObjectPictureBytes = int64_t(1) << 30;

  explicit TPictureBudget(int64_t limit = MaxObjectPictureBytes) : FLimit(limit) {}

  // Replaces a charge: held (what the caller holds now) becomes wanted when
  // the total stays within the limit; otherwise nothing changes and the
  // result is false.
  bool Replace(int64_t& held, int64_t wanted);
  // The most one charge of `held` bytes could grow to.
  int64_t RoomFor(int64_t held) const;

  int64_t Used() const;
  int64_t Limit() const;
  // For tests and tools; charges already taken stay.
  void SetLimit(int64_t limit);

private:
  mutable std::mutex FMutex;
  int64_t FLimit;
  int64_t FUsed = 0;
};

}  // namespace velmora
