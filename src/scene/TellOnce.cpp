/*
 * Keeps each distinct text in a mutex-guarded set for the process lifetime and prints only new
 * ones.
 */
#include "scene/TellOnce.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace velmora {

void TellOnce(const std::string& message) {
  static std::mutex lock;
  static std::set<std::string> told;
  std::lock_guard<std::mutex> guard(lock);
  if (told.insert(message).second) std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace velmora
