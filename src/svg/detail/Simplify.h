// The steps of the path simplification, as free functions over runs of
// pixel points, for PathDataBuilder and for the tests and benchmarks that
// check them one by one. Not an interface of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "geometry/Pixel.h"

namespace quillmap::detail {

// The x of a point removed by simplification.
inline constexpr std::int32_t kRemovedMark = 2147483647;

struct FarthestPoint {
  double distance = 0;
  PixelPoint* point = nullptr;  // null when the run has no candidate
};

// What simplify keeps from run to run, so that it allocates only when a
// run is larger than any before.
struct SimplifyScratch {
  // The work stack of the splits.
  std::vector<std::pair<PixelPoint*, PixelPoint*>> pending;
  // The bounding boxes of the run being simplified, as a complete binary
  // tree over leaves of a few points each: node 1 is the root, node n has
  // children 2n and 2n + 1, and the leaves start at treeLeaves.
  std::vector<PixelRect> boxes;
  std::size_t treeLeaves = 0;
  PixelPoint* treeBase = nullptr;
  struct BoxVisit {
    double bound;
    std::size_t node;
    std::size_t from;
    std::size_t to;
  };
  std::vector<BoxVisit> visits;  // the search's heap

  void buildBoxTree(PixelPoint* first, std::size_t count);
  FarthestPoint treeFarthestPoint(PixelPoint* first, PixelPoint* last);
};

// Drops each point equal to the one before it; returns what is kept, a
// prefix of `points`.
std::span<PixelPoint> removeRepeats(std::span<PixelPoint> points);

// The candidate (a point strictly between the first and the last of `run`)
// farthest from the segment between them, the earliest of equals; `exact`
// when every coordinate difference of the run fits 32 bits.
FarthestPoint farthestPoint(std::span<PixelPoint> run, bool exact = true);

// The same answer through the tree of bounding boxes that simplify builds
// for long runs; every coordinate difference must fit 32 bits.
FarthestPoint farthestPointByBoxes(std::span<PixelPoint> run, SimplifyScratch& scratch);

// Marks the points of `run` to drop, its ends aside, with kRemovedMark:
// farthest-point subdivision with the given tolerance.
void simplify(std::span<PixelPoint> run, double tolerance, SimplifyScratch& scratch);

}  // namespace quillmap::detail
