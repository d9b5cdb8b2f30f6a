// What the command line asks of the map's geometry: a projection, a zoom box
// and the precision of pixel coordinates. None of them given: the input's
// coordinates on the whole-pixel grid, as always.
#pragma once

#include <optional>

#include "geometry/Clip.h"
#include "geometry/MapFrame.h"
#include "geometry/Projection.h"

namespace quillmap {

struct MapRequest {
  ProjectionSpec projection;
  // In the input's own units; xMin < xMax and yMin < yMax.
  std::optional<Box> bbox;
  // Decimals of pixel coordinates, 0 to 3; none for whole pixels by truncation.
  std::optional<int> precision;
  // The graticule and the sphere under the data.
  FrameRequest frame;

  // A projection, or a frame of meridians and parallels: the data must be
  // longitude and latitude in degrees.
  bool needsDegrees() const { return projection.kind != ProjectionKind::None || frame.wanted(); }
  bool any() const {
    return projection.kind != ProjectionKind::None || !projection.system.empty() || bbox.has_value() ||
           precision.has_value();
  }
};

}  // namespace quillmap
