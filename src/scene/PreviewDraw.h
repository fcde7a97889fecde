#pragma once
// The stretched draw shared by the dialog's preview and the preview mode: the
// whole source onto the whole target, box-averaged where it shrinks.
#include "platform/TBitmap32.h"

namespace velmora {

void StretchOnto(TBitmap32& source, TBitmap32& target);

}  // namespace velmora
