#include "geometry/MapFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "diag/Failure.h"
#include "geometry/MapGeometry.h"
#include "geometry/PortableMath.h"

namespace quillmap {

namespace {

// The longest step, in degrees of longitude or latitude, between the points
// a line or outline is drawn through: its chords stay well within a pixel
// of the curve on maps of the whole world and on zoomed ones.
constexpr double kDensifyStep = 0.5;
// The finest graticule: more lines than that hide the map.
constexpr double kSmallestStep = 0.1;
// Points of the orthographic disc's outline.
constexpr int kDiscSteps = 720;
// Slack for steps that do not divide 360 exactly in binary.
constexpr double kStepSlack = 1e-9;

bool readStep(std::string_view text, double& value) {
  const std::string copy(text);
  char* end = nullptr;
  value = std::strtod(copy.c_str(), &end);
  return !copy.empty() && end == copy.c_str() + copy.size() && value >= kSmallestStep && value <= 180;
}

}  // namespace

GraticuleSteps parseGraticule(std::string_view text) {
  GraticuleSteps steps;
  const std::size_t comma = text.find(',');
  const bool read = comma == std::string_view::npos
                        ? readStep(text, steps.meridians)
                        : readStep(text.substr(0, comma), steps.meridians) &&
                              readStep(text.substr(comma + 1), steps.parallels);
  if (!read) {
    throw Failure("-graticule=" + std::string(text) +
                  " is not STEP or MERIDIANS,PARALLELS in degrees, each from 0.1 to 180");
  }
  if (comma == std::string_view::npos) steps.parallels = steps.meridians;
  return steps;
}

FrameBuilder::FrameBuilder(const MapSettings& map) : map_(map) {
  const Projection& projection = map.projection;
  if (projection.kind() == ProjectionKind::Mercator) {
    latMin_ = -kMercatorMaxLatitude;
    latMax_ = kMercatorMaxLatitude;
  } else if (projection.kind() == ProjectionKind::Lambert) {
    // The pole on the cone's open side lies at infinity: the world stops
    // where Web Mercator's does.
    const ProjectionParams& p = projection.params();
    if (p.lat1 + p.lat2 >= 0) {
      latMin_ = -kMercatorMaxLatitude;
    } else {
      latMax_ = kMercatorMaxLatitude;
    }
  }
}

void FrameBuilder::densify(std::span<const Point> line, std::vector<Point>& out) const {
  out.clear();
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i > 0) {
      const Point a = line[i - 1];
      const Point b = line[i];
      const double span = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
      const int steps = span > kDensifyStep ? static_cast<int>(std::ceil(span / kDensifyStep)) : 1;
      for (int j = 1; j < steps; ++j) {
        const double t = double(j) / steps;
        out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
      }
    }
    out.push_back(line[i]);
  }
}

void FrameBuilder::project(std::span<const Point> piece, bool ring, PartList& out) {
  const Projection& projection = map_.projection;
  if (projection.kind() == ProjectionKind::None) {
    out.beginPart();
    for (Point p : piece) out.add(p);
    out.endPart(ring ? 4 : 2, ring);
    return;
  }
  // The frame lies within half a turn of the central meridian by its
  // making: rounding is not let push it across the antimeridian.
  const double lon0 = projection.params().lon0;
  relative_.clear();
  for (Point p : piece) relative_.push_back({std::clamp(p.x - lon0, -180.0, 180.0), p.y});
  if (projection.kind() == ProjectionKind::Orthographic) {
    farSide_.clip(relative_, ring, projection, out);
    return;
  }
  out.beginPart();
  for (Point p : relative_) {
    Point q;
    projection.forwardRecentred(p.x, p.y, q.x, q.y);
    out.add(q);
  }
  out.endPart(ring ? 4 : 2, ring);
}

void FrameBuilder::addLine(std::span<const Point> line, PartList& out) {
  densify(line, dense_);
  if (!map_.clip) {
    project(dense_, false, out);
    return;
  }
  clipped_.clear();
  clipper_.clipLine(dense_, *map_.clip, clipped_);
  for (std::size_t i = 0; i < clipped_.partCount(); ++i) project(clipped_.part(i), false, out);
}

