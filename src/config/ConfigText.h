#pragma once
// Translatable texts of the configuration side: _("text") looks the text up in
// the "velmora" message catalogue (gettext); the build collects every _() text
// of this folder into velmora.pot.
#include <libintl.h>

#include <string>

namespace velmora {

inline constexpr const char* TextDomain = "velmora";

inline const char* Translate(const char* text) { return ::dgettext(TextDomain, text); }

// Binds the catalogue folder once; the texts stay English without a catalogue.
void BindTranslations();

// A translated text with its "%s" replaced by Value (appended when a
// translation lost the "%s").
std::string WithValue(const char* Format, const std::string& Value);

}  // namespace velmora

#define _(text) ::velmora::Translate(text)
// Marks a text for the catalogue where it is translated later.
#define N_(text) text
