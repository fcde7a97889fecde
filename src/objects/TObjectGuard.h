#pragma once
// Holds an object's lock for as long as it lives: `TObjectGuard guard(object);`.
// The object's running state and the operations that need the lock take the
// guard, so code that does not hold the lock does not compile.
#include <mutex>

namespace velmora {

class TAnimObject;

class TObjectGuard {
public:
  explicit TObjectGuard(const TAnimObject& object);
  TObjectGuard(const TObjectGuard&) = delete;
  TObjectGuard& operator=(const TObjectGuard&) = delete;

  // Whether this guard holds that object's lock.
  bool Holds(const TAnimObject& object) const { return &object == FObject; }

private:
  const TAnimObject* FObject;
  std::lock_guard<std::mutex> FGuard;
};

}  // namespace velmora
