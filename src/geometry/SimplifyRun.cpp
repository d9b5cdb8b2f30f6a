#include "geometry/SimplifyRun.h"

#include <limits>

namespace quillmap::detail {

void simplifyRun(std::span<PixelPoint> run, SimplifyMethod method, double tolerance, RunScratch& scratch) {
  if (!(tolerance > 0)) {
    // Only a distance of exactly 0 is below the smallest positive one.
    simplify(run, std::numeric_limits<double>::denorm_min(), scratch.farthest);
    return;
  }
  if (method == SimplifyMethod::Area) {
    simplifyByArea(run, kAreaPerSquaredTolerance * tolerance * tolerance, scratch.area);
  } else {
    simplify(run, tolerance, scratch.farthest);
  }
}

}  // namespace quillmap::detail
