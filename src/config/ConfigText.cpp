/*
 * Connects the configuration texts to their gettext catalogue and puts values into translated
 * ones.
 */
#include "config/ConfigText.h"

namespace velmora {

void BindTranslations() {
  ::bindtextdomain(TextDomain, VELMORA_LOCALEDIR);
  ::bind_textdomain_codeset(TextDomain, "UTF-8");
}

std::string WithValue(const char* Format, const std::string& Value) {
  std::string text = Format;
  const size_t at = text.find("%s");
  if (at == std::string::npos) return text + " " + Value;
  // Only the first "%s" is replaced; other percent signs stay as they are.
  return text.replace(at, 2, Value);
}

}  // namespace velmora
