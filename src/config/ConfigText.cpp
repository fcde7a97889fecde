#include "config/ConfigText.h"

namespace velmora {

void BindTranslations() {
  ::bindtextdomain(TextDomain, VELMORA_LOCALEDIR);
  ::bind_textdomain_codeset(TextDomain, "UTF-8");
}

}  // namespace velmora
