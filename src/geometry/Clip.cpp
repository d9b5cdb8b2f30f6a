#include "geometry/Clip.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillmap {

namespace {

// One side of a box: the points whose x (or y) is at least, or at most, the
// bound. A point on the bound is inside.
struct HalfPlane {
  bool onY;
  double bound;
  bool keepGreater;

  double coordinate(Point p) const { return onY ? p.y : p.x; }
  bool inside(Point p) const {
    return keepGreater ? coordinate(p) >= bound : coordinate(p) <= bound;
  }
  // Where the segment meets the bound. It is computed from the lesser end,
  // so a boundary that two neighbouring polygons share is cut at the same
  // point for both, and the coordinate on the bound is the bound itself.
  Point cross(Point a, Point b) const {
    if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
    const double from = coordinate(a);
    const double t = (bound - from) / (coordinate(b) - from);
    if (onY) {
      const double x = a.x + t * (b.x - a.x);
      return {std::clamp(x, std::min(a.x, b.x), std::max(a.x, b.x)), bound};
    }
    const double y = a.y + t * (b.y - a.y);
    return {bound, std::clamp(y, std::min(a.y, b.y), std::max(a.y, b.y))};
  }
};

void boxSides(const Box& box, HalfPlane (&sides)[4]) {
  sides[0] = {false, box.xMin, true};
  sides[1] = {false, box.xMax, false};
  sides[2] = {true, box.yMin, true};
  sides[3] = {true, box.yMax, false};
}

// Sutherland-Hodgman against one side; `in` is open (no repeated first point).
void clipRingToSide(const std::vector<Point>& in, const HalfPlane& side,
                    std::vector<Point>& out) {
  out.clear();
  if (in.empty()) return;
  Point prev = in.back();
  bool prevIn = side.inside(prev);
  for (Point cur : in) {
    const bool curIn = side.inside(cur);
    if (curIn != prevIn) {
      Point c = side.cross(prev, cur);
      if (out.empty() || !(out.back() == c)) out.push_back(c);
    }
    if (curIn && (out.empty() || !(out.back() == cur))) out.push_back(cur);
    prev = cur;
    prevIn = curIn;
  }
}

void clipLineToSide(std::span<const Point> line, const HalfPlane& side, PartList& out) {
  bool prevIn = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const Point cur = line[i];
    const bool curIn = side.inside(cur);
    if (i == 0) {
      if (curIn) {
        out.beginPart();
        out.add(cur);
      }
    } else if (prevIn && curIn) {
      out.add(cur);
    } else if (prevIn) {
      out.add(side.cross(line[i - 1], cur));
      out.endPart();
    } else if (curIn) {
      out.beginPart();
      out.add(side.cross(line[i - 1], cur));
      out.add(cur);
    }
    prevIn = curIn;
  }
  if (out.partOpen()) out.endPart();
}

void copyPart(std::span<const Point> part, PartList& out, bool ring) {
  out.beginPart();
  for (Point p : part) out.add(p);
  out.endPart(ring ? 4 : 2, ring);
}

// Longitudes relative to the central meridian beyond this many degrees
// are not cut at the antimeridian: five turns of the world either way.
constexpr double kMaxLongitude = 1800;

}  // namespace

void PartList::endPart(std::size_t minPoints, bool ring) {
  if (!open_) return;
  open_ = false;
  if (ring && points_.size() > partStart_ && !(points_.back() == points_[partStart_])) {
    points_.push_back(points_[partStart_]);
  }
  if (points_.size() - partStart_ < minPoints) {
    points_.resize(partStart_);
    return;
  }
  starts_.push_back(partStart_);
}

BoxRelation relate(const Box& inner, const Box& box) {
  if (inner.xMax < box.xMin || inner.xMin > box.xMax || inner.yMax < box.yMin ||
      inner.yMin > box.yMax) {
    return BoxRelation::Outside;
  }
  if (inner.xMin >= box.xMin && inner.xMax <= box.xMax && inner.yMin >= box.yMin &&
      inner.yMax <= box.yMax) {
    return BoxRelation::Inside;
  }
  return BoxRelation::Crossing;
}

void Clipper::clipLine(std::span<const Point> line, const Box& box, PartList& out) {
  HalfPlane sides[4];
  boxSides(box, sides);
  lineA_.clear();
  copyPart(line, lineA_, false);
  for (const HalfPlane& side : sides) {
    lineB_.clear();
    for (std::size_t i = 0; i < lineA_.partCount(); ++i) clipLineToSide(lineA_.part(i), side, lineB_);
    std::swap(lineA_, lineB_);
  }
  for (std::size_t i = 0; i < lineA_.partCount(); ++i) copyPart(lineA_.part(i), out, false);
}

void Clipper::clipRing(std::span<const Point> ring, const Box& box, PartList& out) {
  HalfPlane sides[4];
  boxSides(box, sides);
  a_.assign(ring.begin(), ring.end());
  if (a_.size() > 1 && a_.front() == a_.back()) a_.pop_back();
  for (const HalfPlane& side : sides) {
    clipRingToSide(a_, side, b_);
    std::swap(a_, b_);
    if (a_.empty()) return;
  }
  copyPart(a_, out, true);
}

void Clipper::cutAntimeridian(std::span<const Point> part, bool ring, PartList& out) {
  if (part.empty()) return;
  double minX = part[0].x;
  double maxX = part[0].x;
  for (Point p : part) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
  }
  // Not a number, or so far out that these are not degrees: left as it is,
  // and the strips stay few.
  if ((minX >= -180 && maxX <= 180) || !(minX >= -kMaxLongitude && maxX <= kMaxLongitude)) {
    copyPart(part, out, ring);
    return;
  }
  const double firstStrip = std::floor((minX + 180) / 360);
  const double lastStrip = std::ceil((maxX + 180) / 360) - 1;
  // Each strip of the world, 360 degrees wide, is clipped out and moved
  // into the middle one.
  for (double strip = firstStrip; strip <= lastStrip; ++strip) {
    const double shift = 360 * strip;
    const HalfPlane west{false, shift - 180, true};
    const HalfPlane east{false, shift + 180, false};
    if (ring) {
      a_.assign(part.begin(), part.end());
      if (a_.size() > 1 && a_.front() == a_.back()) a_.pop_back();
      clipRingToSide(a_, west, b_);
      clipRingToSide(b_, east, a_);
      for (Point& p : a_) p.x -= shift;
      copyPart(a_, out, true);
      continue;
    }
    lineA_.clear();
    clipLineToSide(part, west, lineA_);
    lineB_.clear();
    for (std::size_t i = 0; i < lineA_.partCount(); ++i) clipLineToSide(lineA_.part(i), east, lineB_);
    for (std::size_t i = 0; i < lineB_.partCount(); ++i) {
      out.beginPart();
      for (Point p : lineB_.part(i)) out.add({p.x - shift, p.y});
      out.endPart();
    }
  }
}

}  // namespace quillmap
