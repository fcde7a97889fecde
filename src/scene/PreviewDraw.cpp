#include "scene/PreviewDraw.h"

namespace velmora {

void StretchOnto(TBitmap32& source, TBitmap32& target) {
  if (source.Empty() || target.Empty()) return;
  // The draw takes its mode and filter from the source; put them back after.
  const TDrawMode mode = source.DrawMode();
  const TStretchFilter filter = source.StretchFilter();
  source.SetDrawMode(TDrawMode::dmOpaque);
  source.SetStretchFilter(TStretchFilter::sfDraft);
  source.DrawTo(target, target.BoundsRect(), source.BoundsRect());
  source.SetDrawMode(mode);
  source.SetStretchFilter(filter);
}

}  // namespace velmora
