/*
 * Locks the object's mutex on construction, waiting while another guard holds it.
 */
#include "objects/TObjectGuard.h"

#include "objects/TAnimObject.h"

namespace velmora {

TObjectGuard::TObjectGuard(const TAnimObject& object) : FObject(&object), FGuard(object.Lock()) {}

}  // namespace velmora
