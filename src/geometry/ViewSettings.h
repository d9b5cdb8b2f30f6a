// What the caller asks of the view, and the view that follows from the
// world bounds of the map.
#pragma once

#include "geometry/ViewTransform.h"

namespace quillmap {

// The world box that the view frames.
struct WorldBounds {
  double xMin = 0;
  double yMin = 0;
  double xMax = 0;
  double yMax = 0;
};

struct ViewSettings {
  // Pixels per world unit; 0 when not given, and then the size counts.
  double unitsPerMeter = 0;
  // The map's size in pixels; 0 for a side not given, which then keeps the
  // other side's scale.
  double width = 0;
  double height = 0;
};

// The view of `bounds` under `settings`: the origin is the top-left corner
// of the box, and the width and height are the pixel size of the box, at
// least 1 each.
ViewTransform computeView(const WorldBounds& bounds, const ViewSettings& settings);

}  // namespace quillmap
