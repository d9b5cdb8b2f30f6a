// How a layer's lines and rings are simplified on the pixel grid: the
// tolerance, the method and whether shared borders are simplified once for
// all the rings that share them.
#pragma once

#include "geometry/Simplify.h"

namespace quillmap {

enum class SimplifyMethod {
  FarthestPoint,  // Douglas-Peucker: -simplify=dp, the default
  Area,           // Visvalingam-Whyatt by effective area: -simplify=visvalingam
};

// Visvalingam-Whyatt drops a vertex whose triangle is smaller than this
// times the square of the tolerance: about what a farthest-point split at
// the same tolerance lets go of on smooth outlines.
inline constexpr double kAreaPerSquaredTolerance = 2.37;

struct SimplifyOptions {
  // In pixels; 0 keeps every vertex that moves the pixel path.
  double tolerance = kSimplifyTolerance;
  SimplifyMethod method = SimplifyMethod::FarthestPoint;
  // -topology=1: the borders that rings and lines share are cut into arcs
  // at their junctions and each arc is simplified once.
  bool topology = false;

  bool isDefault() const {
    return tolerance == kSimplifyTolerance && method == SimplifyMethod::FarthestPoint && !topology;
  }
};

}  // namespace quillmap
