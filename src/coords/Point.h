// A point in the plane, in whatever units it comes in: the shapefile's own
// (degrees, metres, feet), or the map's once projected. The name of the
// variable says which.
#pragma once

namespace quillmap {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace quillmap
