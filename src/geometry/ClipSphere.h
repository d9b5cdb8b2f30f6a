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
  void clip(std::span<const Point> part, bool ring, const Projection& projection,
            PartList& out);

 private:
  Point project(const Projection& projection, Point p) const;
  // The point on the horizon between a visible and a hidden point.
  Point horizon(const Projection& projection, Point visible, Point hidden) const;
  void addArc(Point from, Point to, PartList& out) const;

  std::vector<char> visible_;
};

}  // namespace quillmap
