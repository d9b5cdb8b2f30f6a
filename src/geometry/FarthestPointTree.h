// The farthest point from a chord among a stretch of a run, found without
// visiting every candidate: a complete binary tree over the run whose nodes
// hold the bounding box and, up to a size, the convex hull of their points.
// A point's distance from a chord is a convex function of the point, so the
// farthest point of a node is a corner of its hull, and the hull's corners
// bound the node as closely as its points do. A search led by these bounds
// costs O(h log n) for hulls of h corners, whatever the shape of the run
// (cycles, traced polygons, sawteeth, zigzags), where the boxes alone let a
// lopsided shape cost a scan of the whole run at every split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/ChordDistance.h"
#include "geometry/Pixel.h"

namespace quillmap {

struct ChordFarthest {
  double distance = 0;
  PixelPoint* point = nullptr;  // null when no candidate is farther than 0
};

class FarthestPointTree {
 public:
  // Builds the tree over points [first, first + count). `exact` when every
  // coordinate difference among them fits 32 bits (ExactChord's condition);
  // otherwise distances are WideChord's.
  void build(PixelPoint* first, std::size_t count, bool exact = true);

  // The candidate strictly between `first` and `last` (both in the built
  // run) farthest from the segment first-last, the earliest of equals: the
  // point that scanning the candidates in order and keeping only a strictly
  // farther one returns.
  ChordFarthest farthest(PixelPoint* first, PixelPoint* last);

 private:
  static constexpr std::uint32_t kNoHull = 0xffffffffu;
  struct Node {
    PixelRect box{1, 1, 0, 0};  // empty
    std::uint32_t hullBegin = 0;
    std::uint32_t hullSize = kNoHull;
  };
  struct Visit {
    double bound;
    std::size_t node;
    std::size_t from;
    std::size_t to;
  };

  void buildHull(std::size_t node);
  double hullBound(const ExactChord& chord, const Node& node) const;
  double hullBound(const WideChord& chord, const Node& node) const;
  template <class Chord>
  ChordFarthest search(const Chord& chord, PixelPoint* first, PixelPoint* last);

  PixelPoint* base_ = nullptr;
  std::size_t count_ = 0;
  bool exact_ = true;
  std::size_t treeLeaves_ = 0;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> hull_;     // each node's corners, sorted by x then y
  std::vector<std::uint32_t> merged_;   // build scratch
  std::vector<std::uint32_t> chain_;    // build scratch
  std::vector<Visit> visits_;           // the search's heap, reused
};

}  // namespace quillmap
