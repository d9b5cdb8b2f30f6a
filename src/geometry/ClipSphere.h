// The orthographic view's far side: lines and rings are clipped at the
// horizon, the great circle 90 degrees from the centre, and come out
// projected. A ring that passes behind the globe is closed along the
// horizon's outline.
#pragma once

#include <span>
#include <vector>

#include "geometry/Clip.h"
#include "geometry/Projection.h"

namespace quillmap {

class FarSideClipper {
 public:
  // `part` holds longitudes relative to the centre, and latitudes;
  // appends the visible pieces, projected.
  void clip(std::span<const GeoPoint> part, bool ring, const Projection& projection,
            PartList& out);

 private:
  GeoPoint project(const Projection& projection, GeoPoint p) const;
  // The point on the horizon between a visible and a hidden point.
  GeoPoint horizon(const Projection& projection, GeoPoint visible, GeoPoint hidden) const;
  void addArc(GeoPoint from, GeoPoint to, PartList& out) const;

  std::vector<char> visible_;
};

}  // namespace quillmap
