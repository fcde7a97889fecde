#pragma once
// The saver's notifier: what goes wrong once the objects run goes to stderr,
// each message once (an object that fails every tick would flood it).
#include <string>

namespace velmora {

void TellOnce(const std::string& message);

}  // namespace velmora
