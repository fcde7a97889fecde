#pragma once
// Messages meant for the user go through a notifier that the owner supplies:
// a message box in the GUI, stderr in the tool, a list in tests.
#include <functional>
#include <string>

namespace velmora {

using TNotifier = std::function<void(const std::string& message)>;

}  // namespace velmora
