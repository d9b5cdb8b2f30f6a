// The steps of the path simplification, as free functions over runs of
// pixel points, for PathDataBuilder and for the tests and benchmarks that
// check them one by one. Not an interface of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "geometry/FarthestPointTree.h"
#include "geometry/Pixel.h"

namespace quillmap {

// How far, in pixels, a point may be from the line that replaces it.
inline constexpr double kSimplifyTolerance = 0.8;

}  // namespace quillmap

namespace quillmap::detail {

// The x of a point removed by simplification.
inline constexpr std::int32_t kRemovedMark = 2147483647;

// The distance and the point; the point is null when the run has no
// candidate farther than 0.
using FarthestPoint = ChordFarthest;

// What simplify keeps from run to run, so that it allocates only when a
// run is larger than any before.
struct SimplifyScratch {
  // The work stack of the splits.
  std::vector<std::pair<PixelPoint*, PixelPoint*>> pending;
  // The tree of hulls over the run being simplified, when it is long.
  FarthestPointTree tree;
};

// Drops each point equal to the one before it; returns what is kept, a
// prefix of `points`.
std::span<PixelPoint> removeRepeats(std::span<PixelPoint> points);

// The candidate (a point strictly between the first and the last of `run`)
// farthest from the segment between them, the earliest of equals; `exact`
// when every coordinate difference of the run fits 32 bits.
FarthestPoint farthestPoint(std::span<PixelPoint> run, bool exact = true);

// The same answer through the tree of hulls that simplify builds for long
// runs.
FarthestPoint farthestPointByTree(std::span<PixelPoint> run, SimplifyScratch& scratch,
                                  bool exact = true);

// Marks the points of `run` to drop, its ends aside, with kRemovedMark:
// farthest-point subdivision with the given tolerance.
void simplify(std::span<PixelPoint> run, double tolerance, SimplifyScratch& scratch);

}  // namespace quillmap::detail
