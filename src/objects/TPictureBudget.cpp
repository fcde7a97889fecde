/*
 * Keeps one total of charges under a mutex, while each caller stores its own held amount and
 * passes it back unchanged at the next Replace.
 */
#include "objects/TPictureBudget.h"

#include <algorithm>

namespace velmora {

bool TPictureBudget::Replace(int64_t& held, int64_t wanted) {
  const std::lock_guard<std::mutex> guard(FMutex);
  wanted = std::max<int64_t>(wanted, 0);
  // Shrinking passes even above a lowered limit. With limit 100, used 90 and held 30, wanted 40
  // fits exactly and 41 is refused.
  if (wanted > held && FUsed - held + wanted > FLimit) return false;
  FUsed += wanted - held;
  held = wanted;
  return true;
}

int64_t TPictureBudget::RoomFor(int64_t held) const {
  const std::lock_guard<std::mutex> guard(FMutex);
  // A limit lowered below the charges taken would make this negative.
  return std::max<int64_t>(FLimit - FUsed + held, 0);
}

int64_t TPictureBudget::Used() const {
  const std::lock_guard<std::mutex> guard(FMutex);
  return FUsed;
}

int64_t TPictureBudget::Limit() const {
  const std::lock_guard<std::mutex> guard(FMutex);
  return FLimit;
}

void TPictureBudget::SetLimit(int64_t limit) {
  const std::lock_guard<std::mutex> guard(FMutex);
  FLimit = limit;
}

}  // namespace velmora
