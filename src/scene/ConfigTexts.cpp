#include "scene/ConfigTexts.h"

#include <array>

namespace velmora {

namespace {

// Marks a text for the message catalogue (xgettext collects N_ from here).
#define N_(text) text

constexpr std::array<const char*, static_cast<size_t>(TConfigText::ctCount)> Texts = {
    N_("Configuration"),
    N_("Title"),
    N_("Description"),
    N_("Speed"),
    N_("Reset"),
    N_("Stretch"),
    N_("Proportional"),
    N_("Sound"),
    N_("Music"),
    N_("Show Clock"),
    N_("Top Left"),
    N_("Top Right"),
    N_("Bottom Left"),
    N_("Bottom Right"),
    N_("Auto Preview"),
    N_("OK"),
    N_("Cancel"),
    // TRANSLATORS: %s is the settings file's path.
    N_("Unable to write to %s"),
    N_("Error"),
};

#undef N_

}  // namespace

const char* ConfigText(TConfigText Text) {
  const auto i = static_cast<size_t>(Text);
  return i < Texts.size() ? Texts[i] : "";
}

}  // namespace velmora
