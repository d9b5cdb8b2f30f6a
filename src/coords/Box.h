// An axis-aligned box: a file's or a record's box as the shapefile states
// it, the zoom box, or the bounds of points gathered one after the other.
#pragma once

#include <algorithm>
#include <limits>

#include "coords/Point.h"

namespace quillmap {

struct Box {
  double xMin = 0;
  double yMin = 0;
  double xMax = 0;
  double yMax = 0;

  // The box that holds no point, for extend() to grow from.
  static constexpr Box none() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {inf, inf, -inf, -inf};
  }
  // No point lies in it: none(), or a box stated the wrong way round.
  bool empty() const { return xMin > xMax || yMin > yMax; }

  // Grows the box to hold `p`, in the order the points come: the first
  // point sets the box, NaN and all, and a NaN bound then stays, for it
  // compares false with whatever comes after; a later NaN is passed over,
  // and of equal values (0 and -0) the first stays.
  void extend(Point p) {
    if (empty()) {
      xMin = xMax = p.x;
      yMin = yMax = p.y;
      return;
    }
    xMin = std::min(xMin, p.x);
    xMax = std::max(xMax, p.x);
    yMin = std::min(yMin, p.y);
    yMax = std::max(yMax, p.y);
  }

  // A point on the edge lies in the box.
  bool contains(Point p) const {
    return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax;
  }
  double width() const { return xMax - xMin; }
  double height() const { return yMax - yMin; }
};

}  // namespace quillmap
