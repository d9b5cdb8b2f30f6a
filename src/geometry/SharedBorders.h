// Shared borders: the vertices where the rings and lines of a layer stop
// running together (junctions), found by exact equality of their
// coordinates, so that each stretch between two junctions (an arc) can be
// simplified once, the same way, for every part that runs along it.
//
// A vertex is a junction when the parts that pass through it do not all
// pass between the same two neighbours, in either direction, and more than
// one part passes there; a line's end counts as having no neighbour on
// that side. A ring that runs wholly along others without a junction (an
// island in a lake of another polygon) gets its smallest vertex, by x and
// then y, as one, which its neighbours share. Parts that share nothing have
// none and are simplified as they always were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "coords/Point.h"
#include "geometry/Pixel.h"
#include "geometry/SimplifyRun.h"

namespace quillmap {

// The junctions of a layer, asked by the coordinates of a vertex.
class JunctionSet {
 public:
  JunctionSet() = default;
  explicit JunctionSet(const std::vector<Point>& junctions);

  bool contains(Point p) const;
  // contains() for each point into `out`, the table's cache misses of
  // several points at once.
  void markEach(std::span<const Point> points, std::uint8_t* out) const;
  std::size_t size() const { return count_; }

 private:
  std::vector<Point> slots_;
  std::vector<std::uint8_t> used_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

// The parts of a layer, in map coordinates, and the search for their
// junctions. Each vertex costs kBytesPerVertex at most during the search.
class BorderSearch {
 public:
  // 16 for the point, 4 for its part, 16 for the item it is sorted by and
  // its copy in the sort, and the parts' starts.
  static constexpr std::size_t kBytesPerVertex = 36;
  // The most vertices one layer's search takes.
  static constexpr std::size_t kMostVertices = 0xfffffff0u;

  void clear();
  void reserve(std::size_t vertices);
  // Appends a part; a vertex equal to the one before it is left out, and
  // so is a ring's last when it closes the ring.
  void addPart(std::span<const Point> part, bool ring);
  void append(const BorderSearch& other);
  std::size_t vertexCount() const { return points_.size(); }

  // The junctions, some perhaps more than once, found on `threads`
  // threads; throws std::bad_alloc when the search's memory cannot be had.
  std::vector<Point> junctions(unsigned threads = 1) const;

 private:
  std::vector<Point> points_;
  std::vector<std::uint32_t> partOf_;  // each vertex's part
  std::vector<std::uint32_t> starts_;  // each part's first vertex
  std::vector<std::uint8_t> rings_;    // 1 for a ring, 0 for a line
};

namespace detail {

struct ArcScratch {
  RunScratch run;
  std::vector<PixelPoint> arc;
};

}  // namespace detail

// Simplifies one part on the grid arc by arc: `points` as placed, with
// `junction` saying which are junctions (a ring closed by a copy of its
// first point). Each arc is simplified in one direction of its own, the
// one from the smaller end (by x, then y; for an arc that closes on
// itself, from the smaller of the points beside its end), so that every
// part along it keeps the same points, in reverse where it runs the other
// way. A ring starts at its first junction. `out` receives the kept
// points; a ring's last is its first.
void simplifyByArcs(std::span<const PixelPoint> points, std::span<const std::uint8_t> junction, bool ring,
                    SimplifyMethod method, double tolerance, detail::ArcScratch& scratch,
                    std::vector<PixelPoint>& out);

}  // namespace quillmap
