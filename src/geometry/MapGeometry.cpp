#include "geometry/MapGeometry.h"

#include <algorithm>
#include <cmath>

namespace quillmap {

namespace {

// Points on each side of the zoom box's outline for its projected bounds.
constexpr int kOutlineSteps = 256;

}  // namespace

void MapBounds::add(GeoPoint p) {
  if (empty) {
    xMin = xMax = p.x;
    yMin = yMax = p.y;
    empty = false;
    return;
  }
  xMin = std::min(xMin, p.x);
  xMax = std::max(xMax, p.x);
  yMin = std::min(yMin, p.y);
  yMax = std::max(yMax, p.y);
}

void MapBounds::append(const RangeBounds& range) {
  if (range.empty) return;
  if (empty) {
    // A first NaN sticks: it compares false with whatever comes after it.
    xMin = std::isnan(range.first.x) ? range.first.x : range.x.min;
    xMax = std::isnan(range.first.x) ? range.first.x : range.x.max;
    yMin = std::isnan(range.first.y) ? range.first.y : range.y.min;
    yMax = std::isnan(range.first.y) ? range.first.y : range.y.max;
    empty = false;
    return;
  }
  // The same comparisons as add: NaN bounds stay, and ties keep the earlier value.
  if (range.x.any) {
    xMin = std::min(xMin, range.x.min);
    xMax = std::max(xMax, range.x.max);
  }
  if (range.y.any) {
    yMin = std::min(yMin, range.y.min);
    yMax = std::max(yMax, range.y.max);
  }
}

namespace {

void addToAxis(RangeBounds::Axis& axis, double v) {
  if (std::isnan(v)) return;
  if (!axis.any) {
    axis.min = axis.max = v;
    axis.any = true;
    return;
  }
  axis.min = std::min(axis.min, v);
  axis.max = std::max(axis.max, v);
}

}  // namespace

void RangeBounds::add(GeoPoint p) {
  if (empty) {
    first = p;
    empty = false;
  }
  addToAxis(x, p.x);
  addToAxis(y, p.y);
}

void MapGeometry::addPart(std::span<const GeoPoint> part, bool ring, bool clipToBox,
                          PartList& out) {
  const bool project = settings_.projection.kind() != ProjectionKind::None;
  if (!clipToBox || !settings_.clip) {
    if (!project) {
      out.beginPart();
      for (GeoPoint p : part) out.add(p);
      out.endPart(2, false);
      return;
    }
    projectPiece(part, ring, out);
    return;
  }
  clipped_.clear();
  if (ring) {
    clipper_.clipRing(part, *settings_.clip, project ? clipped_ : out);
  } else {
    clipper_.clipLine(part, *settings_.clip, project ? clipped_ : out);
  }
  if (!project) return;
  for (std::size_t i = 0; i < clipped_.partCount(); ++i) projectPiece(clipped_.part(i), ring, out);
}

void MapGeometry::projectPiece(std::span<const GeoPoint> piece, bool ring, PartList& out) {
  const Projection& projection = settings_.projection;
  // Longitudes relative to the central meridian, not wrapped: the cut sees
  // where an edge crosses the meridian opposite it.
  const double lon0 = projection.params().lon0;
  relative_.clear();
  for (GeoPoint p : piece) relative_.push_back({p.x - lon0, p.y});
  if (projection.kind() == ProjectionKind::Orthographic) {
    farSide_.clip(relative_, ring, projection, out);
    return;
  }
  cut_.clear();
  clipper_.cutAntimeridian(relative_, ring, cut_);
  for (std::size_t i = 0; i < cut_.partCount(); ++i) {
    out.beginPart();
    for (GeoPoint p : cut_.part(i)) {
      GeoPoint q;
      projection.forwardRecentred(p.x, p.y, q.x, q.y);
      out.add(q);
    }
    out.endPart(ring ? 4 : 2, ring);
  }
}

bool MapGeometry::mapPoint(GeoPoint p, GeoPoint& mapped) const {
  if (settings_.clip && !contains(*settings_.clip, p)) return false;
  const Projection& projection = settings_.projection;
  if (projection.kind() == ProjectionKind::None) {
    mapped = p;
    return true;
  }
  const double lam = projection.recentre(p.x);
  if (projection.kind() == ProjectionKind::Orthographic && projection.visibility(lam, p.y) < 0) {
    return false;
  }
  projection.forwardRecentred(lam, p.y, mapped.x, mapped.y);
  return true;
}

MapBounds projectedBoxBounds(const GeoBox& box, const Projection& projection) {
  MapBounds bounds;
  if (projection.kind() == ProjectionKind::None) {
    bounds.add({box.xMin, box.yMin});
    bounds.add({box.xMax, box.yMax});
    return bounds;
  }
  const GeoPoint corners[5] = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax},
                               {box.xMin, box.yMax}, {box.xMin, box.yMin}};
  MapSettings settings{projection, std::nullopt};
  MapGeometry geometry(settings);
  std::vector<GeoPoint> outline;
  for (int side = 0; side < 4; ++side) {
    for (int i = 0; i < kOutlineSteps; ++i) {
      const double t = double(i) / kOutlineSteps;
      const GeoPoint a = corners[side];
      const GeoPoint b = corners[side + 1];
      outline.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    }
  }
  outline.push_back(corners[0]);
  PartList pieces;
  geometry.addPart(outline, false, false, pieces);
  for (std::size_t i = 0; i < pieces.partCount(); ++i) {
    for (GeoPoint p : pieces.part(i)) bounds.add(p);
  }
  if (projection.kind() == ProjectionKind::Orthographic) {
    // Where the outline passes behind the globe and the box holds the
    // centre, the view reaches the horizon.
    std::size_t shown = 0;
    for (std::size_t i = 0; i < pieces.partCount(); ++i) shown += pieces.part(i).size();
    const bool holdsCentre = contains(box, {projection.params().lon0, projection.params().lat0});
    if (bounds.empty || (holdsCentre && shown < outline.size())) {
      bounds.add({-kEarthRadius, -kEarthRadius});
      bounds.add({kEarthRadius, kEarthRadius});
    }
  }
  return bounds;
}

}  // namespace quillmap
