#pragma once
// Anti-aliased filled polygons: a closed polygon of floating-point vertices,
// filled with a colour whose alpha is weighted by each pixel's coverage.
#include <vector>

#include "platform/TBitmap32.h"

namespace velmora {

struct TFloatPoint {
  double X = 0;
  double Y = 0;
};

// One polygon at a time: Clear, Add the vertices, Draw. The object keeps its
// buffers between polygons, so drawing many polygons allocates nothing once the
// buffers have grown.
//
// Geometry: pixel (x, y) is the unit square from (x, y) to (x + 1, y + 1), so a
// vertex at whole coordinates lies on pixel corners (add 0.5 to both coordinates
// to put it on a pixel's centre). The polygon is closed (the last vertex joins
// the first). Each pixel's coverage c (0..1) is the exact area of the pixel's
// square inside the polygon (non-zero winding; overlapping windings count once).
class TPolygon32 {
public:
  void Clear() { FPoints.clear(); }
  void Add(double x, double y) { FPoints.push_back({x, y}); }
  void Add(TFloatPoint p) { FPoints.push_back(p); }
  const std::vector<TFloatPoint>& Points() const { return FPoints; }

  // Fills the polygon onto target, clipped: each pixel with coverage c is
  // blended with m := Round-to-nearest(AlphaOf(color) * c) as platform/Blend.h's
  // BlendOver does (colour bytes (C * m + B * (255 - m)) div 255, alpha 255);
  // pixels with m = 0 are left alone. Fewer than 3 vertices, or a polygon wholly
  // outside target, draws nothing.
  void Draw(TBitmap32& target, TColor32 color);

private:
  std::vector<TFloatPoint> FPoints;
  std::vector<float> FCoverage;  // accumulated signed area per cell of one row
};

}  // namespace velmora
