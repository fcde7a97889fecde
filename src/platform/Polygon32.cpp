#include "platform/Polygon32.h"

#include <algorithm>
#include <cmath>

#include "platform/Blend.h"

namespace velmora {

namespace {

// Signed-area accumulation over a grid of cells (one row of Stride cells per
// pixel row of the clipped box): every edge adds, to the cells it passes, the
// share of its height that lies right of the cell's left side; a running sum
// along a row then gives each pixel's exact covered area. Coordinates are
// relative to the box; x lies in [0, Width], y in [0, Height].
class TAccumulator {
public:
  TAccumulator(float* cells, int stride, int height) : FCells(cells), FStride(stride), FHeight(height) {}

  void Edge(double x0, double y0, double x1, double y1) {
    if (y0 == y1) return;
    double dir = 1;
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
      dir = -1;
    }
    if (y1 <= 0 || y0 >= FHeight) return;
    const double dxdy = (x1 - x0) / (y1 - y0);
    double x = x0;
    if (y0 < 0) {
      x -= y0 * dxdy;
      y0 = 0;
    }
    const int rowEnd = int(std::min(double(FHeight), std::ceil(y1)));
    for (int y = int(std::floor(y0)); y < rowEnd; ++y) {
      float* line = FCells + size_t(y) * size_t(FStride);
      const double dy = std::min(double(y + 1), y1) - std::max(double(y), y0);
      const double xNext = x + dxdy * dy;
      const double d = dy * dir;
      const double left = std::min(x, xNext), right = std::max(x, xNext);
      const double leftFloor = std::floor(left);
      const int li = int(leftFloor);
      const double rightCeil = std::ceil(right);
      const int ri = int(rightCeil);
      if (ri <= li + 1) {
        // Within one cell: the part right of the edge's mid point goes to the next.
        const double mid = 0.5 * (x + xNext) - leftFloor;
        line[li] += float(d - d * mid);
        line[li + 1] += float(d * mid);
      } else {
        const double s = 1.0 / (right - left);
        const double lf = left - leftFloor;
        const double a0 = 0.5 * s * (1 - lf) * (1 - lf);
        const double rf = right - rightCeil + 1;
        const double am = 0.5 * s * rf * rf;
        line[li] += float(d * a0);
        if (ri == li + 2) {
          line[li + 1] += float(d * (1 - a0 - am));
        } else {
          const double a1 = s * (1.5 - lf);
          line[li + 1] += float(d * (a1 - a0));
          for (int c = li + 2; c < ri - 1; ++c) line[c] += float(d * s);
          const double a2 = a1 + (ri - li - 3) * s;
          line[ri - 1] += float(d * (1 - a2 - am));
        }
        line[ri] += float(d * am);
      }
      x = xNext;
    }
  }

private:
  float* FCells;
  int FStride;
  int FHeight;
};

}  // namespace

void TPolygon32::Draw(TBitmap32& target, TColor32 color) {
  const size_t count = FPoints.size();
  if (count < 3 || target.Empty() || AlphaOf(color) == 0) return;
  double minX = FPoints[0].X, maxX = minX, minY = FPoints[0].Y, maxY = minY;
  for (const TFloatPoint& p : FPoints) {
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return;
    minX = std::min(minX, p.X);
    maxX = std::max(maxX, p.X);
    minY = std::min(minY, p.Y);
    maxY = std::max(maxY, p.Y);
  }
  // The box of pixels to fill, clipped to the target.
  const int left = int(std::clamp(std::floor(minX), 0.0, double(target.Width())));
  const int right = int(std::clamp(std::ceil(maxX), 0.0, double(target.Width())));
  const int top = int(std::clamp(std::floor(minY), 0.0, double(target.Height())));
  const int bottom = int(std::clamp(std::ceil(maxY), 0.0, double(target.Height())));
  if (left >= right || top >= bottom) return;
  target.NoteDamage({left, top, right, bottom});
  const int width = right - left, height = bottom - top;
  const int stride = width + 2;
  FCoverage.assign(size_t(stride) * size_t(height), 0.0f);
  TAccumulator cells(FCoverage.data(), stride, height);

  // Each edge, relative to the box. Parts left of the box become vertical edges
  // on its left side (everything left of a pixel adds up into it, so this is
  // exact); parts right of it move onto its right side, which reaches no pixel
  // of the box. Rows outside the box are dropped by the accumulator.
  const double w = width;
  auto clampX = [w](double x) { return std::clamp(x, 0.0, w); };
  for (size_t i = 0; i < count; ++i) {
    const TFloatPoint& a = FPoints[i];
    const TFloatPoint& b = FPoints[(i + 1) % count];
    const double x0 = a.X - left, y0 = a.Y - top, x1 = b.X - left, y1 = b.Y - top;
    if (y0 == y1) continue;
    // Split where the edge crosses x = 0 and x = w, in order along the edge.
    double ts[4] = {0, 1, 1, 1};
    int n = 1;
    for (double border : {0.0, w}) {
      if ((x0 < border) != (x1 < border) && x0 != x1) {
        double t = (border - x0) / (x1 - x0);
        if (t > 0 && t < 1) ts[n++] = t;
      }
    }
    ts[n] = 1;
    if (n == 3 && ts[1] > ts[2]) std::swap(ts[1], ts[2]);
    for (int k = 0; k < n; ++k) {
      const double ta = ts[k], tb = ts[k + 1];
      const double ya = y0 + (y1 - y0) * ta, yb = y0 + (y1 - y0) * tb;
      const double xa = clampX(x0 + (x1 - x0) * ta), xb = clampX(x0 + (x1 - x0) * tb);
      cells.Edge(xa, ya, xb, yb);
    }
  }

  // Running sums give the coverage; blend the colour by it.
  const float alpha = float(AlphaOf(color));
  for (int y = 0; y < height; ++y) {
    const float* line = FCoverage.data() + size_t(y) * size_t(stride);
    TColor32* row = target.ScanLine(top + y) + left;
    float sum = 0;
    for (int x = 0; x < width; ++x) {
      sum += line[x];
      const float c = std::min(std::fabs(sum), 1.0f);
      const uint32_t m = uint32_t(alpha * c + 0.5f);
      if (m == 0) continue;
      row[x] = BlendOver((color & 0x00FFFFFF) | (m << 24), row[x]);
    }
  }
}

}  // namespace velmora