void FrameBuilder::graticule(const GraticuleSteps& steps, const std::optional<Box>& view, PartList& out) {
  const Projection& projection = map_.projection;
  const double lon0 = projection.kind() == ProjectionKind::None ? 0 : projection.params().lon0;
  const bool globe = projection.kind() == ProjectionKind::Orthographic;
  projected_.clear();
  const double m = steps.meridians;
  bool west = false;  // the meridian half a turn west is drawn
  for (double k = std::ceil((lon0 - 180) / m - kStepSlack); k * m <= lon0 + 180 + kStepSlack * m; ++k) {
    const double lon = std::clamp(k * m, lon0 - 180, lon0 + 180);
    // On the globe the meridians half a turn east and west are one.
    if (globe && west && lon == lon0 + 180) break;
    if (lon == lon0 - 180) west = true;
    const Point ends[2] = {{lon, latMin_}, {lon, latMax_}};
    addLine(ends, projected_);
  }
  const double p = steps.parallels;
  for (double k = std::ceil(latMin_ / p); k * p < latMax_; ++k) {
    const double lat = k * p;
    if (lat <= latMin_ || std::fabs(lat) >= 90) continue;
    const Point ends[2] = {{lon0 - 180, lat}, {lon0 + 180, lat}};
    addLine(ends, projected_);
  }
  if (!view) {
    for (std::size_t i = 0; i < projected_.partCount(); ++i) {
      out.beginPart();
      for (Point q : projected_.part(i)) out.add(q);
      out.endPart();
    }
    return;
  }
  for (std::size_t i = 0; i < projected_.partCount(); ++i) clipper_.clipLine(projected_.part(i), *view, out);
}

void FrameBuilder::sphere(PartList& out) {
  const Projection& projection = map_.projection;
  const bool globe = projection.kind() == ProjectionKind::Orthographic;
  auto disc = [&out] {
    out.beginPart();
    for (int i = 0; i < kDiscSteps; ++i) {
      double s, c;
      pmath::sinCos(2 * pmath::kPi * i / kDiscSteps, s, c);
      out.add({kEarthRadius * c, kEarthRadius * s});
    }
    out.endPart(4, true);
  };
  // A zoom box round the whole world holds the whole visible hemisphere.
  if (globe && (!map_.clip || (map_.clip->xMax - map_.clip->xMin >= 360 && map_.clip->yMin <= -90 &&
                               map_.clip->yMax >= 90))) {
    return disc();
  }
  const double lon0 = projection.kind() == ProjectionKind::None ? 0 : projection.params().lon0;
  const Point world[5] = {{lon0 - 180, latMin_}, {lon0 + 180, latMin_}, {lon0 + 180, latMax_},
                          {lon0 - 180, latMax_}, {lon0 - 180, latMin_}};
  clipped_.clear();
  if (map_.clip) {
    clipper_.clipRing(world, *map_.clip, clipped_);
  } else {
    clipped_.beginPart();
    for (Point p : world) clipped_.add(p);
    clipped_.endPart(4, true);
  }
  const std::size_t before = out.partCount();
  for (std::size_t i = 0; i < clipped_.partCount(); ++i) {
    densify(clipped_.part(i), line_);
    project(line_, true, out);
  }
  // A zoom box whose outline is all behind the globe but that holds its
  // centre holds the whole visible hemisphere.
  if (globe && out.partCount() == before &&
      map_.clip->contains({projection.params().lon0, projection.params().lat0})) {
    disc();
  }
}

Box boundsOf(const PartList& parts) {
  Box box = Box::none();
  for (std::size_t i = 0; i < parts.partCount(); ++i) {
    for (Point p : parts.part(i)) box.extend(p);
  }
  return box;
}

Box viewBox(const ViewTransform& view) {
  Box box = Box::none();
  const double x0 = view.pixelZeroX();
  const double y0 = view.pixelZeroY();
  box.extend({x0, y0});
  box.extend({x0 + view.width * view.scaleX, y0 + view.height * view.scaleY});
  return box;
}

Box framedBounds(const Box& data, const MapSettings& map, const PartList& sphere) {
  if (map.clip) return data;
  if (map.projection.kind() == ProjectionKind::Orthographic) {
    return {-kEarthRadius, -kEarthRadius, kEarthRadius, kEarthRadius};
  }
  if (sphere.partCount() == 0) return data;
  Box all = boundsOf(sphere);
  if (!data.empty()) {
    all.extend({data.xMin, data.yMin});
    all.extend({data.xMax, data.yMax});
  }
  return all;
}

}  // namespace quillmap
