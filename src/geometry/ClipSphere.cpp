#include "geometry/ClipSphere.h"

#include <cmath>

#include "geometry/PortableMath.h"

namespace quillmap {

namespace {

// Halvings of a segment to find its horizon point: 2^-40 of a segment of
// 360 degrees is far below a pixel.
constexpr int kHorizonSteps = 40;
// The horizon's outline is drawn with a point every 2 degrees of it.
constexpr double kArcStep = 2 * pmath::kDegree;

}  // namespace

Point FarSideClipper::project(const Projection& projection, Point p) const {
  Point q;
  projection.forwardRecentred(p.x, p.y, q.x, q.y);
  return q;
}

Point FarSideClipper::horizon(const Projection& projection, Point visible, Point hidden) const {
  Point lo = visible;
  Point hi = hidden;
  for (int i = 0; i < kHorizonSteps; ++i) {
    const Point mid{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
    if (projection.visibility(mid.x, mid.y) >= 0) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return project(projection, lo);
}

void FarSideClipper::addArc(Point from, Point to, PartList& out) const {
  // The shorter way round the outline, on the circle of the sphere's radius.
  const double a0 = pmath::atan2(from.y, from.x);
  double delta = pmath::atan2(to.y, to.x) - a0;
  if (delta > pmath::kPi) delta -= 2 * pmath::kPi;
  if (delta < -pmath::kPi) delta += 2 * pmath::kPi;
  if (!(std::fabs(delta) <= pmath::kPi)) return;  // not a number
  const int steps = static_cast<int>(std::ceil(std::fabs(delta) / kArcStep));
  for (int j = 1; j < steps; ++j) {
    double s, c;
    pmath::sinCos(a0 + delta * j / steps, s, c);
    out.add({kEarthRadius * c, kEarthRadius * s});
  }
}

void FarSideClipper::clip(std::span<const Point> part, bool ring, const Projection& projection,
                          PartList& out) {
  if (part.empty()) return;
  // Edges are straight in longitude and latitude, as the data draws them.
  visible_.clear();
  std::size_t firstVisible = part.size();
  for (std::size_t i = 0; i < part.size(); ++i) {
    const bool seen = projection.visibility(part[i].x, part[i].y) >= 0;
    visible_.push_back(seen);
    if (seen && firstVisible == part.size()) firstVisible = i;
  }
  if (firstVisible == part.size()) return;  // wholly behind

  if (!ring) {
    for (std::size_t i = 0; i < part.size(); ++i) {
      if (i > 0 && visible_[i - 1] && !visible_[i]) {
        out.add(horizon(projection, part[i - 1], part[i]));
        out.endPart();
      } else if (i > 0 && !visible_[i - 1] && visible_[i]) {
        out.beginPart();
        out.add(horizon(projection, part[i], part[i - 1]));
      } else if (i == 0 && visible_[0]) {
        out.beginPart();
      }
      if (visible_[i]) out.add(project(projection, part[i]));
    }
    if (out.partOpen()) out.endPart();
    return;
  }

  // A ring is walked once round from a visible point; where it comes back
  // from behind, the horizon joins the point where it left.
  std::size_t n = part.size();
  if (n > 1 && part.front() == part.back()) --n;
  out.beginPart();
  out.add(project(projection, part[firstVisible]));
  Point exit;
  for (std::size_t k = 1; k <= n; ++k) {
    const std::size_t i = (firstVisible + k) % n;
    const std::size_t prev = (firstVisible + k - 1) % n;
    if (visible_[prev] && !visible_[i]) {
      exit = horizon(projection, part[prev], part[i]);
      out.add(exit);
    } else if (!visible_[prev] && visible_[i]) {
      const Point entry = horizon(projection, part[i], part[prev]);
      addArc(exit, entry, out);
      out.add(entry);
    }
    if (visible_[i]) out.add(project(projection, part[i]));
  }
  out.endPart(4, true);
}

}  // namespace quillmap
