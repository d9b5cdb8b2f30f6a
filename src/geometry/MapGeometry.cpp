/*
 * Carries lines and rings from input coordinates to map coordinates in a fixed order:
 * reprojection, clipping to the zoom box, cutting at the antimeridian or the horizon, projection.
 * Parts go from addPart through addPlaced to projectPiece, and stages the settings do not ask for
 * are skipped; mapPoint takes a single point through the same order, rejecting it where a part
 * would be cut. The stages share member buffers as scratch, so one object serves one call at a
 * time. RangeBounds gathers the bounds of a run of points for later merging, and
 * projectedBoxBounds sends a sampled box outline through addPart.
 */
#include "geometry/MapGeometry.h"

#include <algorithm>
#include <cmath>

namespace quillmap {

namespace {

// Points on each side of the zoom box's outline for its projected bounds.
constexpr int kOutlineSteps = 256;

}  // namespace

void RangeBounds::appendTo(Box& bounds) const {
  if (empty) return;
  // An axis can be read here without testing `any`: a first coordinate that is not NaN has already
  // set its min and max.
  if (bounds.empty()) {
    // A first NaN sticks: it compares false with whatever comes after it.
    bounds.xMin = std::isnan(first.x) ? first.x : x.min;
    bounds.xMax = std::isnan(first.x) ? first.x : x.max;
    bounds.yMin = std::isnan(first.y) ? first.y : y.min;
    bounds.yMax = std::isnan(first.y) ? first.y : y.max;
    return;
  }
  // The same comparisons as Box::extend: NaN bounds stay, and ties keep the
  // earlier value.
  if (x.any) {
    bounds.xMin = std::min(bounds.xMin, x.min);
    bounds.xMax = std::max(bounds.xMax, x.max);
  }
  if (y.any) {
    bounds.yMin = std::min(bounds.yMin, y.min);
    bounds.yMax = std::max(bounds.yMax, y.max);
  }
}

namespace {

// NaN is left out, so an axis of nothing but NaN keeps `any` false and leaves bounds that already
// hold something unchanged.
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

// `first` is kept even when it is NaN, because appendTo needs to know whether the run began with
// one.
void RangeBounds::extend(Point p) {
  if (empty) {
    first = p;
    empty = false;
  }
  addToAxis(x, p.x);
  addToAxis(y, p.y);
}

MapGeometry::MapGeometry(const MapSettings& settings) : settings_(settings) {
  if (settings_.reprojection) reprojector_ = std::make_unique<ReprojectionWorker>(*settings_.reprojection);
}

void MapGeometry::addPart(std::span<const Point> part, bool ring, bool clipToBox, PartList& out) {
  if (!reprojector_) return addPlaced(part, ring, clipToBox, out);
  // Each stage fills buffers of its own, since the spans handed down still point into those of the
  // stage before.
  moved_.assign(part.begin(), part.end());
  if (reprojector_->transform(moved_) == 0) return addPlaced(moved_, ring, clipToBox, out);
  // The part is cut where a point could not be placed; a ring's pieces
  // start after a cut, so that none runs across its first point.
  std::span<const Point> points = moved_;
  const auto placed = [](Point p) { return !std::isnan(p.x); };
  if (ring) {
    const auto cut = std::find_if_not(moved_.begin(), moved_.end(), placed);
    // For a ring A B N C D A with N unplaced, this gives N C D A A B: one piece, C to B, instead
    // of two broken at A.
    rotated_.assign(cut, moved_.end());
    rotated_.insert(rotated_.end(), moved_.begin(), cut);
    points = rotated_;
  }
  std::size_t i = 0;
  while (i < points.size()) {
    while (i < points.size() && !placed(points[i])) ++i;
    std::size_t end = i;
    while (end < points.size() && placed(points[end])) ++end;
    // A lone placed point between two cuts has no edge to draw and is dropped.
    if (end - i >= 2) addPlaced(points.subspan(i, end - i), ring, clipToBox, out);
    i = end;
  }
}

void MapGeometry::addPlaced(std::span<const Point> part, bool ring, bool clipToBox, PartList& out) {
  const bool project = settings_.projection.kind() != ProjectionKind::None;
  if (!clipToBox || !settings_.clip) {
    if (!project) {
      out.beginPart();
      for (Point p : part) out.add(p);
      out.endPart(2, false);
      return;
    }
    projectPiece(part, ring, out);
    return;
  }
  // Clipping comes before projection because the box is in unprojected coordinates; without a
  // projection the clipper writes straight to `out`.
  clipped_.clear();
  if (ring) {
    clipper_.clipRing(part, *settings_.clip, project ? clipped_ : out);
  } else {
    clipper_.clipLine(part, *settings_.clip, project ? clipped_ : out);
  }
  if (!project) return;
  for (std::size_t i = 0; i < clipped_.partCount(); ++i) projectPiece(clipped_.part(i), ring, out);
}

void MapGeometry::projectPiece(std::span<const Point> piece, bool ring, PartList& out) {
  const Projection& projection = settings_.projection;
  // Longitudes relative to the central meridian, not wrapped: the cut sees
  // where an edge crosses the meridian opposite it.
  const double lon0 = projection.params().lon0;
  relative_.clear();
  // With lon0 = 10, an edge from -165 to -175 becomes -175 to -185 and so is seen to cross -180.
  for (Point p : piece) relative_.push_back({p.x - lon0, p.y});
  if (projection.kind() == ProjectionKind::Orthographic) {
    farSide_.clip(relative_, ring, projection, out);
    return;
  }
  cut_.clear();
  clipper_.cutAntimeridian(relative_, ring, cut_);
  for (std::size_t i = 0; i < cut_.partCount(); ++i) {
    out.beginPart();
    for (Point p : cut_.part(i)) {
      Point q;
      projection.forwardRecentred(p.x, p.y, q.x, q.y);
      out.add(q);
    }
    out.endPart(ring ? 4 : 2, ring);
  }
}

// `p` is a copy, so reprojecting it in place leaves the caller's point alone. `mapped` is written
// only when the result is true.
bool MapGeometry::mapPoint(Point p, Point& mapped) const {
  if (reprojector_) {
    reprojector_->transform({&p, 1});
    if (std::isnan(p.x)) return false;
  }
  if (settings_.clip && !settings_.clip->contains(p)) return false;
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

// Each side leaves out its end corner, which the next side starts with: 4 * 256 = 1024 points, the
// first not repeated at the end.
std::vector<Point> boxOutline(const Box& box) {
  const Point corners[5] = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax},
                            {box.xMin, box.yMax}, {box.xMin, box.yMin}};
  std::vector<Point> outline;
  for (int side = 0; side < 4; ++side) {
    for (int i = 0; i < kOutlineSteps; ++i) {
      const double t = double(i) / kOutlineSteps;
      const Point a = corners[side];
      const Point b = corners[side + 1];
      outline.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    }
  }
  return outline;
}

// Without a projection two corners are enough. Otherwise edges may bend, and their extremes can
// lie between corners, so the whole outline is projected.
Box projectedBoxBounds(const Box& box, const Projection& projection) {
  Box bounds = Box::none();
  if (projection.kind() == ProjectionKind::None) {
    bounds.extend({box.xMin, box.yMin});
    bounds.extend({box.xMax, box.yMax});
    return bounds;
  }
  MapSettings settings;
  settings.projection = projection;
  MapGeometry geometry(settings);
  std::vector<Point> outline = boxOutline(box);
  // Closes the outline by hand, as it is passed as a line and not as a ring.
  outline.push_back({box.xMin, box.yMin});
  PartList pieces;
  geometry.addPart(outline, false, false, pieces);
  for (std::size_t i = 0; i < pieces.partCount(); ++i) {
    for (Point p : pieces.part(i)) bounds.extend(p);
  }
  if (projection.kind() == ProjectionKind::Orthographic) {
    // Where the outline passes behind the globe and the box holds the
    // centre, the view reaches the horizon.
    std::size_t shown = 0;
    for (std::size_t i = 0; i < pieces.partCount(); ++i) shown += pieces.part(i).size();
    const bool holdsCentre = box.contains({projection.params().lon0, projection.params().lat0});
    // Fewer points out than the 1025 put in means that some were hidden. An outline with nothing
    // in view takes the whole disc, whether or not the box holds the centre.
    if (bounds.empty() || (holdsCentre && shown < outline.size())) {
      bounds.extend({-kEarthRadius, -kEarthRadius});
      bounds.extend({kEarthRadius, kEarthRadius});
    }
  }
  return bounds;
}

}  // namespace quillmap
