// One run of pixel points simplified by the method asked for: the step that
// a part, or an arc of shared borders, goes through on the grid.
#pragma once

#include <span>

#include "geometry/Simplify.h"
#include "geometry/SimplifyOptions.h"
#include "geometry/Visvalingam.h"

namespace quillmap::detail {

struct RunScratch {
  SimplifyScratch farthest;
  AreaScratch area;
};

// Marks the points of `run` to drop, its ends aside, with kRemovedMark.
// `tolerance` is in grid steps; at 0 either method drops only the points
// that lie on the segment between their neighbours, which do not move the
// path. The run holds no two equal neighbours (removeRepeats).
void simplifyRun(std::span<PixelPoint> run, SimplifyMethod method, double tolerance, RunScratch& scratch);

}  // namespace quillmap::detail
